// Language files and translation binding.
//
// A ".lng" file is a run of entries "$" key "=" value; its first byte is the first "$" and is
// never looked at. Keys and values are trimmed, a value runs to the next "$" and may span lines.
#include "engine/foundation/coreLanguage.h"

#include <string_view>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"

namespace
{
const std::string EMPTY_TEXT;

// The length of the well-formed UTF-8 sequence at the start of the text (1-4), or 0.
std::size_t SequenceLength(const unsigned char* text, std::size_t size)
{
    const unsigned char lead = text[0];
    if (lead < 0x80u) return 1u;
    std::size_t length = 0u;
    unsigned char low = 0x80u, high = 0xBFu; // range of the second byte
    if (lead >= 0xC2u && lead <= 0xDFu)
        length = 2u;
    else if (lead >= 0xE0u && lead <= 0xEFu)
    {
        length = 3u;
        if (lead == 0xE0u) low = 0xA0u;
        if (lead == 0xEDu) high = 0x9Fu; // no surrogates
    }
    else if (lead >= 0xF0u && lead <= 0xF4u)
    {
        length = 4u;
        if (lead == 0xF0u) low = 0x90u;
        if (lead == 0xF4u) high = 0x8Fu;
    }
    if (!length || length > size || text[1] < low || text[1] > high) return 0u;
    for (std::size_t i = 2u; i < length; ++i)
    {
        if (text[i] < 0x80u || text[i] > 0xBFu) return 0u;
    }
    return length;
}

// What is wrong with a language file that was cut or overwritten (empty when nothing is): it is
// still loaded as far as it goes, but the player sees keys or garbage instead of texts.
std::string FindDamage(const char* data, std::size_t size)
{
    if (data[0] != '$') return "it does not start with \"$\"";

    const unsigned char* text = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0u; i < size;)
    {
        const std::size_t length = text[i] ? SequenceLength(text + i, size - i) : 0u;
        if (!length) return "byte " + std::to_string(i) + " is not text";
        i += length;
    }

    // Text after the last "$" without an "=" belongs to no entry: the file was cut in a key.
    const std::size_t last = std::string_view(data, size).rfind('$');
    const std::string_view tail(data + last + 1u, size - last - 1u);
    if (tail.find('=') == std::string_view::npos && tail.find_first_not_of(" \t\r\n") != std::string_view::npos)
        return "its last entry has no \"=\"";
    return std::string();
}
}

coreLanguage::coreLanguage(const char* path)
{
    m_texts.reserve(8u);
    m_bindings.reserve(8u);
    m_objects.reserve(10u);
    Load(path);
}

coreLanguage::~coreLanguage()
{
    // The objects go on without a language; their Update is not called.
    for (coreTranslate* object : m_objects) object->m_language = nullptr;
    m_objects.clear();
    m_bindings.clear();
    m_texts.clear();
}

coreStatus coreLanguage::Load(const char* path)
{
    coreFile* file = Core::ResourceManager->RetrieveFile(path);
    file->LoadData();
    if (!file->GetData())
    {
        // Also an empty file or one that shrank since it was found, which the file itself does
        // not report; the texts stay as they were.
        Core::Log->Warning("Language (%s) could not be loaded", path);
        return CORE_FAILED_FILE;
    }

    const std::string damage = FindDamage(reinterpret_cast<const char*>(file->GetData()), file->GetSize());
    if (!damage.empty()) Core::Log->Warning("Language (%s) is damaged: %s", path, damage.c_str());

    for (auto& entry : m_texts) entry.second.clear();
    Parse(reinterpret_cast<const char*>(file->GetData()), file->GetSize());

    m_path = path;
    file->ReleaseData();

    for (auto& entry : m_texts)
    {
        if (entry.second.empty()) entry.second = entry.first;
    }
    for (auto& binding : m_bindings) *binding.first = m_texts[binding.second.c_str()];

    // Updating may bind or unbind, so the set is walked on a copy.
    const std::vector<coreTranslate*> objects(m_objects.begin(), m_objects.end());
    for (coreTranslate* object : objects) object->Update();

    Core::Log->Info("Language (%s) loaded", path);
    return CORE_OK;
}

void coreLanguage::Parse(const char* data, std::size_t size)
{
    std::string key;
    bool hasKey = false;
    std::size_t pieceStart = 1u;

    const auto store = [&](std::size_t end) {
        std::string value(data + pieceStart, end - pieceStart);
        coreUtility::Trim(value);
        m_texts[key.c_str()] = value;
        hasKey = false;
    };

    for (std::size_t i = 1u; i < size; ++i)
    {
        if (data[i] == '=' && !hasKey)
        {
            key.assign(data + pieceStart, i - pieceStart);
            coreUtility::Trim(key);
            if (key.empty()) key = " ";
            hasKey = true;
            pieceStart = i + 1u;
        }
        else if (data[i] == '$' && hasKey)
        {
            store(i);
            pieceStart = i + 1u;
        }
    }
    if (hasKey) store(size);
}

void coreLanguage::BindText(std::string* member, const char* key)
{
    if (!m_texts.count(key)) m_texts[key] = key;
    m_bindings[member] = key;
    *member = m_texts[key];
}

void coreLanguage::UnbindText(std::string* member)
{
    m_bindings.erase(member);
}

const std::string& coreLanguage::GetText(const char* key)
{
    return m_texts.count(key) ? m_texts[key] : EMPTY_TEXT;
}

coreTranslate::~coreTranslate()
{
    ChangeLanguage(nullptr);
}

void coreTranslate::ChangeLanguage(coreLanguage* language)
{
    if (m_language)
    {
        for (auto& binding : m_bindings) m_language->UnbindText(binding.first);
        m_language->Unregister(this);
    }

    m_language = language;
    if (!m_language) return;

    m_language->Register(this);
    for (auto& binding : m_bindings) m_language->BindText(binding.first, binding.second.c_str());
    Update();
}

void coreTranslate::BindString(std::string* member, const char* key)
{
    if (!m_language) ChangeLanguage(Core::Language);
    if (!m_language) return;

    m_language->BindText(member, key);
    bool found = false;
    for (auto& binding : m_bindings)
    {
        if (binding.first == member)
        {
            binding.second = key;
            found = true;
        }
    }
    if (!found) m_bindings.emplace_back(member, key);
    Update();
}

void coreTranslate::UnbindString(std::string* member)
{
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it)
    {
        if (it->first != member) continue;
        if (m_language) m_language->UnbindText(member);
        m_bindings.erase(it);
        return;
    }
}
