// One file's data: from disk, from an archive, or only in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/coreStatus.h"

class coreArchive;
struct SDL_RWops;

// Position values with a meaning of their own; any other value is a byte offset in an archive.
constexpr std::uint32_t CORE_FILE_MEMORY = 0u;
constexpr std::uint32_t CORE_FILE_DISK = 1u;

class coreFile final
{
public:
    // A disk file: only its size is read now.
    explicit coreFile(const char* path);
    // A memory file that owns the given buffer.
    coreFile(const char* path, std::unique_ptr<std::uint8_t[]> data, std::uint32_t size);
    ~coreFile() = default;

    coreFile(const coreFile&) = delete;
    coreFile& operator=(const coreFile&) = delete;

    // CORE_BAD_STATE when loaded already, empty, or memory-only; a short read is a failure.
    coreStatus LoadData();
    // Writes the whole data to a new path through a temporary file.
    coreStatus Save(const char* path);
    // For a file that can reload: hands its buffer over; for a memory file: a copy.
    std::unique_ptr<std::uint8_t[]> MoveData();
    // Frees the buffer of a file that can read it again (loaders call this when done).
    void ReleaseData()
    {
        if (m_position != CORE_FILE_MEMORY) m_data.reset();
    }

    // A reader over the file's bytes where they lie, for a loader that streams them instead of
    // holding a copy: the file on disk, or the entry's range of its archive (reads end at the
    // entry's end); for a memory file, its buffer, which must outlive the reader. None for an
    // empty file or one that cannot be opened. The caller closes it with SDL_RWclose; it may be
    // read on any thread.
    SDL_RWops* OpenReader() const;

    // True for a file that is there but holds no bytes. Nothing reports that by itself (a file
    // that cannot be opened has its warning from the constructor), so its loader warns.
    bool IsEmpty() const;

    const std::string& GetPath() const { return m_path; }
    const std::uint8_t* GetData() const { return m_data.get(); }
    std::uint32_t GetSize() const { return m_size; }
    coreArchive* GetArchive() const { return m_archive; }
    std::uint32_t GetPosition() const { return m_position; }
    bool CanReload() const { return m_position != CORE_FILE_MEMORY; }

private:
    friend class coreArchive;

    // An archive entry: no data yet, read later at its position.
    coreFile(const char* path, std::uint32_t size, coreArchive* archive, std::uint32_t position);

    std::string m_path;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint32_t m_size;
    coreArchive* m_archive;
    std::uint32_t m_position;
};
