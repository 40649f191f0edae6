// The client's list of local files already fetched.
#include "online/gjAPI.h"

#include <algorithm>

// Keeps the paths in a vector searched from the front; Add asks Contains first, so a path given
// twice is stored once.
gjAPI::gjInterFileCache::gjInterFileCache()
{
    m_paths.reserve(32u);
}

int gjAPI::gjInterFileCache::Contains(const std::string& path) const
{
    return (std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end()) ? GJ_OK : GJ_NO_DATA;
}

int gjAPI::gjInterFileCache::Add(const std::string& path, std::string* out)
{
    if (Contains(path) != GJ_OK) m_paths.push_back(path);
    if (out) *out = path;
    return GJ_OK;
}
