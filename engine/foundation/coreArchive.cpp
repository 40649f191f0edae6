// ".cfa" archives: little-endian header, entry table, then each file's data in entry order.
#include "engine/foundation/coreArchive.h"

#include <cstring>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreFileWriter.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"

namespace
{
// Header: magic, version and entry count; each entry: name length, name, size and position.
constexpr std::uint64_t HEADER_SIZE = 12u;
constexpr std::uint64_t ENTRY_SIZE = 12u;

bool ReadNumber(SDL_RWops* stream, std::uint32_t* value)
{
    std::uint8_t bytes[4];
    if (SDL_RWread(stream, bytes, 1u, 4u) != 4u) return false;
    *value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8u) | (static_cast<std::uint32_t>(bytes[2]) << 16u) | (static_cast<std::uint32_t>(bytes[3]) << 24u);
    return true;
}

void WriteNumber(coreFileWriter& file, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8u), static_cast<std::uint8_t>(value >> 16u), static_cast<std::uint8_t>(value >> 24u)};
    file.Write(bytes, sizeof(bytes));
}

std::uint32_t NameLength(const std::string& path)
{
    return path.size() < CORE_ARCHIVE_NAME_LIMIT ? static_cast<std::uint32_t>(path.size()) : CORE_ARCHIVE_NAME_LIMIT;
}
}

coreArchive::coreArchive()
{
    m_files.reserve(8u);
}

coreArchive::coreArchive(const char* path)
: m_path(path)
{
    m_files.reserve(8u);

    SDL_RWops* stream = coreUtility::OpenRegularFile(m_path.c_str());
    if (!stream)
    {
        Core::Log->Warning("Archive (%s) could not be opened (SDL: %s)", m_path.c_str(), SDL_GetError());
        return;
    }

    const Sint64 size = SDL_RWsize(stream);
    const bool valid = (size >= 0) && ReadTable(stream, static_cast<std::uint64_t>(size));
    SDL_RWclose(stream);

    if (!valid)
    {
        ClearFiles();
        Core::Log->Warning("Archive (%s) is not a valid CFA-file", m_path.c_str());
        return;
    }
    Core::Log->Info("Archive (%s:%u) opened", m_path.c_str(), static_cast<unsigned>(m_files.size()));
}

coreArchive::~coreArchive()
{
    ClearFiles();
}

bool coreArchive::ReadTable(SDL_RWops* stream, std::uint64_t size)
{
    std::uint32_t magic = 0u, version = 0u, count = 0u;
    if (!ReadNumber(stream, &magic) || magic != CORE_ARCHIVE_MAGIC) return false;
    if (!ReadNumber(stream, &version) || !ReadNumber(stream, &count)) return false;

    // Nothing the file announces is trusted: every entry and every data block must lie within
    // the file, behind the entry table. Each entry is checked as it is read (against the
    // shortest table the count allows), so a huge count over garbage fails at once.
    const std::uint64_t shortestTableEnd = HEADER_SIZE + static_cast<std::uint64_t>(count) * ENTRY_SIZE;
    if (shortestTableEnd > size) return false;

    struct Entry
    {
        std::string name;
        std::uint32_t size;
        std::uint32_t position;
    };
    std::vector<Entry> entries;

    std::uint64_t tableEnd = HEADER_SIZE;
    for (std::uint32_t i = 0u; i < count; ++i)
    {
        std::uint32_t length = 0u;
        if (!ReadNumber(stream, &length) || length > CORE_ARCHIVE_NAME_LIMIT) return false;

        char name[CORE_ARCHIVE_NAME_LIMIT];
        if (length && SDL_RWread(stream, name, 1u, length) != length) return false;

        Entry entry = {std::string(name, length), 0u, 0u};
        if (!ReadNumber(stream, &entry.size) || !ReadNumber(stream, &entry.position)) return false;
        if (entry.position < shortestTableEnd || static_cast<std::uint64_t>(entry.position) + entry.size > size) return false;

        // Every byte of the table has been read from the file, so it ends within the file.
        tableEnd += ENTRY_SIZE + length;
        entries.push_back(std::move(entry));
    }

    for (const Entry& entry : entries)
    {
        if (entry.position < tableEnd || m_files.count(entry.name.c_str())) return false;
        m_files[entry.name.c_str()].reset(new coreFile(entry.name.c_str(), entry.size, this, entry.position));
    }
    return true;
}

coreStatus coreArchive::Save(const char* path)
{
    if (m_files.empty()) return CORE_BAD_STATE;

    std::string target = path;
    if (!coreUtility::TextEqual(coreUtility::FileExtension(target.c_str()), "cfa")) target += ".cfa";

    // Every file's data is loaded before anything is written, since the old archive may be the
    // very file being replaced; the temporary file keeps it intact until the end.
    for (auto& entry : m_files) entry.second->LoadData();

    // On failure nothing changes hands: memory files keep their data, and the others their
    // place in the old archive file, which is why the archive keeps its old path too.
    const auto fail = [&](const char* reason) {
        for (auto& entry : m_files) entry.second->ReleaseData();
        Core::Log->Warning("Archive (%s) could not be saved (SDL: %s)", target.c_str(), reason);
        return CORE_FAILED_FILE;
    };

    coreFileWriter file(target);
    if (!file.IsOpen()) return fail(SDL_GetError());

    WriteNumber(file, CORE_ARCHIVE_MAGIC);
    WriteNumber(file, CORE_ARCHIVE_VERSION);
    WriteNumber(file, static_cast<std::uint32_t>(m_files.size()));

    std::uint64_t position = HEADER_SIZE;
    for (const auto& entry : m_files) position += ENTRY_SIZE + NameLength(entry.second->GetPath());

    std::vector<std::uint32_t> positions;
    positions.reserve(m_files.size());
    for (const auto& entry : m_files)
    {
        const coreFile* member = entry.second.get();
        if (position + member->GetSize() > 0xFFFFFFFFu) return fail("too large");
        positions.push_back(static_cast<std::uint32_t>(position));

        const std::uint32_t length = NameLength(member->GetPath());
        WriteNumber(file, length);
        file.Write(member->GetPath().data(), length);
        WriteNumber(file, member->GetSize());
        WriteNumber(file, static_cast<std::uint32_t>(position));
        position += member->GetSize();
    }

    for (const auto& entry : m_files)
    {
        const coreFile* member = entry.second.get();
        if (member->GetData() || !member->GetSize())
        {
            file.Write(member->GetData(), member->GetSize());
        }
        else
        {
            // The file is gone: its announced bytes are still written, so every position holds.
            Core::Log->Warning("File (%s) could not be loaded into Archive (%s)", member->GetPath().c_str(), target.c_str());
            const std::vector<std::uint8_t> zeros(member->GetSize(), 0u);
            file.Write(zeros.data(), zeros.size());
        }
    }

    if (!file.Commit()) return fail(SDL_GetError());

    m_path = target;
    std::size_t index = 0u;
    for (auto& entry : m_files)
    {
        coreFile* member = entry.second.get();
        member->m_archive = this;
        member->m_position = positions[index++];
        member->m_data.reset();
    }
    return CORE_OK;
}

coreStatus coreArchive::CheckDuplicate(const char* path)
{
    if (!m_files.count(path)) return CORE_OK;
    Core::Log->Warning("File (%s) already exists in Archive (%s)", path, m_path.c_str());
    return CORE_BAD_ARGUMENT;
}

coreStatus coreArchive::AddFile(std::unique_ptr<coreFile>&& file)
{
    if (!file || file->m_archive) return CORE_BAD_ARGUMENT;
    if (CheckDuplicate(file->GetPath().c_str()) != CORE_OK) return CORE_BAD_ARGUMENT;

    file->LoadData();
    file->m_archive = this;
    file->m_position = CORE_FILE_MEMORY;

    const std::string key = file->GetPath();
    m_files[key.c_str()] = std::move(file);
    return CORE_OK;
}

coreStatus coreArchive::AddFile(const char* path)
{
    if (CheckDuplicate(path) != CORE_OK) return CORE_BAD_ARGUMENT;
    return AddFile(std::make_unique<coreFile>(path));
}

coreStatus coreArchive::RemoveFile(std::size_t index)
{
    if (index >= m_files.size()) return CORE_BAD_ARGUMENT;
    return RemoveFile(m_files.at(index).first.c_str());
}

coreStatus coreArchive::RemoveFile(const char* name)
{
    if (!m_files.count(name)) return CORE_BAD_ARGUMENT;

    // The key lives in the entry, so the name is copied before the entry goes.
    const std::string key = name;
    m_files.erase(key.c_str());
    return CORE_OK;
}

coreStatus coreArchive::RemoveFile(const coreFile* file)
{
    if (!file || file->m_archive != this) return CORE_BAD_ARGUMENT;
    return RemoveFile(file->GetPath().c_str());
}

void coreArchive::ClearFiles()
{
    m_files.clear();
}

void coreArchive::CalculatePositions()
{
    std::uint64_t position = HEADER_SIZE;
    for (const auto& entry : m_files) position += ENTRY_SIZE + NameLength(entry.second->GetPath());

    for (auto& entry : m_files)
    {
        entry.second->m_archive = this;
        entry.second->m_position = static_cast<std::uint32_t>(position);
        position += entry.second->GetSize();
    }
}

coreFile* coreArchive::GetFile(std::size_t index)
{
    return index < m_files.size() ? m_files.at(index).second.get() : nullptr;
}

coreFile* coreArchive::GetFile(const char* name)
{
    return m_files.count(name) ? m_files[name].get() : nullptr;
}
