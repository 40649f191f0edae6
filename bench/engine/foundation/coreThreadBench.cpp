// Benchmark of a worker thread between frames: the process's CPU per 60 Hz frame while the main
// loop only sleeps and counts frames and the worker has nothing to do. Run under an X server
// (xvfb-run), since the frame count lives in the system interface and its window. The CPU
// column is the whole process (the worker's wake-ups), the time column the frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreThread.h"
#include "tests/support/coreTestSupport.h"

namespace
{
class coreIdleThread final : public coreThread
{
public:
    coreIdleThread()
        : coreThread("bench_thread")
    {
    }
    ~coreIdleThread() override { StopThread(); }

protected:
    int InitThread() override { return 0; }
    int RunThread() override { return 0; }
    int ExitThread() override { return 0; }
};

// Argument 0: the frame loop alone, 1: with an idle worker, whose share is the difference.
void ThreadIdleFrame(benchmark::State& state)
{
    coreTestEngine::Options options;
    options.system = true;
    coreTestEngine engine(options);
    coreIdleThread thread;
    if (state.range(0)) thread.StartThread();

    for (auto _ : state)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
        Core::System->UpdateTime();
    }
    thread.StopThread();
}
BENCHMARK(ThreadIdleFrame)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
}
