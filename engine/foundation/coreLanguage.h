// Language tables of display texts by key, and the base of objects whose texts follow them.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/foundation/coreKeyTable.h"
#include "engine/foundation/coreStatus.h"

class coreTranslate;

class coreLanguage final
{
public:
    explicit coreLanguage(const char* path);
    // Detaches every registered object first (without calling its Update).
    ~coreLanguage();

    coreLanguage(const coreLanguage&) = delete;
    coreLanguage& operator=(const coreLanguage&) = delete;

    // Replaces the texts of the keys in the file; keys missing from it show their key.
    coreStatus Load(const char* path);
    // Binds a text member to a key (adding the key with itself as text when unknown) and
    // hands it the current text.
    void BindText(std::string* member, const char* key);
    void UnbindText(std::string* member);

    // The current text of a key; empty when the key is unknown.
    const std::string& GetText(const char* key);
    std::size_t GetNumTexts() const { return m_texts.size(); }
    const std::string& GetPath() const { return m_path; }

private:
    friend class coreTranslate;
    void Register(coreTranslate* object) { m_objects.insert(object); }
    void Unregister(coreTranslate* object) { m_objects.erase(object); }

    // The scan of a file's bytes into the texts table.
    void Parse(const char* data, std::size_t size);

    coreKeyTable<std::string> m_texts;
    // Bound members by address, each with the key of its entry, so a binding keeps reaching
    // the entry's current text when the table grows or is reloaded.
    std::unordered_map<std::string*, std::string> m_bindings;
    std::unordered_set<coreTranslate*> m_objects;
    std::string m_path;
};

// Base of objects with texts that follow a language. Bindings hold member addresses, so the
// object can be neither copied nor moved.
class coreTranslate
{
public:
    coreTranslate() = default;
    virtual ~coreTranslate();

    coreTranslate(const coreTranslate&) = delete;
    coreTranslate& operator=(const coreTranslate&) = delete;
    coreTranslate(coreTranslate&&) = delete;
    coreTranslate& operator=(coreTranslate&&) = delete;

    // Called after the bound members received new texts.
    virtual void Update() = 0;

    // Detaches from the current language and attaches to another (none only detaches).
    void ChangeLanguage(coreLanguage* language);
    // Binds a member; an object without language joins the engine's language first.
    void BindString(std::string* member, const char* key);
    void UnbindString(std::string* member);

    coreLanguage* GetLanguage() const { return m_language; }

private:
    friend class coreLanguage;

    coreLanguage* m_language = nullptr;
    std::vector<std::pair<std::string*, std::string>> m_bindings;   // member, key; in binding order
};
