// The online client's error log.
#include "online/gjErrorLog.h"

#include <cstdio>

#include "online/gjText.h"

namespace
{
std::vector<std::string>& ErrorList()
{
    static std::vector<std::string> s_errorList;
    return s_errorList;
}
}

void LogClientError(const std::string& message)
{
    std::string line = "[" + FormatClockTime(CurrentTimeSeconds()) + "] " + message;

    std::FILE* file = std::fopen(GJ_ERROR_LOG_FILE, "ab");
    if (file)
    {
        std::fwrite(line.data(), 1u, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
    ErrorList().push_back(std::move(line));
}

void ResetErrorLog()
{
    if (ErrorList().empty()) std::remove(GJ_ERROR_LOG_FILE);
}

const std::vector<std::string>& ClientErrorList()
{
    return ErrorList();
}

void ClearClientErrorList()
{
    ErrorList().clear();
}
