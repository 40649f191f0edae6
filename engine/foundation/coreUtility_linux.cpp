// The Linux versions of the platform calls of coreUtility.
#include "engine/foundation/coreUtility.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL2/SDL.h>
#include <dbus/dbus.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

// Last: its macros (Status, Bool, None) would reach the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace
{
// The quit signals: closing the terminal (HUP), Ctrl+C (INT) and a plain kill (TERM).
constexpr int QUIT_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};

// Set by the quit signals' handler, which may run on any thread.
std::atomic<bool> s_quitSignal(false);
// Once a fatal error is on its way out, a quit signal ends the process at once, as the fatal
// error would.
std::atomic<bool> s_endOnQuit(false);
bool s_quitSignalsCaught = false;
pid_t s_fatalProcess = 0;

// The signal is stored before the fatal error's mark is read, as EndOnQuitSignals stores the
// mark before it reads the signal: whichever of the two comes second sees the other, so a signal
// that comes while another thread starts a fatal error still ends the process.
void OnQuitSignal(int)
{
    s_quitSignal.store(true);
    if (s_endOnQuit.load()) _exit(255);
}

// Catches every quit signal that is not ignored (nohup, a job started without job control):
// those stay ignored.
void InstallQuitHandler()
{
    for (const int signal : QUIT_SIGNALS)
    {
        struct sigaction current = {};
        sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;

        struct sigaction action = {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

// The message box of a fatal error runs in a child process of the display library's own, which
// the process waits for: that child must not outlive the process when a signal ends it.
void OnFatalFork()
{
    if (!s_endOnQuit.load()) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != s_fatalProcess) _exit(255);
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

// The session bus address the D-Bus libraries go by, for the log: the variable, else the user's
// bus in the runtime folder (a socket of the user's own), else the launch of a bus for the
// display that both libraries fall back to.
std::string SessionBusAddress()
{
    const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (value) return value;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0])
    {
        const std::string path = std::string(runtime) + "/bus";
        struct stat status = {};
        if (lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == getuid()) return "unix:path=" + path;
    }
    return "autolaunch:";
}

// Runs in a child of its own: goes through the whole connection as SDL's D-Bus library does
// (finding the address, connecting, authenticating, registering with the bus) and makes one
// call. Every step waits as long as it takes: the parent's limit decides, and ending the child
// is all it takes to stop waiting, wherever it waits.
[[noreturn]] void ProbeSessionBus()
{
    DBusError error;
    dbus_error_init(&error);
    if (DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error))
    {
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        if (DBusMessage* call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetId"))
            dbus_connection_send_with_reply_and_block(connection, call, DBUS_TIMEOUT_INFINITE, &error);
    }
    _exit(0);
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

void coreUtility::CatchQuitSignals()
{
    // SDL would turn INT and TERM into its quit event only until it shuts down, and then put
    // back the handling that ends the process: a second Ctrl+C during the shut-down would end
    // it before the settings are saved. The handler here stays to the end of the process. SDL
    // forgets its hints when it shuts down, so they are given again for every start of SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (s_quitSignalsCaught) return;
    s_quitSignalsCaught = true;
    InstallQuitHandler();
}

bool coreUtility::TakeQuitSignal()
{
    return s_quitSignal.exchange(false);
}

void coreUtility::EndOnQuitSignals()
{
    if (s_endOnQuit.exchange(true)) return;
    s_fatalProcess = getpid();
    pthread_atfork(nullptr, nullptr, OnFatalFork);
    if (!s_quitSignalsCaught) InstallQuitHandler();
    // A quit asked for before is not waited for behind the message box either.
    if (s_quitSignal.load()) _exit(255);
}

void coreUtility::SetDisplayLostHandler(void (*handler)(const char* display))
{
    s_displayLost.store(handler);
    XSetIOErrorHandler(handler ? OnDisplayLost : nullptr);
}

bool coreUtility::LeaveSilentSessionBus(unsigned milliseconds, std::string* address)
{
    *address = SessionBusAddress();

    // The child's end closes when it is done, whatever the bus said (an answer, a refusal, no
    // bus at all: the libraries are done at once then too).
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0)
    {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (child == 0)
    {
        close(ends[0]);
        ProbeSessionBus();
    }
    close(ends[1]);

    // A signal that cuts the wait short is no answer: the wait goes on to the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool done = false;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd end = {ends[0], POLLIN, 0};
        const int ready = poll(&end, 1u, static_cast<int>(left));
        // A wait that cannot be made at all leaves the bus as it is.
        if (ready > 0 || (ready < 0 && errno != EINTR))
        {
            done = true;
            break;
        }
    }
    close(ends[0]);
    // Also when done: a child that is gone but not yet waited for keeps its number.
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    if (done) return false;

    // No transport of this name exists: every D-Bus library fails on it at once.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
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
