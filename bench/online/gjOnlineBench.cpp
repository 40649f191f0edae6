// Benchmarks of the online client's hot paths: the MD5 that signs every request, and the
// per-frame update while requests hang at a stalling stand-in service.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "online/gjAPI.h"
#include "online/gjMd5.h"
#include "tests/online/gjStandInService.h"

namespace
{
constexpr const char* BENCH_KEY = "0123456789abcdef0123456789abcdef";

void Md5Throughput(benchmark::State& state)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0u; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131u);
    for (auto _ : state)
    {
        gjMd5 md5;
        md5.Update(data.data(), static_cast<std::uint32_t>(data.size()));
        md5.Finalize();
        benchmark::DoNotOptimize(md5);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Md5Throughput)->Arg(4096)->Arg(1 << 20);

// What signing one request costs: a typical URL and the key.
void Md5RequestSignature(benchmark::State& state)
{
    const std::string text = std::string("https://api.gamejolt.com/api/game/v1/scores/add/?game_id=18996&table_id=19508&score=1234%20Points&sort=1234&extra_data=1234%2042.000%20-%203") + BENCH_KEY;
    for (auto _ : state) benchmark::DoNotOptimize(ComputeMd5Hex(text));
}
BENCHMARK(Md5RequestSignature);

// One frame's update with 20 non-blocking requests in flight that the service never answers:
// the frame must not wait on the network.
void UpdateWithStalledRequests(benchmark::State& state)
{
    gjStandInService service(BENCH_KEY);
    service.SetReply("/users/", gjStandInService::Script{"", 0, gjStandInService::Action::Hang});

    std::int64_t now = 1700000000;
    std::int64_t step = 0;
    gjConnection connection;
    connection.m_serviceRoot = service.Root();
    connection.m_transferTimeoutMs = 600000;
    connection.m_clock = [&] { return now += step; };
    auto api = std::make_unique<gjAPI>(0, BENCH_KEY, connection);

    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) api->Users()->FetchUser("player " + std::to_string(i), nullptr, api.get(), &gjAPI::IgnoreOutput, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (service.Requests().size() < static_cast<std::size_t>(count) && std::chrono::steady_clock::now() < until)
    {
        api->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (service.Requests().size() < static_cast<std::size_t>(count)) state.SkipWithError("the stand-in did not receive every request");

    for (auto _ : state) api->Update();
    state.counters["pending"] = api->Network()->PendingCount();

    // The deletion's drain reads the clock; moving it on a second per reading ends the drain.
    step = 1;
    api.reset();
}
BENCHMARK(UpdateWithStalledRequests)->Arg(20)->Unit(benchmark::kMicrosecond);

// The game's frames with a logged-in player while the service has stopped answering: the update
// (with a session ping every 30 s of game clock), the trophy and table look-ups, and now and then
// an award and a score submission by id. Each iteration is one frame; the counters give the
// slowest single call of all frames, which must stay far below a frame (target: under 5 ms).
void GamePathCallsWithHangingService(benchmark::State& state)
{
    gjStandInService service(BENCH_KEY);
    const std::string ok = gjReplyBody({{"success", "true"}});
    for (const char* path : {"/users/auth/", "/sessions/open/", "/sessions/ping/", "/data-store/get-keys/", "/scores/add/"}) service.SetReply(path, ok);
    service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "7"}, {"username", "Rock Star"}}));
    service.SetReply("/trophies/", ok + gjReplyBody({{"id", "1"}, {"title", "One"}, {"achieved", "false"}}) + gjReplyBody({{"id", "2"}, {"title", "Two"}, {"achieved", "false"}}));
    service.SetReply("/scores/tables/", ok + gjReplyBody({{"id", "19508"}, {"name", "Points"}, {"primary", "1"}}));

    std::int64_t now = 1700000000;
    std::int64_t step = 0;
    gjConnection connection;
    connection.m_serviceRoot = service.Root();
    connection.m_transferTimeoutMs = 600000;
    connection.m_clock = [&] { return now += step; };
    auto api = std::make_unique<gjAPI>(18996, BENCH_KEY, connection);
    api->SendLogin(true, "Rock Star", "token", false, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((!api->IsConnected() || api->Network()->PendingCount() > 0) && std::chrono::steady_clock::now() < until) api->Update();
    if (!api->IsConnected() || api->Network()->PendingCount() > 0) state.SkipWithError("the login did not finish");

    // From now on nothing is answered. Argument 0: the caches must be fetched again, so awards and
    // scores wait for their lists; 1: the lists are known, so every award and score goes out.
    const gjStandInService::Script hang = {"", 0, gjStandInService::Action::Hang};
    for (const char* path : {"/sessions/ping/", "/sessions/open/", "/trophies/", "/trophies/add-achieved/", "/scores/", "/scores/add/", "/scores/tables/", "/users/"})
        service.SetReply(path, hang);
    if (state.range(0) == 0)
    {
        api->Trophies()->ResetCache(true);
        api->Scores()->ClearCache();
    }

    // Wall time catches a call that waits; on a busy machine it also catches the scheduler, so
    // the thread's processor time is given beside it, and the count of calls over 5 ms.
    using Clock = std::chrono::steady_clock;
    const auto threadMs = []
    {
        timespec time = {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_nsec) / 1e6;
    };
    double worstUpdate = 0.0;
    double worstCall = 0.0;
    double worstProcessor = 0.0;
    int over5Ms = 0;
    const auto timed = [&](double* worst, const auto& call)
    {
        const auto start = Clock::now();
        const double processorStart = threadMs();
        call();
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        *worst = std::max(*worst, wall);
        worstProcessor = std::max(worstProcessor, threadMs() - processorStart);
        over5Ms += (wall > 5.0) ? 1 : 0;
    };
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        now += 1;   // one game second per frame: a ping falls due every 30 frames
        timed(&worstUpdate, [&] { api->Update(); });
        timed(&worstCall, [&] { benchmark::DoNotOptimize(api->Trophies()->FindTrophy(1)); });
        timed(&worstCall, [&] { benchmark::DoNotOptimize(api->Scores()->FindScoreTable(19508)); });
        // A game ends every 30 frames here, far more often than in play: an award and a result.
        if (frame % 30 != 0) continue;
        timed(&worstCall, [&] { api->Trophies()->AchieveTrophy(1 + frame / 30 % 2); });
        timed(&worstCall, [&] { api->Scores()->SubmitScore(19508, std::to_string(frame) + " Points", frame, "", ""); });
    }
    state.counters["worst_update_ms"] = worstUpdate;
    state.counters["worst_call_ms"] = worstCall;
    state.counters["worst_cpu_ms"] = worstProcessor;
    state.counters["calls_over_5ms"] = over5Ms;
    state.counters["pending"] = api->Network()->PendingCount();

    // The deletion drains for whole seconds of this clock; moving it on a second per reading
    // ends the drain.
    step = 1;
    api.reset();
}
BENCHMARK(GamePathCallsWithHangingService)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMicrosecond);
}
