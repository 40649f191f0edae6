// Worker threads: the per-frame loop and the attached task list.
//
// The worker sleeps until the main loop's frame count advances (the system interface signals
// every change) and then runs once: the tasks attached meanwhile and its own pass, so tasks and
// loads keep the frame they started in, without a wake-up every millisecond between frames.
// Tasks are swapped out of the list before they run, so a task may attach another and an
// attaching thread never waits for a slow task.
#include "engine/foundation/coreThread.h"

#include <chrono>
#include <utility>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"

std::mutex coreThread::s_wakeLock;
std::condition_variable coreThread::s_wake;

namespace
{
std::uint32_t CurrentFrame()
{
    return Core::System ? Core::System->GetCurrentFrame() : 0u;
}
}

coreThread::coreThread(const char* name)
: m_thread(nullptr)
, m_name(name)
, m_runsPerFrame(1u)
, m_active(false)
, m_functionLock(0)
{
}

coreThread::~coreThread()
{
    m_active.store(false);
    SignalFrame();
    if (m_thread) SDL_WaitThread(m_thread, nullptr);
    m_thread = nullptr;
    m_functions.clear();
}

SDL_Thread* coreThread::StartThread()
{
    if (m_thread) return m_thread;

    m_active.store(true);
    m_thread = SDL_CreateThread(Entry, m_name.c_str(), this);
    if (!m_thread)
    {
        Core::Log->Warning("Could not start thread (%s) (SDL: %s)", m_name.c_str(), SDL_GetError());
        m_active.store(false);
    }
    return m_thread;
}

void coreThread::StopThread()
{
    m_active.store(false);
    SignalFrame();
    if (m_thread) SDL_WaitThread(m_thread, nullptr);
    m_thread = nullptr;
}

void coreThread::AttachFunction(coreThreadFunction function)
{
    SDL_AtomicLock(&m_functionLock);
    m_functions.push_back(std::move(function));
    SDL_AtomicUnlock(&m_functionLock);
}

void coreThread::UpdateFunctions()
{
    std::vector<coreThreadFunction> running;
    SDL_AtomicLock(&m_functionLock);
    running.swap(m_functions);
    SDL_AtomicUnlock(&m_functionLock);
    if (running.empty()) return;

    std::vector<coreThreadFunction> remaining;
    for (coreThreadFunction& function : running)
    {
        if (function()) remaining.push_back(std::move(function));
    }
    if (remaining.empty()) return;

    // Unfinished tasks keep their place before the ones attached while the list ran.
    SDL_AtomicLock(&m_functionLock);
    for (coreThreadFunction& function : m_functions) remaining.push_back(std::move(function));
    m_functions.swap(remaining);
    SDL_AtomicUnlock(&m_functionLock);
}

void coreThread::SignalFrame()
{
    // Taking the lock orders the change before a waiter's test of it: a waiter has either not
    // tested yet (and sees the change) or already sleeps (and gets the signal).
    {
        std::lock_guard<std::mutex> lock(s_wakeLock);
    }
    s_wake.notify_all();
}

// Runs on the worker thread.
void coreThread::WaitForWork(std::uint32_t recordedFrame, bool runDue)
{
    std::unique_lock<std::mutex> lock(s_wakeLock);
    const auto woken = [&]
    { return CurrentFrame() > recordedFrame || !m_active.load(); };
    if (runDue)
        s_wake.wait_for(lock, std::chrono::milliseconds(1), woken);
    else
        s_wake.wait(lock, woken);
}

int coreThread::Entry(void* data)
{
    return static_cast<coreThread*>(data)->Main();
}

// Runs on the worker thread.
int coreThread::Main()
{
    Core::Log->Info("Thread (%s:%04lu) started", m_name.c_str(), static_cast<unsigned long>(SDL_ThreadID()));

    int result = InitThread();
    if (!result)
    {
        std::uint32_t recordedFrame = 0u;
        std::uint8_t runs = 0u;
        bool first = true;
        while (true)
        {
            // The first run starts at once; further runs of one frame stay a millisecond apart.
            if (!first) WaitForWork(recordedFrame, runs != m_runsPerFrame);
            first = false;

            const std::uint32_t frame = CurrentFrame();
            if (frame > recordedFrame || runs != m_runsPerFrame)
            {
                if (!m_active.load()) break;
                if (runs >= m_runsPerFrame)
                {
                    recordedFrame = frame;
                    runs = 1u;
                }
                else
                {
                    ++runs;
                }

                UpdateFunctions();
                result = RunThread();
                if (result) break;
            }
            else if (!m_active.load())
            {
                break;
            }
        }
    }

    ExitThread();
    Core::Log->Info("Thread (%s:%04lu) finished", m_name.c_str(), static_cast<unsigned long>(SDL_ThreadID()));
    m_active.store(false);
    return result;
}
