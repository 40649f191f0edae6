// Reply items and request records.
#include "online/gjRecord.h"

std::string& gjRecord::operator[](const std::string& key)
{
    for (auto& pair : m_pairs)
    {
        if (pair.first == key) return pair.second;
    }
    // Growing the list past its capacity moves the pairs, so references handed out earlier by this
    // operator or Get become invalid here.
    m_pairs.emplace_back(key, std::string());
    return m_pairs.back().second;
}

const std::string& gjRecord::Get(const std::string& key) const
{
    // Static, because a reference to it is returned and must outlive the call.
    static const std::string s_empty;
    for (const auto& pair : m_pairs)
    {
        if (pair.first == key) return pair.second;
    }
    return s_empty;
}

bool gjRecord::Has(const std::string& key) const
{
    for (const auto& pair : m_pairs)
    {
        if (pair.first == key) return true;
    }
    return false;
}
