// Readers of the client's local files. The files may be cut short or edited by hand: every reader
// takes each line whole and moves on at every line feed, so no line is lost or read twice.
#include "online/gjFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "online/gjResult.h"

namespace
{
#if defined(_WIN32)
// Windows keeps no FIFOs in its folders, and an exclusive create fails on a link as on a file.
constexpr int READ_FLAGS = O_RDONLY | O_BINARY;
constexpr int CREATE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
constexpr int APPEND_FLAGS = O_WRONLY | O_CREAT | O_APPEND | O_BINARY;
int ProcessNumber() { return _getpid(); }
#else
// Without O_NONBLOCK opening a FIFO waits for a writer; with it the call returns at once and the
// kind of file is known before anything is read (reading a regular file ignores the flag).
constexpr int READ_FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// With O_EXCL nothing that exists is opened, and with O_NOFOLLOW a link is not followed.
constexpr int CREATE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Opening a FIFO for writing waits for a reader too; with O_NONBLOCK it returns at once.
constexpr int APPEND_FLAGS = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
int ProcessNumber() { return getpid(); }
#endif

std::FILE* OpenRegularFile(const char* path, int flags, const char* mode)
{
    const int descriptor = open(path, flags, 0644);
    if (descriptor < 0) return nullptr;
    struct stat info = {};
    std::FILE* file = (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) ? fdopen(descriptor, mode) : nullptr;
    if (!file) close(descriptor);
    return file;
}

// Takes the next credentials field: up to 127 characters up to the next line feed, then one
// more character (the line feed, or on a longer line the 128th, which starts nothing).
std::string TakeCredentialField(std::string_view* text)
{
    std::size_t length = 0u;
    while (length < text->size() && length < GJ_CREDENTIAL_LENGTH && (*text)[length] != '\n') ++length;

    std::string field(text->substr(0u, length));
    text->remove_prefix(std::min(length + 1u, text->size()));

    const std::size_t carriageReturn = field.find('\r');
    if (carriageReturn != std::string::npos) field.erase(carriageReturn);
    return field;
}
}

bool ReadFileText(const char* path, std::string* text)
{
    text->clear();
    std::FILE* file = OpenRegularFile(path, READ_FLAGS, "rb");
    if (!file) return false;

    char buffer[4096];
    std::size_t read = 0u;
    while ((read = std::fread(buffer, 1u, sizeof(buffer), file)) > 0u) text->append(buffer, read);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

std::FILE* OpenFileForAppending(const char* path)
{
    return OpenRegularFile(path, APPEND_FLAGS, "ab");
}

std::FILE* CreateTemporaryFile(const std::string& prefix, std::string* name)
{
    // The process number keeps two running games apart, the count two files of one game.
    static std::atomic<unsigned> s_count(0u);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string candidate = prefix + "-" + std::to_string(ProcessNumber()) + "-" + std::to_string(s_count.fetch_add(1u));
        const int descriptor = open(candidate.c_str(), CREATE_FLAGS, 0666);
        if (descriptor < 0)
        {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* file = fdopen(descriptor, "wb");
        if (!file)
        {
            close(descriptor);
            std::remove(candidate.c_str());
            return nullptr;
        }
        *name = candidate;
        return file;
    }
    return nullptr;
}

void RemoveTemporaryFiles(const char* path)
{
    const std::filesystem::path target = path;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string prefix = target.filename().string() + ".tmp";

    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        // Earlier versions wrote the prefix alone; "-" and digits follow it now.
        const std::string name = entry->path().filename().string();
        if (name.compare(0u, prefix.size(), prefix) != 0) continue;
        if (name.size() != prefix.size() && (name[prefix.size()] != '-' || name.find_first_not_of("0123456789-", prefix.size()) != std::string::npos)) continue;

        std::error_code kind;
        const std::filesystem::file_type type = entry->symlink_status(kind).type();
        if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink) std::filesystem::remove(entry->path(), kind);
    }
}

std::string ExtractCachedReply(std::string_view fileText)
{
    std::string reply;
    bool first = true;
    while (!fileText.empty())
    {
        const std::size_t end = fileText.find('\n');
        const std::string_view line = fileText.substr(0u, end);
        fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1u);

        // The first line is the section header; its text is not checked.
        if (first)
        {
            first = false;
            continue;
        }
        if (line.size() < 2u) continue;
        reply.append(line);
        reply += '\n';
    }
    return reply;
}

void ParseCredentials(std::string_view fileText, std::string* name, std::string* token)
{
    *name = TakeCredentialField(&fileText);
    *token = TakeCredentialField(&fileText);
}

int ReadCredentialsFile(std::string* name, std::string* token, const char* path)
{
    name->clear();
    token->clear();

    std::string text;
    if (!ReadFileText(path, &text)) return GJ_FILE_MISSING;
    ParseCredentials(text, name, token);
    return GJ_OK;
}
