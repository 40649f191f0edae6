// A named worker thread that runs in step with the main loop, with a list of attached tasks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <SDL2/SDL_atomic.h>

struct SDL_Thread;

// A task returns 0 when it is done, anything else to run again in the next frame.
using coreThreadFunction = std::function<int()>;

class coreThread
{
public:
    explicit coreThread(const char* name);
    // Waits for the thread; a derived class stops it in its own destructor first.
    virtual ~coreThread();

    coreThread(const coreThread&) = delete;
    coreThread& operator=(const coreThread&) = delete;

    // The running thread's handle, or a new one; none (with a warning) when it cannot start.
    SDL_Thread* StartThread();
    // Returns after the current run and ExitThread have finished.
    void StopThread();

    // Callable from any thread, also from a running task.
    void AttachFunction(coreThreadFunction function);
    // Runs every attached task once, outside the list's lock, and drops those that are done.
    void UpdateFunctions();

    // Wakes every worker that waits for the next frame; the system interface calls it whenever
    // its frame count changes. Callable from any thread.
    static void SignalFrame();

    // True while the thread runs its loop (read by other threads).
    bool IsActive() const { return m_active.load(); }
    const std::string& GetName() const { return m_name; }

protected:
    // Each runs on the worker thread: once before the loop (non-zero ends the thread), once per
    // frame (non-zero ends the loop), and once after the loop, also when InitThread failed.
    virtual int InitThread() = 0;
    virtual int RunThread() = 0;
    virtual int ExitThread() = 0;

private:
    static int Entry(void* data);
    int Main();
    // Sleeps until the frame count passes the recorded one or the thread is told to stop;
    // with a run of this frame still due, at most a millisecond.
    void WaitForWork(std::uint32_t recordedFrame, bool runDue);

    // Every worker waits on the one frame signal.
    static std::mutex s_wakeLock;
    static std::condition_variable s_wake;

    SDL_Thread* m_thread;
    std::string m_name;
    std::uint8_t m_runsPerFrame;
    std::atomic<bool> m_active;

    std::vector<coreThreadFunction> m_functions;   // Guarded by m_functionLock.
    SDL_SpinLock m_functionLock;
};
