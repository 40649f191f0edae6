// The Linux versions of the platform calls of coreUtility.
#include "engine/foundation/coreUtility.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <SDL2/SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

extern char** environ;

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

    pid_t process = 0;
    if (posix_spawnp(&process, program, nullptr, nullptr, arguments, environ) != 0) return CORE_FAILED_SYSTEM;

    int status = 0;
    while (waitpid(process, &status, 0) < 0)
    {
        if (errno != EINTR) return CORE_FAILED_SYSTEM;
    }
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? CORE_OK : CORE_FAILED_SYSTEM;
}

bool coreUtility::FileExists(const char* path)
{
    SDL_RWops* file = SDL_RWFromFile(path, "r");
    if (!file) return false;
    SDL_RWclose(file);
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
