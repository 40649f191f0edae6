// The system interface: SDL start-up, the main window, the event pump and frame timing.
//
// Frame time is smoothed (0.85 old + 0.15 new) so movement stays even when single frames
// stutter; the first two frames and any frame of a quarter second or longer are skipped (time
// 0), so nothing jumps after loading or a stall.
//
// Where the swap does not wait for the display (no swap interval, as under a virtual X server),
// an empty frame loop would run as fast as it can and keep cores busy: each frame is then held
// to the display's refresh period, measured from the start of the frame. Idle frames (nothing
// played) may have a lower rate of their own, which holds them with or without the swap's wait.
#include "engine/foundation/CoreSystem.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#if defined(__x86_64__) || defined(__i386__)
    #include <cpuid.h>
#endif

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreImage.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreThread.h"
#include "engine/foundation/coreUtility.h"

std::function<float()> CoreSystem::s_frameTimeSource;

namespace
{
void ReadCpuid(std::uint32_t leaf, std::array<std::uint32_t, 4>& registers)
{
    registers = {};
#if defined(__x86_64__) || defined(__i386__)
    __cpuid_count(leaf, 0u, registers[0], registers[1], registers[2], registers[3]);
#else
    (void)leaf;
#endif
}

// Whether a context made with the attributes set so far (without multisampling) is drawn by
// llvmpipe, from a hidden window of its own that goes again at once.
bool DrawsWithSoftwareRenderer()
{
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;

    bool software = false;
    if (SDL_GLContext context = SDL_GL_CreateContext(window))
    {
        // GL_RENDERER; the foundation reaches GL only through SDL.
        using GetString = const unsigned char* (*)(unsigned int);
        const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* renderer = getString ? getString(0x1F01u) : nullptr;
        software = renderer && std::strstr(reinterpret_cast<const char*>(renderer), "llvmpipe");
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    return software;
}
}

CoreSystem::CoreSystem()
: m_window(nullptr)
, m_fullscreen(0u)
, m_windowChanged(false)
, m_quit(false)
, m_totalTime(0.0)
, m_frameTime(0.0f)
, m_times{}
, m_timeSpeeds{}
, m_currentFrame(0u)
, m_skipFrame(2u)
, m_tickPeriod(0.0)
, m_lastCounter(0u)
, m_holdContext(nullptr)
, m_holdDue(0u)
, m_heldRate(0)
, m_idleRate(0)
, m_frameIdle(false)
, m_multisamplingLeftOff(false)
, m_numCores(1u)
, m_sse(0.0f)
, m_avx(0.0f)
, m_cpuid0{}
, m_cpuid1{}
{
    m_resolution.y = static_cast<float>(Core::Config->GetInt("System", "Height", 600));
    m_resolution.x = static_cast<float>(Core::Config->GetInt("System", "Width", 800));
    // Only 1 and 2 choose a borderless or fullscreen window; a value outside the byte must not
    // wrap into one of them (258 is no fullscreen request).
    const int fullscreen = Core::Config->GetInt("System", "Fullscreen", 0);
    m_fullscreen = static_cast<std::uint8_t>((fullscreen >= 0 && fullscreen <= 255) ? fullscreen : 0);

    Core::Log->Header("System Interface");

    // Quit signals are the engine's own from here to the end of the process, before anything
    // can fail: SDL leaves them alone (it would hand them back to their default, which ends the
    // process, at its shut-down).
    coreUtility::CatchQuitSignals();

    // SDL connects to the desktop's session bus in SDL_Init and waits for its answer without
    // end. The bus is checked once per process, while no other thread runs yet: the check may
    // change the environment, which other threads (OpenAL's, curl's, GLib's) read.
    static bool s_busChecked = false;
    if (!s_busChecked)
    {
        s_busChecked = true;
        std::string bus;
        if (coreUtility::LeaveSilentSessionBus(CORE_SYSTEM_BUS_TIMEOUT_MS, &bus))
            Core::Log->Warning("Session bus (%s) did not answer within %u ms; this run goes on without it", bus.c_str(), CORE_SYSTEM_BUS_TIMEOUT_MS);
    }

    SDL_version version = {};
    SDL_GetVersion(&version);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) || TTF_Init() || !IMG_Init(IMG_INIT_PNG))
        Core::Log->Error("SDL could not be initialized (SDL: %s)", SDL_GetError());
    Core::Log->Info("SDL initialized (%d.%d.%d %s)", version.major, version.minor, version.patch, SDL_GetRevision());

    // A lost display would end the process from inside the display library.
    coreUtility::SetDisplayLostHandler(LoseDisplay);

    const int cores = SDL_GetCPUCount();
    m_numCores = static_cast<std::uint8_t>(cores < 1 ? 1 : (cores > 255 ? 255 : cores));

    SDL_DisplayMode desktop = {};
    SDL_GetDesktopDisplayMode(0, &desktop);

    const int modes = SDL_GetNumDisplayModes(0);
    if (modes == 0)
    {
        Core::Log->Warning("Could not get available screen resolutions (SDL: %s)", SDL_GetError());
    }
    else
    {
        Core::Log->ListStart(CORE_LOG_INFO, "Available Screen Resolutions");
        for (int i = 0; i < modes; ++i)
        {
            SDL_DisplayMode mode = {};
            if (SDL_GetDisplayMode(0, i, &mode)) continue;

            const coreVector2 size(static_cast<float>(mode.w), static_cast<float>(mode.h));
            bool known = false;
            for (const coreVector2& entry : m_availableResolutions) known = known || entry == size;
            if (known) continue;

            m_availableResolutions.push_back(size);
            Core::Log->ListAdd("%4d x %4d%s", mode.w, mode.h, (mode.w == desktop.w && mode.h == desktop.h) ? " (Desktop)" : "");
        }
        Core::Log->ListEnd();
        if (m_availableResolutions.size() == 1u) m_resolution = m_availableResolutions[0];
    }
    if (m_resolution.x == 0.0f) m_resolution.x = static_cast<float>(desktop.w);
    if (m_resolution.y == 0.0f) m_resolution.y = static_cast<float>(desktop.h);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (m_fullscreen == 2u) flags |= SDL_WINDOW_FULLSCREEN;
    else if (m_fullscreen == 1u) flags |= SDL_WINDOW_BORDERLESS;

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, Core::Config->GetBool("Graphics", "AlphaChannel", true) ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, Core::Config->GetInt("Graphics", "DepthSize", 24));
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, Core::Config->GetInt("Graphics", "StencilSize", 8));
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, Core::Config->GetBool("Graphics", "DoubleBuffer", true) ? 1 : 0);
    int samples = Core::Config->GetInt("Graphics", "AntiAliasing", 2);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, Core::Config->GetBool("Graphics", "ResourceContext", true) ? 1 : 0);
    if (Core::Config->GetBool("System", "DebugMode", false) || CORE_BUILD_OPTION(_CORE_DEBUG_))
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
    // llvmpipe offers only 4 samples for any multisampling, and those halve its frame rate: the
    // game then plays at half the speed the same frames give without them. The configured value
    // stays for other renderers; the graphics interface names it in its line on the renderer.
    if (samples && DrawsWithSoftwareRenderer())
    {
        samples = 0;
        m_multisamplingLeftOff = true;
    }
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);

    const char* title = coreUtility::ExecutableName();
    const int width = static_cast<int>(m_resolution.x), height = static_cast<int>(m_resolution.y);
    m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!m_window)
    {
        Core::Log->Warning("Problems creating main window, trying different settings (SDL: %s)", SDL_GetError());
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!m_window) Core::Log->Error("Main window could not be created (SDL: %s)", SDL_GetError());
    }
    Core::Log->Info("Main window created (%.0f x %.0f / %d)", m_resolution.x, m_resolution.y, m_fullscreen);

    m_tickPeriod = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    m_lastCounter = SDL_GetPerformanceCounter();
    m_times.fill(0.0f);
    m_timeSpeeds.fill(1.0f);

    LogPlatform();
}

CoreSystem::~CoreSystem()
{
    m_availableResolutions.clear();
    if (m_window) SDL_DestroyWindow(m_window);
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    // Only now: closing the display may be what finds it lost.
    coreUtility::SetDisplayLostHandler(nullptr);
    Core::Log->Info("System Interface shut down");
}

void CoreSystem::LogPlatform()
{
    ReadCpuid(0u, m_cpuid0);
    ReadCpuid(1u, m_cpuid1);

    const std::uint32_t ecx = m_cpuid1[2], edx = m_cpuid1[3];
    if (ecx & (1u << 20u)) m_sse = 4.2f;
    else if (ecx & (1u << 19u)) m_sse = 4.1f;
    else if (ecx & (1u << 0u)) m_sse = 3.0f;
    else if (edx & (1u << 26u)) m_sse = 2.0f;
    else if (edx & (1u << 25u)) m_sse = 1.0f;

    std::array<std::uint32_t, 4> leaf7 = {};
    if (m_cpuid0[0] >= 7u) ReadCpuid(7u, leaf7);
    if (m_cpuid0[0] >= 7u && (leaf7[1] & (1u << 5u))) m_avx = 2.0f;
    else if (ecx & (1u << 28u)) m_avx = 1.0f;

    // The vendor text is the bytes of EBX, EDX and ECX of leaf 0.
    char vendor[13] = {};
    std::memcpy(vendor + 0, &m_cpuid0[1], 4u);
    std::memcpy(vendor + 4, &m_cpuid0[3], 4u);
    std::memcpy(vendor + 8, &m_cpuid0[2], 4u);

    Core::Log->ListStart(CORE_LOG_INFO, "Platform Information");
    Core::Log->ListAdd("<b>Processor:</b> %.4s%.4s%.4s (%d Logical Cores)", vendor, vendor + 4, vendor + 8, m_numCores);
    Core::Log->ListAdd("<b>System Memory:</b> %d MB", SDL_GetSystemRAM());
    Core::Log->ListAdd("<b>SIMD Support:</b> SSE %s, AVX %s", m_sse ? coreUtility::Print("%.1f", m_sse) : "-", m_avx ? coreUtility::Print("%.1f", m_avx) : "-");
    Core::Log->ListAdd("<b>CPUID[0]:</b> %08X %08X %08X %08X", m_cpuid0[0], m_cpuid0[1], m_cpuid0[2], m_cpuid0[3]);
    Core::Log->ListAdd("<b>CPUID[1]:</b> %08X %08X %08X %08X", m_cpuid1[0], m_cpuid1[1], m_cpuid1[2], m_cpuid1[3]);
    Core::Log->ListEnd();
}

void CoreSystem::LoseDisplay(const char* display)
{
    // The display library would end the process with exit(), whose static destructors then run
    // beside the engine's threads. The settings are saved instead, and the process ends at once
    // without a message box, which has no display to be shown on.
    if (Core::Config) Core::Config->Save();
    Core::Log->SetMessageBox(false);
    Core::Log->Error("Connection to the display (%s) was lost", display);
}

bool CoreSystem::UpdateEvents()
{
    m_windowChanged = false;
    if (coreUtility::TakeQuitSignal()) m_quit = true;

    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            m_quit = true;
            break;

        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            m_windowChanged = true;
            break;

        case SDL_WINDOWEVENT:
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                m_windowChanged = true;
                break;
            case SDL_WINDOWEVENT_CLOSE:
                // Only the main window belongs to this interface. Any other window (a message
                // box, a tool's window) has an owner of its own that destroys it; destroying
                // it here would leave that owner with a dangling window.
                if (event.window.windowID == SDL_GetWindowID(m_window)) m_quit = true;
                break;
            default:
                break;
            }
            break;

        default:
            // The input interface may end polling for this frame; the rest stays queued.
            if (!Core::Input->ProcessEvent(event)) return !m_quit;
            break;
        }
    }
    return !m_quit;
}

void CoreSystem::UpdateTime()
{
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double raw = static_cast<double>(now - m_lastCounter) * m_tickPeriod;
    m_lastCounter = now;
    const float time = s_frameTimeSource ? s_frameTimeSource() : static_cast<float>(raw);

    if (m_skipFrame || time >= 0.25f)
    {
        Core::Log->Warning("Skipped Frame (%u:%f:%f)", m_currentFrame.load(), GetTotalTime(), static_cast<double>(time));
        m_frameTime = 0.0f;
        if (m_skipFrame) --m_skipFrame;
    }
    else
    {
        m_frameTime = 0.85f * m_frameTime + 0.15f * time;
        SetTotalTime(GetTotalTime() + static_cast<double>(m_frameTime));
    }

    m_currentFrame.fetch_add(1u);
    coreThread::SignalFrame();
    for (int i = 0; i < CORE_SYSTEM_TIMES; ++i) m_times[i] = m_timeSpeeds[i] * m_frameTime;
}

void CoreSystem::SetCurrentFrame(std::uint32_t frame)
{
    m_currentFrame.store(frame);
    coreThread::SignalFrame();
}

void CoreSystem::HoldFrameRate()
{
    if (s_frameTimeSource) return;

    // The choice is made again for every new context (an engine reset makes one).
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (context != m_holdContext)
    {
        m_holdContext = context;
        m_heldRate = 0;
        if (context && SDL_GL_GetSwapInterval() == 0)
        {
            SDL_DisplayMode mode = {};
            const int display = SDL_GetWindowDisplayIndex(m_window);
            const bool known = display >= 0 && !SDL_GetCurrentDisplayMode(display, &mode) && mode.refresh_rate > 0;
            m_heldRate = known ? mode.refresh_rate : 60;
            Core::Log->Info("Frame rate held at %d Hz without vertical synchronization", m_heldRate);
        }
    }
    int rate = m_heldRate;
    if (m_frameIdle && m_idleRate > 0 && (!rate || m_idleRate < rate)) rate = m_idleRate;
    if (!rate) return;

    // A frame is due one period after the previous one was due, not one period after it began:
    // a sleep that wakes late (a few tenths of a millisecond on a busy machine) then shortens the
    // next one, so the frames keep the held rate instead of losing the lateness every frame.
    // A frame that began well past its due time (a slow frame, the first after the start-up)
    // starts anew, or the frames after it would run back to back to catch up.
    const std::uint64_t period = static_cast<std::uint64_t>(1.0 / (static_cast<double>(rate) * m_tickPeriod));
    const bool onTime = m_holdDue && m_lastCounter >= m_holdDue && m_lastCounter - m_holdDue <= period / 4u;
    m_holdDue = (onTime ? m_holdDue : m_lastCounter) + period;

    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (m_holdDue > now) std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(m_holdDue - now) * m_tickPeriod));
}

SDL_Surface* CoreSystem::DecodeImage(const char* path, const char* kind)
{
    coreFile* file = Core::ResourceManager->RetrieveFile(path);
    file->LoadData();
    if (!file->GetData())
    {
        // A missing or unreadable file has its warning from the file already; an empty one not.
        if (file->IsEmpty()) Core::Log->Warning("%s (%s) could not be loaded", kind, path);
        return nullptr;
    }

    SDL_Surface* image = coreDecodeImage(file->GetData(), file->GetSize(), coreUtility::FileExtension(path));
    file->ReleaseData();
    return image;
}

void CoreSystem::SetWindowIcon(const char* path)
{
    SDL_Surface* icon = DecodeImage(path, "Icon");
    if (!icon) return;

    SDL_SetWindowIcon(m_window, icon);
    SDL_FreeSurface(icon);
}
