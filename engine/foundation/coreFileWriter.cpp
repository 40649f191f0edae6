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

// Temporary files are named after the file they replace: this prefix, then "-" and digits
// (earlier versions used the prefix alone).
std::string TemporaryPrefix(const std::string& target)
{
    return target + ".tmp";
}

bool IsTemporaryName(const std::string& name, const std::string& prefix)
{
    if (name.compare(0u, prefix.size(), prefix) != 0) return false;
    if (name.size() == prefix.size()) return true;
    if (name[prefix.size()] != '-' || name.size() == prefix.size() + 1u) return false;
    return name.find_first_not_of("0123456789-", prefix.size()) == std::string::npos;
}
}

coreFileWriter::coreFileWriter(const std::string& path)
    : m_path(ResolveLinks(path))
    , m_file(nullptr)
    , m_failed(false)
{
    // Replacing a file needs only its folder, so a read-only file has to be kept here.
    if (coreUtility::IsReadOnly(m_path.c_str()))
    {
        SDL_SetError("Couldn't write %s: the file is read-only", m_path.c_str());
        return;
    }
    m_file = coreUtility::CreateTemporaryFile(TemporaryPrefix(m_path).c_str(), &m_temporary);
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
        m_temporary.clear();
        return false;
    }
    if (coreUtility::RenameOver(m_temporary.c_str(), m_path.c_str()) != CORE_OK)
    {
        SDL_SetError("Couldn't rename %s to %s: %s", m_temporary.c_str(), m_path.c_str(), std::strerror(errno));
        std::remove(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    m_temporary.clear();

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
    m_temporary.clear();
}

void coreFileWriter::RemoveLeftovers(const std::string& path)
{
    const std::string target = ResolveLinks(path);
    const std::string folder = FolderOf(target);
    const std::string prefix = std::filesystem::path(TemporaryPrefix(target)).filename().string();

    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        if (!IsTemporaryName(entry->path().filename().string(), prefix)) continue;
        // A link goes, not what it names; a folder of that name is nobody's leftover.
        std::error_code kind;
        const std::filesystem::file_type type = entry->symlink_status(kind).type();
        if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink) std::filesystem::remove(entry->path(), kind);
    }
}
