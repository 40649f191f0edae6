// The log's GL part: debug output of the current context written as log lists.
#include "engine/foundation/coreLog.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/graphics/coreGL.h"

// Routes driver debug messages of the current GL context into the log, one list per message. The
// callback is registered only in debug mode or a debug build, and only where KHR_debug exists; the
// log object travels to the static callback as its user pointer.
void coreLog::DebugOpenGL()
{
    if (!Core::Config->GetBool("System", "DebugMode", false) && !CORE_BUILD_OPTION(_CORE_DEBUG_)) return;
    if (!GLEW_KHR_debug) return;

    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(&coreLog::WriteOpenGL, this);
    // No filter and no ids means all messages, including low-severity ones, which GL leaves off by
    // default.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
}

// Runs on the thread whose context raised the message.
void coreLog::WriteOpenGL(unsigned source, unsigned type, unsigned id, unsigned severity, int, const char* message, const void* userParam)
{
    coreLog* log = static_cast<coreLog*>(const_cast<void*>(userParam));
    // Without the warning level, a message is written only into a list that is already open.
    if (log->HasLevel(CORE_LOG_WARNING)) log->ListStart(CORE_LOG_WARNING, "OpenGL Debug Message");
    else if (!log->IsListOpen()) return;

    log->ListAdd("<span class=\"gl\"><b>ID:</b>     %d</span>", static_cast<int>(id));
    log->ListAdd("<span class=\"gl\"><b>Source:</b> 0x%04X</span>", source);
    log->ListAdd("<span class=\"gl\"><b>Type:</b> 0x%04X</span>", type);
    log->ListAdd("<span class=\"gl\"><b>Severity:</b> 0x%04X</span>", severity);
    log->ListAdd("%s", message);
    log->ListEnd();
}
