// The temporary-file writer behind every save of the engine.
//
// The data reaches the disk before the rename: otherwise a power loss right after a save can
// leave the renamed file empty, the old contents gone. The folder is flushed after the rename,
// which makes the new name itself last.
#include "engine/foundation/coreFileWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <SDL2/SDL.h>

#include "engine/foundation/coreUtility.h"

namespace
{
// Limit of links followed, as the system's own path lookup has one; a loop ends there.
constexpr int LINK_LIMIT = 40;

std::string ResolveLinks(const std::string& path)
{
    std::filesystem::path resolved = path;
    for (int i = 0; i < LINK_LIMIT; ++i)
    {
        std::error_code error;
        if (!std::filesystem::is_symlink(resolved, error)) break;
        const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
        if (error || target.empty()) break;
        // A relative link names its target from the link's own folder.
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return resolved.string();
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}
}

coreFileWriter::coreFileWriter(const std::string& path)
    : m_path(ResolveLinks(path))
    , m_temporary(m_path + ".tmp")
    , m_file(std::fopen(m_temporary.c_str(), "wb"))
    , m_failed(false)
{
    // Callers report SDL's error text, so the reason goes there.
    if (!m_file) SDL_SetError("Couldn't open %s: %s", m_temporary.c_str(), std::strerror(errno));
}

coreFileWriter::~coreFileWriter()
{
    Discard();
}

void coreFileWriter::Write(const void* data, std::size_t size)
{
    if (!m_file || m_failed || !size) return;
    if (std::fwrite(data, 1u, size, m_file) != size) m_failed = true;
}

bool coreFileWriter::Commit()
{
    if (!m_file) return false;

    const bool flushed = !m_failed && coreUtility::FlushToDisk(m_file) == CORE_OK;
    int error = errno;
    const bool closed = std::fclose(m_file) == 0;
    if (flushed && !closed) error = errno;
    m_file = nullptr;
    if (!flushed || !closed)
    {
        SDL_SetError("Couldn't write %s: %s", m_temporary.c_str(), std::strerror(error));
        std::remove(m_temporary.c_str());
        return false;
    }
    if (coreUtility::RenameOver(m_temporary.c_str(), m_path.c_str()) != CORE_OK)
    {
        SDL_SetError("Couldn't rename %s to %s: %s", m_temporary.c_str(), m_path.c_str(), std::strerror(errno));
        std::remove(m_temporary.c_str());
        return false;
    }

    // The file is in place with its data on the disk; a folder that cannot be flushed (some
    // file systems refuse it) only leaves the rename to the system's own timing.
    coreUtility::FlushFolder(FolderOf(m_path).c_str());
    return true;
}

void coreFileWriter::Discard()
{
    if (!m_file) return;
    std::fclose(m_file);
    m_file = nullptr;
    std::remove(m_temporary.c_str());
}
