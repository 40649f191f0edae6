// GPU fences.
#include "engine/graphics/coreSync.h"

#include "engine/graphics/coreGL.h"

// Puts a fence behind the queued GL commands and lets callers poll or wait for it: m_sync holds at
// most one fence, which Check keeps on a timeout so that it can be asked again.
bool coreSync::Create()
{
    if (m_sync) return false;
    if (!GLEW_ARB_sync)
    {
        // Without a fence to wait on, the queued commands are at least sent off.
        glFlush();
        return false;
    }
    m_sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return m_sync != nullptr;
}

void coreSync::Delete()
{
    if (!m_sync) return;
    glDeleteSync(m_sync);
    m_sync = nullptr;
}

coreStatus coreSync::Check(std::uint64_t timeout, std::uint8_t flags)
{
    if (!m_sync) return CORE_BAD_STATE;

    // An unbounded wait also flushes, so a fence nobody flushed yet still signals.
    if (timeout > CORE_SYNC_WAIT_LIMIT)
    {
        timeout = CORE_SYNC_WAIT_LIMIT;
        flags |= GL_SYNC_FLUSH_COMMANDS_BIT;
    }
    if (glClientWaitSync(m_sync, flags, timeout) == GL_TIMEOUT_EXPIRED) return CORE_PENDING;

    Delete();
    return CORE_OK;
}
