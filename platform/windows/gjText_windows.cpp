// The Windows version of the online client's folder creation.
#include "online/gjText.h"

#include <windows.h>

void MakeFolders(const std::string& path)
{
    // Each search starts two characters on, so a separator straight after another (or a path
    // that starts with one) never names an empty folder; failures (a folder that exists) are
    // ignored.
    std::size_t start = 2u;
    while (true)
    {
        const std::size_t separator = (start < path.size()) ? path.find_first_of("/\\", start) : std::string::npos;
        if (separator == std::string::npos)
        {
            CreateDirectoryA(path.c_str(), nullptr);
            return;
        }
        CreateDirectoryA(path.substr(0u, separator).c_str(), nullptr);
        start = separator + 2u;
    }
}
