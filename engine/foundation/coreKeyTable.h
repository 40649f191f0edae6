// Ordered list of (text key, value) pairs with a cache of the entry hit last.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Lookups are linear; a repeated lookup of the last key costs one text comparison. The table
// has no lock of its own: its owner guards it. Pointer values are not owned by the table.
template <typename T>
class coreKeyTable final
{
public:
    using Entry = std::pair<std::string, T>;

    coreKeyTable() = default;

    // The value of the key, appended with a default value when missing.
    T& operator[](const char* key)
    {
        if (m_cache != NO_CACHE && m_entries[m_cache].first == key)
        {
            ++m_cacheHits;
            return m_entries[m_cache].second;
        }

        const std::size_t index = Find(key);
        if (index != NO_CACHE)
        {
            m_cache = index;
            return m_entries[index].second;
        }

        m_entries.emplace_back(key, T());
        m_cache = m_entries.size() - 1u;
        return m_entries.back().second;
    }

    // Searches without appending; a hit becomes the cache.
    bool count(const char* key)
    {
        const std::size_t index = Find(key);
        if (index == NO_CACHE) return false;
        m_cache = index;
        return true;
    }

    void erase(const char* key)
    {
        const std::size_t index = Find(key);
        if (index != NO_CACHE) RemoveAt(index);
    }

    // Removes the first entry holding the value; the cache is cleared in any case.
    void erase_value(const T& value)
    {
        m_cache = NO_CACHE;
        for (std::size_t i = 0u; i < m_entries.size(); ++i)
        {
            if (m_entries[i].second == value)
            {
                RemoveAt(i);
                return;
            }
        }
    }

    void clear()
    {
        m_entries.clear();
        m_cache = NO_CACHE;
    }

    void reserve(std::size_t count) { m_entries.reserve(count); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // Lookups the last-hit cache answered without a search.
    std::size_t GetCacheHits() const { return m_cacheHits; }

    Entry& at(std::size_t index) { return m_entries[index]; }
    const Entry& at(std::size_t index) const { return m_entries[index]; }

    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    static constexpr std::size_t NO_CACHE = static_cast<std::size_t>(-1);

    std::size_t Find(const char* key) const
    {
        for (std::size_t i = 0u; i < m_entries.size(); ++i)
        {
            if (m_entries[i].first == key) return i;
        }
        return NO_CACHE;
    }

    void RemoveAt(std::size_t index)
    {
        m_cache = NO_CACHE;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    }

    std::vector<Entry> m_entries;
    // Index of the last hit; an index stays right when the storage moves on growth.
    std::size_t m_cache = NO_CACHE;
    std::size_t m_cacheHits = 0u;
};
