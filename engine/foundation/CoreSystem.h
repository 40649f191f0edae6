// The system interface: SDL, the main window, the event pump and frame timing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/foundation/coreVector.h"

struct SDL_Surface;
struct SDL_Window;

// Number of time channels with their own speed.
constexpr int CORE_SYSTEM_TIMES = 4;
// The longest the start waits for the desktop's session bus to answer (as long as the login
// token's store waits for its service).
constexpr unsigned CORE_SYSTEM_BUS_TIMEOUT_MS = 2000u;

class CoreSystem final
{
public:
    // Fatal (error line, message box, exit -1) when SDL or the window cannot be set up.
    CoreSystem();
    ~CoreSystem();

    CoreSystem(const CoreSystem&) = delete;
    CoreSystem& operator=(const CoreSystem&) = delete;

    // The event pump; false once the program is to end.
    bool UpdateEvents();
    // Measures the frame, smooths it and advances the time channels and the frame count.
    void UpdateTime();
    // Called once a frame is shown: where the swap does not wait for the display (no swap
    // interval could be set), waits out the rest of the frame at the display's refresh rate (60
    // Hz where unknown); an idle frame, at the idle rate where that is lower. Does nothing with
    // simulated frame times, nor with vertical synchronisation for frames that are not idle.
    void HoldFrameRate();
    // The rate the frames are held at without vertical synchronisation; 0 while they are not held.
    int GetHeldFrameRate() const { return m_heldRate; }
    // The application marks each frame in which nothing is played (a menu page over the moving
    // floor) as idle; the graphics interface sets a lower rate for such frames on a renderer that
    // draws every pixel on the processor (0: idle frames are held like any other).
    void SetFrameIdle(bool idle) { m_frameIdle = idle; }
    bool IsFrameIdle() const { return m_frameIdle; }
    void SetIdleFrameRate(int rate) { m_idleRate = rate; }
    int GetIdleFrameRate() const { return m_idleRate; }
    // True when the window was made without the configured multisampling because llvmpipe draws it.
    bool IsMultisamplingLeftOff() const { return m_multisamplingLeftOff; }
    void SetWindowIcon(const char* path);
    // An image file found through the resource manager, decoded with its extension as the type
    // hint; none when it has no data or cannot be decoded. An empty file is warned about, naming
    // the kind of image ("Icon", "Cursor"). The caller frees the surface.
    static SDL_Surface* DecodeImage(const char* path, const char* kind);
    void Quit() { m_quit = true; }

    SDL_Window* GetWindow() const { return m_window; }
    const coreVector2& GetResolution() const { return m_resolution; }
    std::uint8_t GetFullscreen() const { return m_fullscreen; }
    const std::vector<coreVector2>& GetAvailableResolutions() const { return m_availableResolutions; }
    // -1 gives the frame time, 0 to 3 the time of that channel.
    float GetTime(int channel) const { return (channel < 0 || channel >= CORE_SYSTEM_TIMES) ? m_frameTime : m_times[channel]; }
    float GetTimeSpeed(int channel) const { return m_timeSpeeds[channel]; }
    void SetTimeSpeed(int channel, float speed) { m_timeSpeeds[channel] = speed; }
    // Also read by tasks on the resource thread, so it is kept atomically.
    double GetTotalTime() const { return m_totalTime.load(std::memory_order_relaxed); }
    // Read by the resource thread without a lock.
    std::uint32_t GetCurrentFrame() const { return m_currentFrame.load(std::memory_order_relaxed); }
    bool GetFocusLost() const { return m_windowChanged; }
    std::uint8_t GetNumCores() const { return m_numCores; }
    float GetSSE() const { return m_sse; }
    float GetAVX() const { return m_avx; }

    // Restored by the engine's reset.
    void SetTotalTime(double totalTime) { m_totalTime.store(totalTime, std::memory_order_relaxed); }
    void SetCurrentFrame(std::uint32_t frame);

    // Test seam: replaces the measured duration of each frame (seconds) while set.
    static void SetFrameTimeSource(std::function<float()> source) { s_frameTimeSource = std::move(source); }

private:
    void LogPlatform();
    // Saves the settings and ends the process; runs on whichever thread found the display gone.
    static void LoseDisplay(const char* display);

    SDL_Window* m_window;
    coreVector2 m_resolution;
    std::uint8_t m_fullscreen;
    std::vector<coreVector2> m_availableResolutions;
    bool m_windowChanged;
    bool m_quit;

    std::atomic<double> m_totalTime;
    float m_frameTime;
    std::array<float, CORE_SYSTEM_TIMES> m_times;
    std::array<float, CORE_SYSTEM_TIMES> m_timeSpeeds;
    std::atomic<std::uint32_t> m_currentFrame;
    std::uint8_t m_skipFrame;
    double m_tickPeriod;
    std::uint64_t m_lastCounter;
    void* m_holdContext;   // the GL context the hold was chosen for
    std::uint64_t m_holdDue; // the counter at which the held frame in progress is due to end
    int m_heldRate;
    int m_idleRate;
    bool m_frameIdle;
    bool m_multisamplingLeftOff;

    std::uint8_t m_numCores;
    float m_sse;
    float m_avx;
    std::array<std::uint32_t, 4> m_cpuid0;
    std::array<std::uint32_t, 4> m_cpuid1;

    static std::function<float()> s_frameTimeSource;
};
