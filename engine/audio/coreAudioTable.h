// A short table of (key, OpenAL name) pairs with a cache of the pair hit last.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Tables stay small (one entry per source or per caller), so lookups are linear. The owner
// guards the table; it has no lock of its own.
template <typename K>
class coreAudioTable final
{
public:
    using Entry = std::pair<K, unsigned>;

    void reserve(std::size_t count) { m_entries.reserve(count); }

    // The name stored for the key, or none; a hit becomes the cache.
    unsigned* Find(const K& key)
    {
        if (m_cache < m_entries.size() && m_entries[m_cache].first == key) return &m_entries[m_cache].second;
        for (std::size_t i = 0u; i < m_entries.size(); ++i)
        {
            if (m_entries[i].first == key)
            {
                m_cache = i;
                return &m_entries[i].second;
            }
        }
        return nullptr;
    }

    // Updates the key's name, or appends the pair when the key is new.
    void Set(const K& key, unsigned name)
    {
        unsigned* existing = Find(key);
        if (existing)
        {
            *existing = name;
            return;
        }
        m_entries.emplace_back(key, name);
        m_cache = m_entries.size() - 1u;
    }

    void Erase(const K& key)
    {
        if (!Find(key)) return;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_cache));
        m_cache = NO_CACHE;
    }

    void Clear()
    {
        m_entries.clear();
        m_cache = NO_CACHE;
    }

    std::size_t size() const { return m_entries.size(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }

private:
    static constexpr std::size_t NO_CACHE = static_cast<std::size_t>(-1);

    std::vector<Entry> m_entries;
    std::size_t m_cache = NO_CACHE;
};
