// Files: loading, releasing and saving their data, and readers over it where it lies.
#include "engine/foundation/coreFile.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFileWriter.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"

namespace
{
// An archive entry's range of the open archive: positions count from the entry's start, and
// nothing beyond its end is read.
struct EntryRange
{
    // Each range holds an archive handle of its own, opened in OpenReader and closed in
    // RangeClose, so readers of the same archive do not move each other's file position.
    SDL_RWops* archive;
    Sint64 start;
    Sint64 size;
    // Stays within 0 and size: RangeSeek refuses targets outside, and RangeRead advances only by
    // what it read.
    Sint64 position;
};

EntryRange* RangeOf(SDL_RWops* reader)
{
    return static_cast<EntryRange*>(reader->hidden.unknown.data1);
}

Sint64 SDLCALL RangeSize(SDL_RWops* reader)
{
    return RangeOf(reader)->size;
}

Sint64 SDLCALL RangeSeek(SDL_RWops* reader, Sint64 offset, int whence)
{
    EntryRange* range = RangeOf(reader);
    // RW_SEEK_SET takes the last branch and counts from 0, the entry's own start rather than the
    // archive's.
    const Sint64 base = (whence == RW_SEEK_CUR) ? range->position : ((whence == RW_SEEK_END) ? range->size : 0);
    const Sint64 target = base + offset;
    // A target equal to size is allowed, as the end-of-file position. A refused seek returns -1
    // and leaves the position as it was.
    if (target < 0 || target > range->size) return SDL_SetError("Seek outside the archive entry");
    range->position = target;
    return target;
}

std::size_t SDLCALL RangeRead(SDL_RWops* reader, void* output, std::size_t size, std::size_t count)
{
    EntryRange* range = RangeOf(reader);
    if (!size) return 0u;
    // Only whole items count: with 10 bytes left and items of 4 bytes, at most 2 are read and the
    // last 2 bytes stay unread.
    const std::size_t left = static_cast<std::size_t>(range->size - range->position) / size;
    count = std::min(count, left);
    // The entry's position is turned into an archive offset before each read: start 100 and
    // position 20 seek to 120.
    if (!count || SDL_RWseek(range->archive, range->start + range->position, RW_SEEK_SET) < 0) return 0u;
    const std::size_t read = SDL_RWread(range->archive, output, size, count);
    // Advances by the items actually read, so a short read leaves the position right after the
    // last whole item.
    range->position += static_cast<Sint64>(read * size);
    return read;
}

std::size_t SDLCALL RangeWrite(SDL_RWops*, const void*, std::size_t, std::size_t)
{
    SDL_SetError("Archive entries are read-only");
    return 0u;
}

int SDLCALL RangeClose(SDL_RWops* reader)
{
    // Takes the range back from the reader, so it is freed on return, after its archive handle has
    // been closed.
    const std::unique_ptr<EntryRange> range(RangeOf(reader));
    const int result = SDL_RWclose(range->archive);
    SDL_FreeRW(reader);
    return result;
}
}

coreFile::coreFile(const char* path)
: m_path(path ? path : "")
, m_size(0u)
, m_archive(nullptr)
, m_position(CORE_FILE_DISK)
{
    if (m_path.empty()) return;

    // The file is opened only to learn its size. On any failure m_size stays 0, which makes
    // LoadData and OpenReader refuse the file later.
    SDL_RWops* file = coreUtility::OpenRegularFile(m_path.c_str());
    if (!file)
    {
        Core::Log->Warning("File (%s) could not be opened (SDL: %s)", m_path.c_str(), SDL_GetError());
        return;
    }

    // Sizes are 32-bit, so a larger file is treated as one that cannot be read.
    const Sint64 size = SDL_RWsize(file);
    SDL_RWclose(file);
    if (size < 0 || size > static_cast<Sint64>(std::numeric_limits<std::uint32_t>::max()))
    {
        Core::Log->Warning("File (%s) could not be opened (SDL: %s)", m_path.c_str(), size < 0 ? SDL_GetError() : "too large");
        return;
    }

    m_size = static_cast<std::uint32_t>(size);
    Core::Log->Info("File (%s:%u) opened", m_path.c_str(), m_size);
}

coreFile::coreFile(const char* path, std::unique_ptr<std::uint8_t[]> data, std::uint32_t size)
: m_path(path ? path : "")
, m_data(std::move(data))
, m_size(size)
, m_archive(nullptr)
, m_position(CORE_FILE_MEMORY)
{
}

coreFile::coreFile(const char* path, std::uint32_t size, coreArchive* archive, std::uint32_t position)
: m_path(path)
, m_size(size)
, m_archive(archive)
, m_position(position)
{
}

coreStatus coreFile::LoadData()
{
    if (m_data || !m_size || m_position == CORE_FILE_MEMORY) return CORE_BAD_STATE;

    SDL_RWops* file = coreUtility::OpenRegularFile(m_archive ? m_archive->GetPath().c_str() : m_path.c_str());
    if (!file) return CORE_FAILED_FILE;

    // Only an archive entry's position is an offset. For a disk file it is the marker
    // CORE_FILE_DISK, and seeking to that would skip the first byte.
    if (m_archive && SDL_RWseek(file, m_position, RW_SEEK_SET) != static_cast<Sint64>(m_position))
    {
        SDL_RWclose(file);
        return CORE_FAILED_FILE;
    }

    // A file that shrank since its size was taken must not hand on uninitialised bytes.
    auto data = std::make_unique<std::uint8_t[]>(m_size);
    const std::size_t read = SDL_RWread(file, data.get(), 1u, m_size);
    SDL_RWclose(file);
    // The local buffer is dropped here and m_data stays null, so a later call can try again.
    if (read != m_size) return CORE_FAILED_FILE;

    m_data = std::move(data);
    return CORE_OK;
}

coreStatus coreFile::Save(const char* path)
{
    // The status is ignored on purpose: data that is already loaded, or held only in memory, gives
    // CORE_BAD_STATE too. The check below decides whether there is anything to write.
    LoadData();
    if (!m_data || !m_size) return CORE_BAD_STATE;

    coreFileWriter file(path);
    file.Write(m_data.get(), m_size);
    if (!file.IsOpen() || !file.Commit())
    {
        // The file keeps its path and place: a memory file stays in memory, so its data is never
        // released and lost, and a disk file still names the file that holds its data.
        Core::Log->Warning("File (%s) could not be saved (SDL: %s)", path, SDL_GetError());
        return CORE_FAILED_FILE;
    }

    m_path = path;
    // A memory file becomes a disk file, so ReleaseData may now free its buffer and LoadData reads
    // it back from the new path. An archive entry keeps its offset, because its data is still
    // loaded from the archive.
    if (!m_archive) m_position = CORE_FILE_DISK;
    return CORE_OK;
}

SDL_RWops* coreFile::OpenReader() const
{
    if (!m_size) return nullptr;
    // SDL takes the size as an int, so the reader covers at most the first 2147483647 bytes of a
    // larger buffer.
    if (m_position == CORE_FILE_MEMORY) return m_data ? SDL_RWFromConstMem(m_data.get(), static_cast<int>(std::min<std::uint32_t>(m_size, std::numeric_limits<int>::max()))) : nullptr;
    if (!m_archive) return coreUtility::OpenRegularFile(m_path.c_str());

    SDL_RWops* archive = coreUtility::OpenRegularFile(m_archive->GetPath().c_str());
    if (!archive) return nullptr;
    SDL_RWops* reader = SDL_AllocRW();
    if (!reader)
    {
        SDL_RWclose(archive);
        return nullptr;
    }
    // SDL's stream calls go through these callbacks, so a loader sees the entry as if it were a
    // whole file.
    reader->size = RangeSize;
    reader->seek = RangeSeek;
    reader->read = RangeRead;
    reader->write = RangeWrite;
    reader->close = RangeClose;
    reader->type = SDL_RWOPS_UNKNOWN;
    // The range belongs to the reader from here on: its close callback frees it.
    reader->hidden.unknown.data1 = std::make_unique<EntryRange>(EntryRange{archive, m_position, m_size, 0}).release();
    return reader;
}

bool coreFile::IsEmpty() const
{
    if (m_size != 0u) return false;
    // A disk file that could not be opened has size 0 as well, so its path is looked up to tell a
    // missing file from an empty one.
    return m_position == CORE_FILE_MEMORY || m_archive || coreUtility::FileExists(m_path.c_str());
}

std::unique_ptr<std::uint8_t[]> coreFile::MoveData()
{
    if (m_position != CORE_FILE_MEMORY)
    {
        // A failed load leaves m_data null, and the caller then gets null. After a successful move
        // m_data is null too, so the next LoadData reads the file again.
        if (!m_data) LoadData();
        return std::move(m_data);
    }

    if (!m_data || !m_size) return nullptr;
    // A memory file has no other source for its bytes, so it keeps its buffer and hands out a
    // copy.
    auto copy = std::make_unique<std::uint8_t[]>(m_size);
    std::copy(m_data.get(), m_data.get() + m_size, copy.get());
    return copy;
}
