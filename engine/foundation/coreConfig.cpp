// The settings document: SimpleIni with the engine's file I/O, value rules and saved shape.
#include "engine/foundation/coreConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <vector>

#include <SDL2/SDL.h>
#include <SimpleIni.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreFileWriter.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"

namespace
{
// Texts this long or longer never hold a usable number.
constexpr std::size_t CONFIG_NUMBER_LIMIT = 64u;

// No settings file is this large; a larger "file" (a folder, a device) is not read at all.
constexpr Sint64 CONFIG_SIZE_LIMIT = 16 * 1024 * 1024;

// The written forms of typed values; numbers are formatted into the print ring.
const char* BoolText(bool value)
{
    return value ? "true" : "false";
}

const char* IntText(int value)
{
    return coreUtility::Print("%ld", static_cast<long>(value));
}

const char* FloatText(float value)
{
    return coreUtility::Print("%f", static_cast<double>(value));
}

// Values that must never reach the log in the clear.
bool IsSecret(const char* section, const char* key)
{
    return strcasecmp(section, "Game") == 0 && strcasecmp(key, "Token") == 0;
}

// The line (from 1) of the first text that the document would pass over, or 0 when it reads
// every line. Its parser ends at a NUL byte (a file saved as UTF-16 is full of them) and skips
// lines that are no comment, no section and no key with "=", so the settings there would be lost
// at the next save.
std::size_t FindUnreadLine(const char* data, std::size_t size)
{
    std::size_t start = (size >= 3u && std::memcmp(data, "\xEF\xBB\xBF", 3u) == 0) ? 3u : 0u;
    for (std::size_t line = 1u;; ++line)
    {
        std::size_t end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
        {
            if (data[end] == '\0') return line;
            ++end;
        }

        std::size_t first = start;
        while (first < end && (data[first] == ' ' || data[first] == '\t')) ++first;
        if (first < end && data[first] != ';' && data[first] != '#')
        {
            const char* text = data + first;
            const std::size_t length = end - first;
            if (text[0] == '[' ? !std::memchr(text, ']', length) : (text[0] == '=' || !std::memchr(text, '=', length))) return line;
        }

        if (end >= size) return 0u;
        start = (data[end] == '\r' && end + 1u < size && data[end + 1u] == '\n') ? end + 2u : end + 1u;
    }
}

// Sends each piece of the document's output to the file being written.
class DocumentWriter final : public CSimpleIniA::OutputWriter
{
public:
    explicit DocumentWriter(coreFileWriter& file) : m_file(file) {}
    void Write(const char* text) override { m_file.Write(text, std::strlen(text)); }

private:
    coreFileWriter& m_file;
};
}

class coreConfig::Document final : public CSimpleIniA
{
public:
    Document() : CSimpleIniA(true, false, false)
    {
        SetSpaces(true);
    }
};

std::atomic<std::uint32_t> coreConfig::s_lastChangeStamp{0u};

coreConfig::coreConfig(const char* path)
: m_path(path)
, m_document(std::make_unique<Document>())
, m_keepFile(false)
, m_changeStamp(s_lastChangeStamp.fetch_add(1u) + 1u)
{
    coreFileWriter::RemoveLeftovers(m_path);
    Load();
    LogValues();
}

coreConfig::~coreConfig()
{
    Save();
}

void coreConfig::RenewChangeStamp()
{
    m_changeStamp.store(s_lastChangeStamp.fetch_add(1u) + 1u);
}

coreStatus coreConfig::Load()
{
    // Only a regular file: opening or reading a FIFO or a device could wait for ever.
    SDL_RWops* file = coreUtility::OpenRegularFile(m_path.c_str());
    if (!file)
    {
        // A missing file is created at shut-down; one that exists but cannot be opened is kept.
        std::error_code error;
        m_keepFile = std::filesystem::exists(m_path, error);
        if (m_keepFile)
            Core::Log->Warning("Configuration (%s) could not be loaded; the file is kept as it is and not saved", m_path.c_str());
        else
            Core::Log->Warning("Configuration (%s) could not be loaded", m_path.c_str());
        return CORE_FAILED_FILE;
    }

    bool success = false;
    std::size_t unreadLine = 0u;
    const Sint64 size = SDL_RWsize(file);
    if (size == 0)
    {
        success = true;
    }
    else if (size > 0 && size <= CONFIG_SIZE_LIMIT)
    {
        std::vector<char> data(static_cast<std::size_t>(size) + 1u, '\0');
        if (SDL_RWread(file, data.data(), 1u, static_cast<std::size_t>(size)) == static_cast<std::size_t>(size))
        {
            // A file the document would read only in part is damaged: loading the rest and saving
            // it at shut-down would write defaults over the settings it did not read.
            unreadLine = FindUnreadLine(data.data(), static_cast<std::size_t>(size));
            const std::lock_guard lock(m_lock);
            success = !unreadLine && m_document->LoadData(data.data(), static_cast<std::size_t>(size)) >= 0;
            RenewChangeStamp();
        }
    }
    SDL_RWclose(file);

    if (!success)
    {
        // The file is there but unreadable: saving defaults over it would lose the user's settings.
        m_keepFile = true;
        if (unreadLine)
            Core::Log->Warning("Configuration (%s) could not be loaded: line %u is damaged; the file is kept as it is and not saved", m_path.c_str(), static_cast<unsigned>(unreadLine));
        else
            Core::Log->Warning("Configuration (%s) could not be loaded; the file is kept as it is and not saved", m_path.c_str());
        return unreadLine ? CORE_BAD_DATA : CORE_FAILED_FILE;
    }

    m_keepFile = false;
    Core::Log->Info("Configuration (%s) loaded", m_path.c_str());
    return CORE_OK;
}

coreStatus coreConfig::Save()
{
    if (m_keepFile)
    {
        // The warning came with the load.
        Core::Log->Info("Configuration (%s) was not saved, since it could not be read", m_path.c_str());
        return CORE_FAILED_FILE;
    }

    // The new text goes to a temporary file beside the old one, which is replaced only when
    // every write has succeeded. A read-only file is kept: its changes are lost.
    coreFileWriter file(m_path);
    SI_Error result = SI_FAIL;
    if (file.IsOpen())
    {
        DocumentWriter writer(file);
        const std::lock_guard lock(m_lock);
        result = m_document->Save(writer, true);
    }
    if (result < 0 || !file.Commit())
    {
        Core::Log->Warning("Configuration (%s) could not be saved", m_path.c_str());
        // Without a log the player learns of the lost settings and records only here.
        if (!Core::Log->IsWritable()) std::fprintf(stderr, "Configuration (%s) could not be saved\n", m_path.c_str());
        return CORE_FAILED_FILE;
    }

    Core::Log->Info("Configuration (%s) saved", m_path.c_str());
    return CORE_OK;
}

bool coreConfig::CanSave() const
{
    if (m_keepFile) return false;
    const coreFileWriter probe(m_path);
    return probe.IsOpen();
}

void coreConfig::LogValues()
{
    const std::lock_guard lock(m_lock);

    const auto byName = [](const CSimpleIniA::Entry& first, const CSimpleIniA::Entry& second) {
        return strcasecmp(first.pItem, second.pItem) < 0;
    };

    CSimpleIniA::TNamesDepend sections;
    m_document->GetAllSections(sections);
    sections.sort(byName);

    Core::Log->ListStart(CORE_LOG_INFO, "Configuration Values");
    for (const CSimpleIniA::Entry& section : sections)
    {
        CSimpleIniA::TNamesDepend keys;
        m_document->GetAllKeys(section.pItem, keys);
        keys.sort(byName);

        for (const CSimpleIniA::Entry& key : keys)
        {
            const char* value = m_document->GetValue(section.pItem, key.pItem, "");
            Core::Log->ListAdd("<b>%s.%s:</b> %s", section.pItem, key.pItem, IsSecret(section.pItem, key.pItem) ? "********" : value);
        }
    }
    Core::Log->ListEnd();
}

bool coreConfig::ParseBool(const char* text, bool defaultValue)
{
    if (!text) return defaultValue;
    switch (text[0])
    {
    case '1': case 't': case 'T': case 'y': case 'Y': return true;
    case '0': case 'f': case 'F': case 'n': case 'N': return false;
    case 'o': case 'O':
        if (text[1] == 'n' || text[1] == 'N') return true;
        if (text[1] == 'f' || text[1] == 'F') return false;
        return defaultValue;
    default: return defaultValue;
    }
}

int coreConfig::ParseInt(const char* text, int defaultValue)
{
    if (!text || !text[0] || std::strlen(text) >= CONFIG_NUMBER_LIMIT) return defaultValue;

    const bool isHex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = isHex ? text + 2 : text;
    if (!digits[0]) return defaultValue;

    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(digits, &end, isHex ? 16 : 10);
    if (end == digits || *end != '\0') return defaultValue;

    // Taken modulo 2^32 into a signed 32-bit value.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long>(value)));
}

float coreConfig::ParseFloat(const char* text, float defaultValue)
{
    if (!text || !text[0] || std::strlen(text) >= CONFIG_NUMBER_LIMIT) return defaultValue;

    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0') return defaultValue;
    return static_cast<float>(value);
}

const char* coreConfig::ReadValue(const char* section, const char* key) const
{
    return m_document->GetValue(section, key, nullptr);
}

void coreConfig::StoreValue(const char* section, const char* key, const char* value)
{
    // The document keeps a copy of every text it is given until it is emptied, so storing what
    // it holds already would only grow it: getters that write a default back run every frame.
    bool several = false;
    const char* stored = m_document->GetValue(section, key, nullptr, &several);
    if (stored && value && !several && std::strcmp(stored, value) == 0) return;
    m_document->SetValue(section, key, value, nullptr, true);
    RenewChangeStamp();
}

template <typename T, typename P, typename F>
T coreConfig::GetValue(const char* section, const char* key, T defaultValue, P parse, F writtenForm)
{
    if (!section || !key) return defaultValue;
    const std::lock_guard lock(m_lock);

    // A value that equals the default, in the getter's own type, is written back in the
    // default's written form; that covers a missing or unreadable one.
    const T value = parse(ReadValue(section, key), defaultValue);
    if (value == defaultValue) StoreValue(section, key, writtenForm(defaultValue));
    return value;
}

bool coreConfig::GetBool(const char* section, const char* key, bool defaultValue)
{
    return GetValue(section, key, defaultValue, ParseBool, BoolText);
}

int coreConfig::GetInt(const char* section, const char* key, int defaultValue)
{
    return GetValue(section, key, defaultValue, ParseInt, IntText);
}

float coreConfig::GetFloat(const char* section, const char* key, float defaultValue)
{
    return GetValue(section, key, defaultValue, ParseFloat, FloatText);
}

std::string coreConfig::GetString(const char* section, const char* key, const char* defaultValue)
{
    if (!section || !key) return defaultValue ? defaultValue : "";
    const std::lock_guard lock(m_lock);

    const char* value = ReadValue(section, key);
    if (!value)
    {
        StoreValue(section, key, defaultValue ? defaultValue : "");
        return defaultValue ? defaultValue : "";
    }
    return value;
}

void coreConfig::SetBool(const char* section, const char* key, bool value)
{
    SetString(section, key, BoolText(value));
}

void coreConfig::SetInt(const char* section, const char* key, int value)
{
    SetString(section, key, IntText(value));
}

void coreConfig::SetFloat(const char* section, const char* key, float value)
{
    SetString(section, key, FloatText(value));
}

void coreConfig::SetString(const char* section, const char* key, const char* value)
{
    if (!section || !key || !value) return;
    const std::lock_guard lock(m_lock);
    StoreValue(section, key, value);
}

void coreConfig::Remove(const char* section, const char* key)
{
    if (!section || !key) return;
    const std::lock_guard lock(m_lock);
    if (m_document->Delete(section, key, true)) RenewChangeStamp();
}
