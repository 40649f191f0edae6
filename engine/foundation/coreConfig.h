// The settings document "config.ini" with typed getters that write their defaults back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/foundation/coreStatus.h"

class coreConfig final
{
public:
    explicit coreConfig(const char* path);
    ~coreConfig();

    coreConfig(const coreConfig&) = delete;
    coreConfig& operator=(const coreConfig&) = delete;

    // A file that exists but is not read whole (it cannot be opened, is no regular file, or holds
    // a line the document would pass over) is damaged: it is kept as it is, and no save writes
    // over the settings it holds. Load then gives CORE_FAILED_FILE, or CORE_BAD_DATA for a line.
    coreStatus Load();
    // A read-only file is kept too: its changes are lost, with a warning.
    coreStatus Save();
    // True when a save could write the file now (it is not kept, and a temporary file can be
    // made beside it).
    bool CanSave() const;

    // Getters may write the default back, so none is const. Every access takes the document
    // lock, so the resource thread may read settings while the main thread uses them.
    bool GetBool(const char* section, const char* key, bool defaultValue);
    int GetInt(const char* section, const char* key, int defaultValue);
    float GetFloat(const char* section, const char* key, float defaultValue);
    std::string GetString(const char* section, const char* key, const char* defaultValue);

    void SetBool(const char* section, const char* key, bool value);
    void SetInt(const char* section, const char* key, int value);
    void SetFloat(const char* section, const char* key, float value);
    void SetString(const char* section, const char* key, const char* value);

    // Takes the key (every value it holds, with its comment) out of the document, so the next
    // save does not write it; a section left without keys goes with it. A getter that reads the
    // key afterwards writes its default back as for any missing key.
    void Remove(const char* section, const char* key);

    const std::string& GetPath() const { return m_path; }
    // A stamp that every change of the document renews (a load, a new value, a default written
    // back, a removal), unique among all configurations of the process: a reader that keeps it
    // sees from it alone whether any value may have changed since. Callable from any thread.
    std::uint32_t GetChangeStamp() const { return m_changeStamp.load(); }

    // The value rules, apart from the document (also used by tests).
    static bool ParseBool(const char* text, bool defaultValue);
    static int ParseInt(const char* text, int defaultValue);
    static float ParseFloat(const char* text, float defaultValue);

private:
    class Document;

    // The typed getters: parse, compare with the default, write it back when equal.
    template <typename T, typename P, typename F>
    T GetValue(const char* section, const char* key, T defaultValue, P parse, F writtenForm);

    // Guarded by m_lock.
    void StoreValue(const char* section, const char* key, const char* value);
    const char* ReadValue(const char* section, const char* key) const;
    void LogValues();
    void RenewChangeStamp();

    std::string m_path;
    std::unique_ptr<Document> m_document;   // Guarded by m_lock.
    std::mutex m_lock;

    // The file exists but could not be read whole: it is kept as it is at shut-down.
    bool m_keepFile;
    std::atomic<std::uint32_t> m_changeStamp;
    static std::atomic<std::uint32_t> s_lastChangeStamp;
};
