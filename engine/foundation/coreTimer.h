// A value that runs from 0 to an end at a speed, scaled by one of the system's time channels.
#pragma once

#include <cstdint>

class coreTimer final
{
public:
    constexpr coreTimer() = default;
    constexpr coreTimer(float end, float speed, std::uint32_t maxLoops) : m_end(end), m_speed(speed), m_maxLoops(maxLoops) {}

    void Play(bool reset)
    {
        m_running = true;
        if (reset)
        {
            m_value = 0.0f;
            m_currentLoop = 0u;
        }
    }
    void Pause() { m_running = false; }

    // Advances by the channel's time x speed x modifier; true in the call in which a loop ends.
    // One call completes at most one loop; the overshoot carries into the next one.
    bool Update(float speedModifier);

    float GetValue() const { return m_value; }
    float GetValueBackward() const { return m_end - m_value; }
    float GetEnd() const { return m_end; }
    float GetSpeed() const { return m_speed; }
    std::uint32_t GetMaxLoops() const { return m_maxLoops; }
    std::uint32_t GetCurrentLoop() const { return m_currentLoop; }
    int GetTimeChannel() const { return m_timeChannel; }
    bool IsRunning() const { return m_running; }

    // A negative value delays the first loop.
    void SetValue(float value) { m_value = value; }
    void SetEnd(float end) { m_end = end; }
    void SetSpeed(float speed) { m_speed = speed; }
    void SetMaxLoops(std::uint32_t maxLoops) { m_maxLoops = maxLoops; }
    void SetCurrentLoop(std::uint32_t currentLoop) { m_currentLoop = currentLoop; }
    // -1 is the plain frame time, 0 to 3 a time channel of the system interface.
    void SetTimeChannel(int channel) { m_timeChannel = channel; }
    void SetRunning(bool running) { m_running = running; }

private:
    float m_value = 0.0f;
    float m_end = 0.0f;
    float m_speed = 0.0f;
    std::uint32_t m_maxLoops = 0u;     // 0 = endless
    std::uint32_t m_currentLoop = 0u;
    int m_timeChannel = -1;
    bool m_running = false;
};
