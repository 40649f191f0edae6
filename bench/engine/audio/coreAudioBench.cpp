// Benchmarks of the audio layer's hot paths: streaming music (decode and upload of one second of
// 44.1 kHz stereo, given as the share of one core it takes) and loading a sound from file bytes.
// They open an OpenAL device; without a sound card run them with ALSOFT_DRIVERS=null (the
// default here when the variable is not set).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <AL/al.h>

#include "engine/audio/CoreAudio.h"
#include "engine/audio/coreMusic.h"
#include "engine/audio/coreSound.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"

namespace
{
// One second of 16-bit stereo at 44.1 kHz.
constexpr std::uint32_t BYTES_PER_SECOND = 44100u * 4u;

std::vector<std::uint8_t> ReadBytes(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::unique_ptr<coreFile> MemoryFile(const char* path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    auto data = std::make_unique<std::uint8_t[]>(bytes.size());
    std::memcpy(data.get(), bytes.data(), bytes.size());
    return std::make_unique<coreFile>(path, std::move(data), static_cast<std::uint32_t>(bytes.size()));
}

// The engine parts the benchmarks need, made once and removed in the engine's order at exit.
struct coreBenchEngine
{
    coreBenchEngine()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        configPath = (std::filesystem::temp_directory_path() / "vellunor-bench-config.ini").string();
        Core::Log = new coreLog("/dev/null");
        Core::Config = new coreConfig(configPath.c_str());
        Core::Audio = new CoreAudio();
    }
    ~coreBenchEngine()
    {
        delete Core::Audio;
        delete Core::Config;
        delete Core::Log;
        std::error_code error;
        std::filesystem::remove(configPath, error);
    }
    std::string configPath;
};

void StartEngine()
{
    static coreBenchEngine engine;
}

// Each iteration decodes one second of music into the two buffers in turn, as the refills of
// a playing track do; "core_share" is the CPU time that takes per second of music.
void MusicDecodeAndUploadOneSecond(benchmark::State& state)
{
    StartEngine();
    std::unique_ptr<coreFile> file = MemoryFile(VELLUNOR_BENCH_MUSIC);
    coreMusic music(file.get());
    if (!music.IsValid())
    {
        state.SkipWithError("no music to decode");
        return;
    }

    unsigned buffers[2] = {0u, 0u};
    alGenBuffers(2, buffers);
    std::uint64_t bytes = 0u;
    // Pieces left over from one iteration count towards the next, so that on average each
    // iteration decodes exactly one second.
    std::uint32_t budget = 0u;
    int next = 0;
    for (auto _ : state)
    {
        for (budget += BYTES_PER_SECOND; budget >= CORE_MUSIC_CHUNK; budget -= CORE_MUSIC_CHUNK)
        {
            // At the end of the track it starts over, as a looping track would.
            if (!music.StreamBuffer(buffers[next]))
            {
                music.Stop();
                music.StreamBuffer(buffers[next]);
            }
            next = 1 - next;
        }
        bytes += BYTES_PER_SECOND;
    }
    alDeleteBuffers(2, buffers);

    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["core_share"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(MusicDecodeAndUploadOneSecond)->Unit(benchmark::kMicrosecond);

// A sound's load from bytes already in memory: the WAVE reader and the buffer upload.
void SoundLoadFromFileBytes(benchmark::State& state)
{
    StartEngine();
    std::unique_ptr<coreFile> file = MemoryFile(VELLUNOR_BENCH_SOUND);
    coreSound sound;
    for (auto _ : state)
    {
        if (sound.Load(file.get()) != CORE_OK)
        {
            state.SkipWithError("the sound did not load");
            break;
        }
        sound.Unload();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file->GetSize());
}
BENCHMARK(SoundLoadFromFileBytes)->Unit(benchmark::kMicrosecond);

// The WAVE reader alone, without OpenAL.
void SoundReadWave(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(VELLUNOR_BENCH_SOUND);
    for (auto _ : state)
    {
        coreWaveData wave;
        benchmark::DoNotOptimize(coreSound::ReadWave(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &wave));
        benchmark::DoNotOptimize(wave);
    }
}
BENCHMARK(SoundReadWave);
}
