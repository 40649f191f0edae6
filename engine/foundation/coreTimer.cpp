// The timer's update against the system interface's time channels.
#include "engine/foundation/coreTimer.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"

// Accumulates scaled time, wrapping at a loop's end or stopping after the last.
bool coreTimer::Update(float speedModifier)
{
    if (!m_running) return false;

    m_value += Core::System->GetTime(m_timeChannel) * (m_speed * speedModifier);
    if (m_value < m_end) return false;

    // Counting comes before comparing, so a maximum of 0 doesn't match at the first loop.
    if (++m_currentLoop == m_maxLoops)
    {
        m_value = m_end;
        m_running = false;
    }
    else
    {
        // With end 1, 2.5 leaves 1.5, enough to end another loop next call.
        m_value -= m_end;
    }
    return true;
}
