// One item of a service reply, or one record being built for a request: ordered key-value pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

class gjRecord final
{
public:
    gjRecord() { m_pairs.reserve(9u); }

    // The value of the first pair with this key; a missing key is appended with an empty value,
    // so reading through this operator can add a pair.
    std::string& operator[](const std::string& key);
    // The value of the first pair with this key, or the empty text; never adds a pair.
    const std::string& Get(const std::string& key) const;
    bool Has(const std::string& key) const;

    void Add(std::string key, std::string value) { m_pairs.emplace_back(std::move(key), std::move(value)); }
    void Clear() { m_pairs.clear(); }
    bool IsEmpty() const { return m_pairs.empty(); }

    const std::vector<std::pair<std::string, std::string>>& GetPairs() const { return m_pairs; }

private:
    // Keys are compared byte for byte; replies hold few pairs, so a list beats a map.
    std::vector<std::pair<std::string, std::string>> m_pairs;
};
