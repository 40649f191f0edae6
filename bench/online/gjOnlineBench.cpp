// Benchmarks of the online client's hot paths: the MD5 that signs every request, and the
// per-frame update while requests hang at a stalling stand-in service.
#include <benchmark/benchmark.h>

#include <chrono>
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
}
