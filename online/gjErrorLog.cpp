// The online client's error log.
#include "online/gjErrorLog.h"

#include <cstdio>

#include "online/gjFiles.h"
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
    // One message is one line, whatever a user name or a reply put into it.
    std::string line = "[" + FormatClockTime(CurrentTimeSeconds()) + "] " + message;
    for (char& character : line)
    {
        if (character == '\n' || character == '\r') character = ' ';
    }

    std::FILE* file = OpenFileForAppending(GJ_ERROR_LOG_FILE);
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
