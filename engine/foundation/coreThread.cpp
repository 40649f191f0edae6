// Worker threads: the per-frame loop and the attached task list.
//
// The worker wakes every millisecond and runs once whenever the main loop's frame count has
// advanced. Tasks are swapped out of the list before they run, so a task may attach another
// and an attaching thread never waits for a slow task.
#include "engine/foundation/coreThread.h"

#include <utility>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"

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
        while (true)
        {
            SDL_Delay(1u);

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
