// The Linux versions of the platform calls of coreUtility.
#include "engine/foundation/coreUtility.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL2/SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

// Last: its macros (Status, Bool, None) would reach the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace
{
// Set by the hang-up's signal handler, which may run on any thread.
std::atomic<bool> s_hangUp(false);
bool s_hangUpCaught = false;

void OnHangUp(int)
{
    s_hangUp.store(true);
}

std::atomic<void (*)(const char*)> s_displayLost(nullptr);
std::atomic<bool> s_displayLosing(false);

// Xlib calls this on the thread whose call found the connection gone, and ends the process with
// exit() when it returns. Several threads may find it at once: the first hands it to the
// engine, which ends the process; the others wait for that instead of returning.
int OnDisplayLost(Display* display)
{
    if (s_displayLosing.exchange(true))
    {
        for (;;) pause();
    }
    void (*handler)(const char*) = s_displayLost.load();
    if (handler) handler(display ? DisplayString(display) : "");
    return 0;
}

// The value of one key of a D-Bus address entry ("unix:path=/run/user/1000/bus,guid=..."), with
// its %XX escapes undone; empty when the entry has no such key.
std::string AddressValue(const std::string& entry, const char* key)
{
    const std::string prefix = std::string(key) + "=";
    std::size_t start = entry.find(':');
    while (start != std::string::npos)
    {
        ++start;
        const std::size_t end = std::min(entry.find(',', start), entry.size());
        if (entry.compare(start, prefix.size(), prefix) == 0)
        {
            std::string value;
            for (std::size_t i = start + prefix.size(); i < end; ++i)
            {
                unsigned byte = 0u;
                if (entry[i] == '%' && i + 2u < end && std::from_chars(entry.data() + i + 1u, entry.data() + i + 3u, byte, 16).ptr == entry.data() + i + 3u)
                {
                    value.push_back(static_cast<char>(byte));
                    i += 2u;
                }
                else
                    value.push_back(entry[i]);
            }
            return value;
        }
        start = end < entry.size() ? end : std::string::npos;
    }
    return std::string();
}

enum class BusAnswer
{
    Answered,
    Unreachable,
    Silent
};

// Greets the bus behind one "unix:" address entry and waits for its answer until the deadline.
BusAnswer GreetUnixBus(const std::string& entry, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = AddressValue(entry, "path");
    const std::string abstract = AddressValue(entry, "abstract");
    // An abstract name starts with a NUL byte; a path ends with one.
    const std::string name = path.empty() ? std::string(1u, '\0') + abstract : path + '\0';
    if (name.size() < 2u || name.size() > sizeof(address.sun_path)) return BusAnswer::Unreachable;
    std::memcpy(address.sun_path, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() - (path.empty() ? 0u : 1u));

    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return BusAnswer::Unreachable;
    const auto remaining = [deadline]
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        return static_cast<int>(left < 1 ? 1 : left);
    };
    // A bus whose queue of new connections is full makes the connection itself wait.
    const int wait = remaining();
    const timeval limit = {wait / 1000, (wait % 1000) * 1000};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));

    BusAnswer answer = BusAnswer::Unreachable;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0)
    {
        // The authentication's first line: "AUTH" alone asks which mechanisms the bus offers,
        // which every bus answers. A closed connection is an answer too.
        static const char greeting[] = "\0AUTH\r\n";
        pollfd reply = {socket, POLLIN, 0};
        const bool sent = send(socket, greeting, sizeof(greeting) - 1u, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(greeting) - 1u);
        answer = (!sent || poll(&reply, 1u, remaining()) != 0) ? BusAnswer::Answered : BusAnswer::Silent;
    }
    else if (errno == EAGAIN || errno == EINPROGRESS)
        answer = BusAnswer::Silent;
    close(socket);
    return answer;
}

// Reaps one opener, so the game never waits for it and no finished opener stays behind.
int ReapProcess(void* data)
{
    const pid_t process = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(data));
    int status = 0;
    while (waitpid(process, &status, 0) < 0 && errno == EINTR)
    {
    }
    return 0;
}
}

const char* coreUtility::ExecutablePath()
{
    char* buffer = NextRingBuffer();

    // A path that fills the whole buffer may have been cut, so it is not handed out.
    const ssize_t length = readlink("/proc/self/exe", buffer, CORE_PRINT_RING_SIZE - 1u);
    if (length <= 0 || length >= static_cast<ssize_t>(CORE_PRINT_RING_SIZE - 1u))
    {
        buffer[0] = '\0';
        if (length > 0 && Core::Log) Core::Log->Warning("Executable path is too long to be used");
        return buffer;
    }
    buffer[length] = '\0';
    return buffer;
}

const char* coreUtility::ExecutableName()
{
    const char* path = ExecutablePath();
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

coreStatus coreUtility::ChangeFolder(const char* path)
{
    return chdir(path) == 0 ? CORE_OK : CORE_FAILED_SYSTEM;
}

const char* coreUtility::WorkingFolder()
{
    char* buffer = NextRingBuffer();
    if (!getcwd(buffer, CORE_PRINT_RING_SIZE - 2u))
    {
        // Like a cut executable path, a folder too long for the ring is reported, not used.
        if (errno == ERANGE && Core::Log) Core::Log->Warning("Working folder is too long to be used");
        buffer[0] = '\0';
        return buffer;
    }
    std::strcat(buffer, "/");
    return buffer;
}

coreStatus coreUtility::OpenExternalSystem(const char* target)
{
    // The target goes to the opener as its single argument, never through a shell.
    char program[] = "xdg-open";
    std::string argument = target ? target : "";
    char* arguments[] = {program, argument.data(), nullptr};

    // A session of its own: the page stays open when the game's terminal goes or takes Ctrl+C.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t process = 0;
    const int result = posix_spawnp(&process, program, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) return CORE_FAILED_SYSTEM;

    // The opener may run as long as the browser it starts. Without a thread to reap it, it stays
    // a finished entry in the process table until the game ends, which costs nothing else.
    SDL_Thread* reaper = SDL_CreateThread(ReapProcess, "opener_reaper", reinterpret_cast<void*>(static_cast<std::intptr_t>(process)));
    if (reaper) SDL_DetachThread(reaper);
    return CORE_OK;
}

bool coreUtility::FileExists(const char* path)
{
    SDL_RWops* file = OpenRegularFile(path);
    if (!file) return false;
    SDL_RWclose(file);
    return true;
}

SDL_RWops* coreUtility::OpenRegularFile(const char* path)
{
    if (!path)
    {
        SDL_SetError("No file given");
        return nullptr;
    }

    // Without O_NONBLOCK opening a FIFO waits for a writer; with it the call returns at once, and
    // the kind of file is known before anything is read.
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
    {
        SDL_SetError("Couldn't open %s: %s", path, std::strerror(errno));
        return nullptr;
    }
    struct stat info = {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    {
        SDL_SetError("Couldn't open %s: not a regular file", path);
        close(descriptor);
        return nullptr;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);

    std::FILE* file = fdopen(descriptor, "rb");
    if (!file)
    {
        SDL_SetError("Couldn't open %s: %s", path, std::strerror(errno));
        close(descriptor);
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream) std::fclose(file);
    return stream;
}

bool coreUtility::IsReadOnly(const char* path)
{
    struct stat info = {};
    if (stat(path, &info) != 0) return false;
    // The system lets root write any file; one without a single write permission was made
    // read-only on purpose, and that holds for root too.
    if (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return true;
    return access(path, W_OK) != 0 && errno != ENOENT;
}

std::FILE* coreUtility::CreateTemporaryFile(const char* prefix, std::string* name)
{
    // The process number keeps two running games apart, the count two files of one game.
    static std::atomic<unsigned> s_count(0u);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string candidate = std::string(prefix) + "-" + std::to_string(getpid()) + "-" + std::to_string(s_count.fetch_add(1u));
        // With O_EXCL nothing that exists is opened, and a symbolic link is not followed.
        const int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0)
        {
            if (errno == EEXIST) continue;
            SDL_SetError("Couldn't create %s: %s", candidate.c_str(), std::strerror(errno));
            return nullptr;
        }

        std::FILE* file = fdopen(descriptor, "wb");
        if (!file)
        {
            SDL_SetError("Couldn't create %s: %s", candidate.c_str(), std::strerror(errno));
            close(descriptor);
            unlink(candidate.c_str());
            return nullptr;
        }
        *name = candidate;
        return file;
    }
    SDL_SetError("Couldn't create a file named %s-...: the names are taken", prefix);
    return nullptr;
}

void coreUtility::CatchHangUp()
{
    if (s_hangUpCaught) return;
    s_hangUpCaught = true;

    struct sigaction current = {};
    sigaction(SIGHUP, nullptr, &current);
    if (current.sa_handler == SIG_IGN) return;

    struct sigaction action = {};
    action.sa_handler = OnHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

bool coreUtility::TakeHangUp()
{
    return s_hangUp.exchange(false);
}

void coreUtility::SetDisplayLostHandler(void (*handler)(const char* display))
{
    s_displayLost.store(handler);
    XSetIOErrorHandler(handler ? OnDisplayLost : nullptr);
}

bool coreUtility::LeaveSilentSessionBus(unsigned milliseconds, std::string* address)
{
    const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!value || !value[0]) return false;
    *address = value;

    // The libraries go through the entries in order and take the first they can connect to;
    // entries of other kinds than "unix:" are not probed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (std::size_t start = 0u; start < address->size();)
    {
        const std::size_t end = std::min(address->find(';', start), address->size());
        const std::string entry = address->substr(start, end - start);
        start = end + 1u;
        if (entry.compare(0u, 5u, "unix:") != 0) return false;

        const BusAnswer answer = GreetUnixBus(entry, deadline);
        if (answer == BusAnswer::Unreachable) continue;
        if (answer == BusAnswer::Answered) return false;

        // No transport of this name exists: every D-Bus library fails on it at once.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        return true;
    }
    return false;
}

void coreUtility::CreateSingleFolder(const char* path)
{
    mkdir(path, S_IRWXU);
}

coreStatus coreUtility::ListFolder(const char* folder, const char* pattern, std::vector<std::string>* output)
{
    if (!folder || !pattern || !output) return CORE_BAD_ARGUMENT;

    DIR* directory = opendir(folder);
    if (!directory)
    {
        if (Core::Log) Core::Log->Warning("Folder (%s) could not be opened", folder);
        return CORE_FAILED_FILE;
    }

    for (const dirent* entry = readdir(directory); entry; entry = readdir(directory))
    {
        if (entry->d_name[0] == '.' || !MatchWildcard(entry->d_name, pattern)) continue;

        // A path cut by the ring buffer would name another file, so it is skipped and reported.
        const char* path = Print("%s/%s", folder, entry->d_name);
        if (std::strlen(folder) + 1u + std::strlen(entry->d_name) >= CORE_PRINT_RING_SIZE)
        {
            if (Core::Log) Core::Log->Warning("Folder (%s) has an entry with a path too long to be listed", folder);
            continue;
        }
        output->push_back(path);
    }

    closedir(directory);
    return CORE_OK;
}

namespace
{
int SyncDescriptor(int descriptor)
{
    int result = fsync(descriptor);
    while (result != 0 && errno == EINTR) result = fsync(descriptor);
    return result;
}
}

coreStatus coreUtility::FlushToDisk(std::FILE* file)
{
    if (!file || std::fflush(file) != 0) return CORE_FAILED_FILE;
    return SyncDescriptor(fileno(file)) == 0 ? CORE_OK : CORE_FAILED_FILE;
}

coreStatus coreUtility::RenameOver(const char* source, const char* target)
{
    return std::rename(source, target) == 0 ? CORE_OK : CORE_FAILED_FILE;
}

coreStatus coreUtility::FlushFolder(const char* path)
{
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return CORE_FAILED_FILE;
    const int result = SyncDescriptor(folder);
    close(folder);
    return result == 0 ? CORE_OK : CORE_FAILED_FILE;
}
