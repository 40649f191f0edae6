// A stand-in for the engine log's warning line, so the platform calls can be tested without SDL.
#include "tests/platform/windows/coreLogStandIn.h"

#include <cstdarg>
#include <cstdio>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

coreLog* Core::Log = nullptr;

namespace
{
std::string s_warnings;
}

coreLog::coreLog(const char* path)
    : m_path(path)
    , m_level(CORE_LOG_ALL)
    , m_mainThreadID(0u)
    , m_lock(0)
    , m_listOpen(false)
{
}

void coreLog::Warning(const char* format, ...)
{
    if (!HasLevel(CORE_LOG_WARNING)) return;

    char line[CORE_PRINT_RING_SIZE] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    s_warnings += line;
    s_warnings += '\n';
}

std::string coreStandInWarnings()
{
    return s_warnings;
}

void coreStandInClearWarnings()
{
    s_warnings.clear();
}
