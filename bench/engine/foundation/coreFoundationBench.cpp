// Benchmarks of the foundation's hot paths: key-table lookups and the print ring.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/coreKeyTable.h"
#include "engine/foundation/coreUtility.h"

namespace
{
coreKeyTable<int> MakeTable(int count)
{
    coreKeyTable<int> table;
    for (int i = 0; i < count; ++i) table[("data/textures/texture_" + std::to_string(i) + ".png").c_str()] = i;
    return table;
}

// A repeated lookup of the key found last is answered by the cache.
void KeyTableCachedLookup(benchmark::State& state)
{
    coreKeyTable<int> table = MakeTable(static_cast<int>(state.range(0)));
    const std::string key = "data/textures/texture_0.png";
    for (auto _ : state) benchmark::DoNotOptimize(table[key.c_str()]);
}
BENCHMARK(KeyTableCachedLookup)->Arg(64)->Arg(512);

// Alternating keys miss the cache and search the list.
void KeyTableLinearLookup(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    coreKeyTable<int> table = MakeTable(count);
    const std::string first = "data/textures/texture_0.png";
    const std::string last = "data/textures/texture_" + std::to_string(count - 1) + ".png";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(table[first.c_str()]);
        benchmark::DoNotOptimize(table[last.c_str()]);
    }
}
BENCHMARK(KeyTableLinearLookup)->Arg(64)->Arg(512);

void PrintRing(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(coreUtility::Print("Texture (%s:%u) loaded", "data/textures/default.png", 42u));
}
BENCHMARK(PrintRing);
}
