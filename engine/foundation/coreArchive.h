// A ".cfa" archive: many files packed into one, read back on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreKeyTable.h"
#include "engine/foundation/coreStatus.h"

struct SDL_RWops;

constexpr std::uint32_t CORE_ARCHIVE_MAGIC = 0x012F5B66u;
constexpr std::uint32_t CORE_ARCHIVE_VERSION = 1u;
constexpr std::uint32_t CORE_ARCHIVE_NAME_LIMIT = 255u;

class coreArchive final
{
public:
    coreArchive();
    // Reads the entry table; a file that cannot be opened or is malformed leaves an empty archive.
    explicit coreArchive(const char* path);
    ~coreArchive();

    coreArchive(const coreArchive&) = delete;
    coreArchive& operator=(const coreArchive&) = delete;

    // Writes through a temporary file, also over the archive's own file.
    coreStatus Save(const char* path);

    // Takes the file on success; on failure the caller keeps it.
    coreStatus AddFile(std::unique_ptr<coreFile>&& file);
    coreStatus AddFile(const char* path);
    coreStatus RemoveFile(std::size_t index);
    coreStatus RemoveFile(const char* name);
    coreStatus RemoveFile(const coreFile* file);
    void ClearFiles();

    // Gives every file this archive and the data position it will have once saved.
    void CalculatePositions();

    // Borrowed pointers, valid while the file is in the archive; none when there is no such file.
    coreFile* GetFile(std::size_t index);
    coreFile* GetFile(const char* name);
    std::size_t GetNumFiles() const { return m_files.size(); }
    const std::string& GetPath() const { return m_path; }

    auto begin() { return m_files.begin(); }
    auto end() { return m_files.end(); }

private:
    bool ReadTable(SDL_RWops* stream, std::uint64_t size);
    coreStatus CheckDuplicate(const char* path);

    std::string m_path;
    coreKeyTable<std::unique_ptr<coreFile>> m_files;
};
