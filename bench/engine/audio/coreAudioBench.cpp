// Benchmarks of the audio layer's hot paths: streaming music (decode and upload of one second of
// 44.1 kHz stereo, given as the share of one core it takes), the main thread's part of the music
// in one frame, opening a track, and loading a sound from file bytes. They mix on OpenAL Soft's
// loopback device, which needs no sound card and mixes only when asked, so no mixer thread runs
// beside them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "engine/audio/CoreAudio.h"
#include "engine/audio/coreMusic.h"
#include "engine/audio/coreMusicPlayer.h"
#include "engine/audio/coreOggStream.h"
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
        configPath = (std::filesystem::temp_directory_path() / "vellunor-bench-config.ini").string();
        Core::Log = new coreLog("/dev/null");
        Core::Config = new coreConfig(configPath.c_str());
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, 44100, 0};
        Core::Audio = new CoreAudio(device, attributes);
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
    ALCdevice* device = nullptr;
};

coreBenchEngine& StartEngine()
{
    static coreBenchEngine engine;
    return engine;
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

// The music's part of one 60 Hz frame on the main thread, as the game does it: the pitch, then
// the player's update, while the mixer plays 1/60 s of the track (not timed). Each iteration
// is one frame; the decoding that a playing track needs (a piece every 5.6 frames) counts
// wherever it runs on this thread.
void MusicPlayerFrame(benchmark::State& state)
{
    coreBenchEngine& engine = StartEngine();
    coreMusicPlayer player;
    if (player.AddMusicFile(MemoryFile(VELLUNOR_BENCH_MUSIC).get()) != CORE_OK)
    {
        state.SkipWithError("no music to play");
        return;
    }
    player.SetRepeat(CORE_MUSIC_REPEAT_LIST);
    player.GetCurrentMusic()->Play();

    std::vector<float> mixed(2u * 735u);
    for (auto _ : state)
    {
        state.PauseTiming();
        alcRenderSamplesSOFT(engine.device, mixed.data(), 735);
        state.ResumeTiming();

        player.GetCurrentMusic()->SetPitch(1.05f);
        benchmark::DoNotOptimize(player.Update());
    }
}
BENCHMARK(MusicPlayerFrame)->Unit(benchmark::kMicrosecond);

// A track's open from bytes in memory, as a track loads: the decoder's search for the stream's
// end and headers, and the check of the last page that tells a file cut short.
void OggStreamOpen(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(VELLUNOR_BENCH_MUSIC);
    coreOggStream stream;
    for (auto _ : state)
    {
        if (stream.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0)
        {
            state.SkipWithError("the track did not open");
            break;
        }
        benchmark::DoNotOptimize(stream.GetEnd());
        stream.Close();
    }
}
BENCHMARK(OggStreamOpen)->Unit(benchmark::kMicrosecond);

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
