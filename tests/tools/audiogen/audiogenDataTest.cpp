// The game's sounds and music as the build made them: each track's tempo measured from its
// kicks, its length and its loop seam, and sounds the engine's WAVE reader takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "engine/audio/coreSound.h"

namespace
{
constexpr double PI = std::numbers::pi;

// Interleaved samples of a decoded file.
struct Decoded
{
    long rate = 0;
    int channels = 0;
    std::vector<float> samples;
    std::size_t Frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0u; }
};

bool DecodeOgg(const std::string& path, Decoded* output)
{
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) return false;
    const vorbis_info* info = ov_info(&file, -1);
    output->rate = info->rate;
    output->channels = info->channels;
    float** pcm = nullptr;
    int section = 0;
    long got = 0;
    while ((got = ov_read_float(&file, &pcm, 4096, &section)) > 0)
    {
        for (long i = 0; i < got; ++i)
        {
            for (int c = 0; c < output->channels; ++c) output->samples.push_back(pcm[c][i]);
        }
    }
    ov_clear(&file);
    return got == 0;
}

std::vector<float> Mono(const Decoded& decoded)
{
    std::vector<float> mono(decoded.Frames(), 0.0f);
    for (std::size_t i = 0u; i < mono.size(); ++i)
    {
        for (int c = 0; c < decoded.channels; ++c) mono[i] += decoded.samples[i * static_cast<std::size_t>(decoded.channels) + static_cast<std::size_t>(c)];
        mono[i] /= static_cast<float>(decoded.channels);
    }
    return mono;
}

// Seconds at which kicks start, in two steps. First where the energy below about 300 hertz,
// summed over 10 ms, grows most steeply: each such moment the steepest within 0.2 s around it
// (a kick outdoes the bass swelling back after it) and at least a quarter as steep as the
// steepest of all. Then, within the 20 ms before it, the frame where the energy over 1 ms first
// climbs a fifth of the way from its level before the kick to its top: the kick's own start,
// whatever rings around it.
std::vector<double> KickOnsets(const std::vector<float>& mono, double rate)
{
    const double lowPass = 1.0 - std::exp(-2.0 * PI * 300.0 / rate);
    const std::size_t window = static_cast<std::size_t>(0.01 * rate);
    const std::size_t fine = static_cast<std::size_t>(0.001 * rate);
    std::vector<double> power(mono.size(), 0.0);
    double first = 0.0, second = 0.0;
    for (std::size_t i = 0u; i < mono.size(); ++i)
    {
        first += lowPass * (static_cast<double>(mono[i]) - first);
        second += lowPass * (first - second);
        power[i] = second * second;
    }
    // Running sums: energy over the last 10 ms and over the last 1 ms at every frame.
    std::vector<double> coarse(mono.size(), 0.0), detail(mono.size(), 0.0);
    double sumCoarse = 0.0, sumDetail = 0.0;
    for (std::size_t i = 0u; i < mono.size(); ++i)
    {
        sumCoarse += power[i] - (i >= window ? power[i - window] : 0.0);
        sumDetail += power[i] - (i >= fine ? power[i - fine] : 0.0);
        coarse[i] = sumCoarse;
        detail[i] = sumDetail / static_cast<double>(fine);
    }
    std::vector<double> rise(mono.size(), 0.0);
    double steepest = 0.0;
    for (std::size_t i = window; i < mono.size(); ++i)
    {
        rise[i] = std::max(0.0, coarse[i] - coarse[i - window]);
        steepest = std::max(steepest, rise[i]);
    }

    std::vector<std::size_t> candidates;
    for (std::size_t i = 1u; i + 1u < rise.size(); ++i)
    {
        if (rise[i] >= 0.25 * steepest && rise[i] >= rise[i - 1u] && rise[i] > rise[i + 1u]) candidates.push_back(i);
    }
    const std::size_t apart = static_cast<std::size_t>(0.2 * rate);
    std::vector<double> seconds;
    for (std::size_t c = 0u; c < candidates.size(); ++c)
    {
        const std::size_t peak = candidates[c];
        bool steepestNearby = true;
        for (std::size_t d = c; d-- > 0u && peak - candidates[d] < apart;) steepestNearby = steepestNearby && rise[candidates[d]] < rise[peak];
        for (std::size_t d = c + 1u; d < candidates.size() && candidates[d] - peak < apart; ++d) steepestNearby = steepestNearby && rise[candidates[d]] <= rise[peak];
        // A kick too close to either end to see its surroundings is left out.
        if (!steepestNearby || peak < 3u * window || peak + window >= mono.size()) continue;

        double before = 0.0;
        for (std::size_t i = peak - 3u * window; i < peak - 2u * window; ++i) before += power[i];
        before /= static_cast<double>(window);
        double top = 0.0;
        for (std::size_t i = peak - 2u * window; i < peak + window / 2u; ++i) top = std::max(top, detail[i]);
        const double level = before + 0.2 * (top - before);
        std::size_t onset = peak - 2u * window;
        while (detail[onset] < level) ++onset;
        seconds.push_back(static_cast<double>(onset) / rate);
    }
    return seconds;
}

// A beat grid fitted to onsets: each onset gets its beat number from the typical gap between
// onsets, then a least-squares line through (beat number, time) gives the period.
struct BeatFit
{
    double bpm = 0.0;
    double worstOffset = 0.0; // seconds, the onset farthest from the fitted grid
    double covered = 0.0;     // seconds from the first onset to the last
};

BeatFit FitBeat(const std::vector<double>& onsets)
{
    BeatFit fit;
    if (onsets.size() < 3u) return fit;
    std::vector<double> gaps;
    for (std::size_t i = 1u; i < onsets.size(); ++i) gaps.push_back(onsets[i] - onsets[i - 1u]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2u), gaps.end());
    const double gap = gaps[gaps.size() / 2u];

    std::vector<double> beats(onsets.size(), 0.0);
    for (std::size_t i = 1u; i < onsets.size(); ++i) beats[i] = beats[i - 1u] + std::round((onsets[i] - onsets[i - 1u]) / gap);
    double meanBeat = 0.0, meanTime = 0.0;
    for (std::size_t i = 0u; i < onsets.size(); ++i)
    {
        meanBeat += beats[i];
        meanTime += onsets[i];
    }
    meanBeat /= static_cast<double>(onsets.size());
    meanTime /= static_cast<double>(onsets.size());
    double covariance = 0.0, variance = 0.0;
    for (std::size_t i = 0u; i < onsets.size(); ++i)
    {
        covariance += (beats[i] - meanBeat) * (onsets[i] - meanTime);
        variance += (beats[i] - meanBeat) * (beats[i] - meanBeat);
    }
    const double period = covariance / variance;
    const double start = meanTime - period * meanBeat;
    fit.bpm = 60.0 / period;
    for (std::size_t i = 0u; i < onsets.size(); ++i) fit.worstOffset = std::max(fit.worstOffset, std::abs(onsets[i] - (start + period * beats[i])));
    fit.covered = onsets.back() - onsets.front();
    return fit;
}

// The jump from the last frame back to the first, against the root mean square of the jumps
// between neighbouring frames (the larger of the channels each time).
struct Seam
{
    double step = 0.0;
    double typical = 0.0;
};

Seam MeasureSeam(const std::vector<float>& samples, int channels)
{
    Seam seam;
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    if (frames < 2u) return seam;
    const auto at = [&](std::size_t frame, int channel)
    { return static_cast<double>(samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)]); };
    double sum = 0.0;
    for (std::size_t i = 0u; i + 1u < frames; ++i)
    {
        double step = 0.0;
        for (int c = 0; c < channels; ++c) step = std::max(step, std::abs(at(i + 1u, c) - at(i, c)));
        sum += step * step;
    }
    seam.typical = std::sqrt(sum / static_cast<double>(frames - 1u));
    for (int c = 0; c < channels; ++c) seam.step = std::max(seam.step, std::abs(at(0u, c) - at(frames - 1u, c)));
    return seam;
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    std::uint8_t buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1u, sizeof(buffer), file)) > 0u;) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// A kick like the tracks' (a falling sine) on every beat, a quieter bass note on every off-beat;
// jitter moves every other kick by that many seconds.
std::vector<float> KickTrain(double bpm, double seconds, double jitter)
{
    const double rate = 44100.0;
    std::vector<float> signal(static_cast<std::size_t>(seconds * rate), 0.0f);
    const double beat = 60.0 / bpm;
    for (int n = 0; (n + 0.5) * beat < seconds; ++n)
    {
        const double kickAt = n * beat + (n % 2 ? jitter : 0.0);
        const std::size_t kick = static_cast<std::size_t>(std::llround(kickAt * rate));
        const std::size_t bass = static_cast<std::size_t>(std::llround((n + 0.5) * beat * rate));
        double phase = 0.0;
        for (std::size_t i = 0u; i < static_cast<std::size_t>(0.4 * rate) && kick + i < signal.size(); ++i)
        {
            const double t = static_cast<double>(i) / rate;
            phase += 2.0 * PI * (46.0 + 124.0 * std::exp(-t / 0.028)) / rate;
            signal[kick + i] += static_cast<float>(0.8 * std::exp(-t / 0.13) * std::sin(phase));
        }
        for (std::size_t i = 0u; i < static_cast<std::size_t>(0.2 * rate) && bass + i < signal.size(); ++i)
        {
            const double t = static_cast<double>(i) / rate;
            signal[bass + i] += static_cast<float>(0.25 * std::min(1.0, t / 0.004) * std::exp(-t / 0.1) * std::sin(2.0 * PI * 55.0 * t));
        }
    }
    return signal;
}

struct Track
{
    const char* file;
    double bpm;
};
const Track TRACKS[] = {{"track_1.ogg", 115.0}, {"track_2.ogg", 120.0}, {"track_3.ogg", 117.0}};

const char* const SOUNDS[] = {"achieve.wav", "bump.wav", "clink.wav", "dust.wav", "flash.wav", "menu.wav", "record.wav", "trap.wav", "woosh.wav"};

std::string GameFile(const std::string& name)
{
    return std::string(VELLUNOR_GAME_DATA) + "/" + name;
}
}

// The measurement itself: a known tempo with off-beat bass is found, and kicks off the grid are seen.
TEST(audiogenAnalysis, FindsTheTempoOfAKickTrain)
{
    const struct
    {
        double bpm;
        double jitter;
        bool onGrid;
    } cases[] = {{123.4, 0.0, true}, {96.0, 0.0, true}, {140.0, 0.0, true}, {123.4, 0.005, false}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.bpm << " per minute, jitter " << row.jitter);
        const BeatFit fit = FitBeat(KickOnsets(KickTrain(row.bpm, 30.0, row.jitter), 44100.0));
        EXPECT_NEAR(fit.bpm, row.bpm, 0.02);
        EXPECT_GT(fit.covered, 28.0);
        if (row.onGrid)
            EXPECT_LT(fit.worstOffset, 0.0005);
        else
            EXPECT_GT(fit.worstOffset, 0.002);
    }
}

TEST(audiogenAnalysis, SeesAJumpAtTheSeam)
{
    // 441 hertz repeats every 100 frames: 10000 frames loop cleanly, 10025 end a quarter cycle
    // early, far from the crest the tone starts on.
    for (const std::size_t frames : {10000u, 10025u})
    {
        std::vector<float> tone(frames);
        for (std::size_t i = 0u; i < frames; ++i) tone[i] = static_cast<float>(0.5 * std::cos(2.0 * PI * 441.0 * static_cast<double>(i) / 44100.0));
        const Seam seam = MeasureSeam(tone, 1);
        if (frames == 10000u)
            EXPECT_LE(seam.step, seam.typical);
        else
            EXPECT_GT(seam.step, 5.0 * seam.typical);
    }
}

TEST(audiogenGameData, MusicKeepsItsTempoAndLoops)
{
    for (const Track& track : TRACKS)
    {
        SCOPED_TRACE(track.file);
        Decoded decoded;
        ASSERT_TRUE(DecodeOgg(GameFile(std::string("music/") + track.file), &decoded));
        EXPECT_EQ(decoded.rate, 44100);
        EXPECT_EQ(decoded.channels, 2);
        const double seconds = static_cast<double>(decoded.Frames()) / static_cast<double>(decoded.rate);
        EXPECT_GE(seconds, 90.0);

        const std::vector<double> onsets = KickOnsets(Mono(decoded), static_cast<double>(decoded.rate));
        const BeatFit fit = FitBeat(onsets);
        EXPECT_NEAR(fit.bpm, track.bpm, 0.1);
        // Kicks through most of the track, every one within 2 ms of the grid.
        EXPECT_GT(fit.covered, 0.8 * seconds);
        EXPECT_LT(fit.worstOffset, 0.002);
        std::printf("%s: %.1f s, %zu kicks, %.4f per minute, farthest kick %.2f ms off the grid\n", track.file, seconds, onsets.size(), fit.bpm, 1000.0 * fit.worstOffset);

        const Seam seam = MeasureSeam(decoded.samples, decoded.channels);
        EXPECT_LE(seam.step, seam.typical);
        std::printf("%s: step at the loop point %.5f, typical step %.5f\n", track.file, seam.step, seam.typical);
    }
}

TEST(audiogenGameData, SoundsAreWavesTheEngineReads)
{
    for (const char* name : SOUNDS)
    {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = ReadFile(GameFile(std::string("sounds/") + name));
        ASSERT_FALSE(bytes.empty());
        coreWaveData wave;
        ASSERT_EQ(coreSound::ReadWave(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &wave), CORE_WAVE_OK);
        EXPECT_EQ(wave.format.formatTag, 1u);
        EXPECT_EQ(wave.format.bitsPerSample, 16u);
        EXPECT_EQ(wave.format.channels, 1u);
        EXPECT_EQ(wave.format.sampleRate, 44100u);
        EXPECT_NE(coreSound::BufferFormat(wave.format), 0);

        // Short, clearly audible, not clipped, and silent at both ends (no click when it starts
        // or stops).
        const std::size_t count = wave.size / 2u;
        const double seconds = static_cast<double>(count) / 44100.0;
        EXPECT_GT(seconds, 0.03);
        EXPECT_LT(seconds, 2.5);
        int peak = 0;
        std::size_t clipped = 0u;
        std::vector<int> samples(count);
        for (std::size_t i = 0u; i < count; ++i)
        {
            samples[i] = static_cast<std::int16_t>(wave.samples[2u * i] | (wave.samples[2u * i + 1u] << 8u));
            peak = std::max(peak, std::abs(samples[i]));
            if (std::abs(samples[i]) >= 32767) ++clipped;
        }
        EXPECT_GT(peak, 8000);
        EXPECT_EQ(clipped, 0u);
        EXPECT_LT(std::abs(samples.front()), 200);
        EXPECT_LT(std::abs(samples.back()), 200);
    }
}
