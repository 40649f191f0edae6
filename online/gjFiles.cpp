// Readers of the client's local files. The files may be cut short or edited by hand: every reader
// takes each line whole and moves on at every line feed, so no line is lost or read twice.
#include "online/gjFiles.h"

#include <algorithm>
#include <cstdio>

#include "online/gjResult.h"

namespace
{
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
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;

    char buffer[4096];
    std::size_t read = 0u;
    while ((read = std::fread(buffer, 1u, sizeof(buffer), file)) > 0u) text->append(buffer, read);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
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
