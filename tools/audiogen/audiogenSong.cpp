// The dance tracks: a score of drums, bass, chords and lead per bar, voices rendered note by
// note into buses, then side-chain ducking, echo, reverb and the fold of the tail into the start.
//
// Every note is placed at the frame FrameAt gives for its position in beats, which rounds
// n x 60 / bpm x rate once per note; positions are never accumulated, so the last beat of a long
// track is as exact as the first. The buses are rendered a few seconds longer than one pass;
// that tail is what the next pass would hear ringing from this one, so it is added onto the first
// frames before the master stage. Nonlinear steps (the soft clip) come after the fold, so a looped
// track is the same signal as one played forever.
#include "tools/audiogen/audiogenSong.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double PI = std::numbers::pi;
// Longer than the slowest decay (reverb and echo) needs to fall below the 16-bit floor.
constexpr double TAIL_SECONDS = 4.0;

// One 16th note of a bar: where it starts and how many 16ths it lasts (offset: semitones).
struct Step
{
    int start;
    int length;
    int offset;
};

struct Chord
{
    int root;         // pitch class, 0 = C
    int intervals[4]; // semitones above the root
};

// What makes one track sound like itself.
struct Style
{
    Chord chords[4];
    int scale[7];              // pitch classes of the key
    std::vector<Step> bass;    // per bar, offsets above the chord's root
    std::vector<int> stabs;    // 16ths on which the drops strike the chord
    std::vector<Step> leadA;   // the melody's rhythm: first bar of a pair,
    std::vector<Step> leadB;   // second bar,
    std::vector<Step> leadEnd; // and the phrase's last bar
    double leadPulse;          // share of the square wave in the lead (the rest is saw)
    double leadCutoff;         // hertz
    double padCutoff;          // hertz, in the break
    std::uint32_t seed;
};

const Style STYLES[3] = {
    // A minor: Am7 Fmaj7 Cadd9 Gadd9, off-beat bass.
    {{{9, {0, 3, 7, 10}}, {5, {0, 4, 7, 11}}, {0, {0, 4, 7, 14}}, {7, {0, 4, 7, 14}}},
     {9, 11, 0, 2, 4, 5, 7},
     {{2, 2, 0}, {6, 2, 0}, {10, 2, 0}, {14, 1, 12}, {15, 1, 7}},
     {2, 6, 10, 14},
     {{0, 3, 0}, {3, 3, 0}, {6, 2, 0}, {8, 4, 0}, {12, 2, 0}, {14, 2, 0}},
     {{0, 2, 0}, {2, 2, 0}, {4, 4, 0}, {10, 2, 0}, {12, 4, 0}},
     {{0, 3, 0}, {3, 3, 0}, {6, 10, 0}},
     0.6,
     3200.0,
     2200.0,
     0x1F2E3D4Cu},
    // D minor: Dm7 Bbmaj7 Gm7 A7, rolling 16th bass.
    {{{2, {0, 3, 7, 10}}, {10, {0, 4, 7, 11}}, {7, {0, 3, 7, 10}}, {9, {0, 4, 7, 10}}},
     {2, 4, 5, 7, 9, 10, 0},
     {{1, 1, 0}, {2, 1, 12}, {3, 1, 0}, {5, 1, 0}, {6, 1, 12}, {7, 1, 0}, {9, 1, 0}, {10, 1, 12}, {11, 1, 0}, {13, 1, 0}, {14, 1, 12}, {15, 1, 7}},
     {0, 3, 6, 10, 13},
     {{0, 2, 0}, {2, 1, 0}, {3, 3, 0}, {6, 2, 0}, {8, 2, 0}, {10, 2, 0}, {12, 3, 0}},
     {{0, 4, 0}, {4, 2, 0}, {6, 2, 0}, {8, 6, 0}, {14, 2, 0}},
     {{0, 2, 0}, {2, 2, 0}, {4, 2, 0}, {6, 2, 0}, {8, 8, 0}},
     0.3,
     4200.0,
     1800.0,
     0x5A6B7C8Du},
    // E minor: Em7 Cmaj7 Gadd9 Dadd9, syncopated bass.
    {{{4, {0, 3, 7, 10}}, {0, {0, 4, 7, 11}}, {7, {0, 4, 7, 14}}, {2, {0, 4, 7, 14}}},
     {4, 6, 7, 9, 11, 0, 2},
     {{2, 2, 0}, {5, 1, 0}, {7, 1, 12}, {10, 2, 0}, {13, 1, 7}, {14, 2, 0}},
     {2, 7, 10, 15},
     {{2, 2, 0}, {4, 2, 0}, {6, 4, 0}, {10, 2, 0}, {12, 2, 0}, {14, 2, 0}},
     {{0, 6, 0}, {6, 2, 0}, {8, 2, 0}, {10, 6, 0}},
     {{0, 4, 0}, {4, 4, 0}, {8, 8, 0}},
     0.85,
     2800.0,
     2600.0,
     0x9ABCDEF1u},
};

// What plays in a section of 8 bars.
struct Section
{
    bool kick;
    std::uint32_t clapFrom; // first bar of the section with claps (8: none)
    int hats;               // 0 none, 1 off-beat 8ths, 2 16ths, 3 16ths with an open hat on the off-beat
    bool bass;              // the style's bass line; otherwise a soft held sub note
    bool stabs;
    int pad;  // 0 none, 1 opening filter, 2 open, 3 quiet under the stabs
    int lead; // 0 none, 1 soft pluck (second half only in the build), 2 lead, 3 lead in octaves
    bool arp;
    bool rise;  // noise riser and snare roll over the last four bars, into the next section
    bool crash; // on the first beat
};
const Section FORM[6] = {
    {true, 4u, 1, false, false, 1, 0, false, false, false}, // intro
    {true, 0u, 2, true, true, 0, 1, false, true, false},    // build
    {true, 0u, 3, true, true, 3, 2, false, false, true},    // drop
    {true, 0u, 3, true, true, 3, 3, false, false, true},    // drop, lead doubled
    {false, 8u, 0, false, false, 2, 1, true, true, false},  // break
    {true, 0u, 3, true, true, 3, 2, true, false, true},     // last drop
};
constexpr std::uint32_t SECTION_BARS = 8u;

double Frequency(int midi)
{
    return 440.0 * std::pow(2.0, static_cast<double>(midi - 69) / 12.0);
}

int Modulo(int value, int divisor)
{
    return ((value % divisor) + divisor) % divisor;
}

// xorshift32: the same seed gives the same track.
class Noise final
{
public:
    explicit Noise(std::uint32_t seed)
        : m_state(seed ? seed : 1u)
    {
    }
    std::uint32_t NextInt()
    {
        m_state ^= m_state << 13u;
        m_state ^= m_state >> 17u;
        m_state ^= m_state << 5u;
        return m_state;
    }
    float Next() { return static_cast<float>(NextInt()) / 2147483648.0f - 1.0f; }

private:
    std::uint32_t m_state;
};

// A state variable filter (the trapezoidal form), stable while its cutoff moves.
class Filter final
{
public:
    struct Output
    {
        double low, band, high;
    };
    void Set(double cutoff, double resonance, double rate)
    {
        const double g = std::tan(PI * std::clamp(cutoff, 20.0, 0.45 * rate) / rate);
        m_k = 1.0 / resonance;
        m_a1 = 1.0 / (1.0 + g * (g + m_k));
        m_a2 = g * m_a1;
        m_a3 = g * m_a2;
    }
    Output Process(double input)
    {
        const double v3 = input - m_ic2;
        const double v1 = m_a1 * m_ic1 + m_a2 * v3;
        const double v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
        m_ic1 = 2.0 * v1 - m_ic1;
        m_ic2 = 2.0 * v2 - m_ic2;
        return {v2, v1, input - m_k * v1 - v2};
    }

private:
    double m_k = 1.0, m_a1 = 1.0, m_a2 = 0.0, m_a3 = 0.0;
    double m_ic1 = 0.0, m_ic2 = 0.0;
};

// A sawtooth with its jumps smoothed (polyBLEP), so high notes do not alias into noise.
class Saw final
{
public:
    Saw(double frequency, double rate, double phase)
        : m_phase(phase)
        , m_step(frequency / rate)
    {
    }
    void SetFrequency(double frequency, double rate) { m_step = frequency / rate; }
    double Next()
    {
        const double value = 2.0 * m_phase - 1.0 - Blep(m_phase);
        m_phase += m_step;
        if (m_phase >= 1.0) m_phase -= 1.0;
        return value;
    }
    // A square wave from two saws half a cycle apart.
    double NextSquare()
    {
        double other = m_phase + 0.5;
        if (other >= 1.0) other -= 1.0;
        const double value = (2.0 * m_phase - 1.0 - Blep(m_phase)) - (2.0 * other - 1.0 - Blep(other));
        m_phase += m_step;
        if (m_phase >= 1.0) m_phase -= 1.0;
        return value;
    }

private:
    double Blep(double t) const
    {
        if (t < m_step)
        {
            t /= m_step;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - m_step)
        {
            t = (t - 1.0) / m_step;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }
    double m_phase;
    double m_step;
};

// Where a voice plays: into the mix, ducked under the kicks by a depth (the side-chain), and
// partly into the reverb's send.
struct Output
{
    std::vector<float>* left;
    std::vector<float>* right;
    const std::vector<float>* duck;
    float depth;
    std::vector<float>* send;
    float sendLevel;
    void Add(std::size_t frame, double valueLeft, double valueRight) const
    {
        if (frame >= left->size()) return;
        const float gain = 1.0f - depth * (*duck)[frame];
        const float sideLeft = gain * static_cast<float>(valueLeft), sideRight = gain * static_cast<float>(valueRight);
        (*left)[frame] += sideLeft;
        (*right)[frame] += sideRight;
        (*send)[frame] += sendLevel * 0.5f * (sideLeft + sideRight);
    }
};

// Linear rise over the first seconds and fall over the last ones, against clicks; a rise of 0
// leaves the start alone (for sounds that start from 0 by themselves).
double Edges(std::size_t i, std::size_t length, double rate, double rise, double fall)
{
    const double t = static_cast<double>(i) / rate;
    const double left = static_cast<double>(length - i) / rate;
    return std::min({1.0, rise > 0.0 ? t / rise : 1.0, left / fall});
}

// The kick: a sine falling from 170 to 46 hertz, slightly saturated.
void AddKick(const Output& bus, std::size_t start, double rate, double amplitude)
{
    const std::size_t length = static_cast<std::size_t>(0.6 * rate);
    double phase = 0.0;
    for (std::size_t i = 0u; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        // The first frame is at phase 0, so the kick starts from silence without a ramp.
        const double body = std::tanh(1.6 * std::sin(phase)) / std::tanh(1.6);
        phase += 2.0 * PI * (46.0 + 124.0 * std::exp(-t / 0.028)) / rate;
        const double value = amplitude * body * std::exp(-t / 0.13) * Edges(i, length, rate, 0.0, 0.02);
        bus.Add(start + i, value, value);
    }
}

// The clap: three quick noise bursts and a short tail, band-passed.
void AddClap(const Output& bus, std::size_t start, double rate, double amplitude, Noise* noise)
{
    const std::size_t length = static_cast<std::size_t>(0.4 * rate);
    Filter filter;
    filter.Set(1150.0, 1.1, rate);
    for (std::size_t i = 0u; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        double envelope = 0.0;
        for (const double burst : {0.0, 0.009, 0.018})
        {
            if (t >= burst) envelope += std::exp(-(t - burst) / 0.004);
        }
        envelope += 0.9 * std::exp(-t / 0.075);
        const double value = amplitude * filter.Process(envelope * noise->Next()).band * Edges(i, length, rate, 0.0, 0.02);
        bus.Add(start + i, value, value);
    }
}

// A snare for the rolls: noise over a short tone.
void AddSnare(const Output& bus, std::size_t start, double rate, double amplitude, Noise* noise)
{
    const std::size_t length = static_cast<std::size_t>(0.18 * rate);
    Filter filter;
    filter.Set(600.0, 0.7, rate);
    for (std::size_t i = 0u; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double body = 0.8 * noise->Next() * std::exp(-t / 0.05) + 0.6 * std::sin(2.0 * PI * 190.0 * t) * std::exp(-t / 0.035);
        const double value = amplitude * filter.Process(body).high * Edges(i, length, rate, 0.0005, 0.02);
        bus.Add(start + i, value, value);
    }
}

// A hi-hat: high-passed noise; pan from -1 (left) to 1 (right).
void AddHat(const Output& bus, std::size_t start, double rate, double amplitude, double decay, double pan, Noise* noise)
{
    const std::size_t length = static_cast<std::size_t>(std::min(6.0 * decay, 0.5) * rate);
    Filter filter;
    filter.Set(7800.0, 0.8, rate);
    const double left = 1.0 - std::max(0.0, pan), right = 1.0 + std::min(0.0, pan);
    for (std::size_t i = 0u; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double value = amplitude * filter.Process(noise->Next() * std::exp(-t / decay)).high * Edges(i, length, rate, 0.0003, 0.01);
        bus.Add(start + i, left * value, right * value);
    }
}

// The crash at a drop: two unrelated noises, so it is wide.
void AddCrash(const Output& bus, std::size_t start, double rate, double amplitude, Noise* noise)
{
    const std::size_t length = static_cast<std::size_t>(3.0 * rate);
    Filter left, right;
    left.Set(5200.0, 0.7, rate);
    right.Set(5200.0, 0.7, rate);
    for (std::size_t i = 0u; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double envelope = amplitude * std::exp(-t / 0.75) * Edges(i, length, rate, 0.001, 0.1);
        bus.Add(start + i, envelope * left.Process(noise->Next()).high, envelope * right.Process(noise->Next()).high);
    }
}

// Noise swept upwards through a band filter, growing until the frame where it ends.
void AddRiser(const Output& bus, std::size_t start, std::size_t length, double rate, double amplitude, Noise* noise)
{
    Filter left, right;
    for (std::size_t i = 0u; i < length; ++i)
    {
        const double progress = static_cast<double>(i) / static_cast<double>(length);
        if (i % 16u == 0u)
        {
            const double cutoff = 350.0 * std::pow(20.0, progress);
            left.Set(cutoff, 2.0, rate);
            right.Set(cutoff * 1.07, 2.0, rate);
        }
        const double envelope = amplitude * progress * progress * Edges(i, length, rate, 0.01, 0.03);
        bus.Add(start + i, envelope * left.Process(noise->Next()).band, envelope * right.Process(noise->Next()).band);
    }
}

// A bass note: two saws over a sine, with a filter that closes after the attack.
// A soft note (the break's held sub) is the sine alone with a slow rise.
void AddBass(const Output& bus, std::size_t start, std::size_t length, double rate, int midi, double amplitude, bool soft)
{
    const double frequency = Frequency(midi);
    Saw first(frequency, rate, 0.0), second(frequency * 1.006, rate, 0.37);
    Filter filter;
    double phase = 0.0;
    for (std::size_t i = 0u; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        phase += 2.0 * PI * frequency / rate;
        double value = std::sin(phase);
        if (!soft)
        {
            if (i % 8u == 0u) filter.Set(260.0 + 1500.0 * std::exp(-t / 0.05), 1.6, rate);
            value = 0.55 * value + 0.5 * filter.Process(first.Next() + second.Next()).low;
        }
        value *= amplitude * Edges(i, length, rate, soft ? 0.12 : 0.004, soft ? 0.15 : 0.012);
        bus.Add(start + i, value, value);
    }
}

// A chord of detuned saws, one saw of each note to each side, through a low-pass filter.
// attack and release in seconds; the release runs past the length. A moving filter (stabs)
// opens at 4 times the cutoff and closes to it.
void AddChord(const Output& bus, std::size_t start, std::size_t length, double rate, const std::vector<int>& notes, double amplitude, double cutoff, double attack,
              double release, bool moving)
{
    std::vector<Saw> saws;
    for (std::size_t n = 0u; n < notes.size(); ++n)
    {
        const double frequency = Frequency(notes[n]);
        saws.emplace_back(frequency * 0.997, rate, 0.13 * static_cast<double>(n));
        saws.emplace_back(frequency * 1.003, rate, 0.61 + 0.17 * static_cast<double>(n));
    }
    const std::size_t total = length + static_cast<std::size_t>(release * rate);
    Filter left, right;
    left.Set(cutoff, 0.9, rate);
    right.Set(cutoff, 0.9, rate);
    const double scale = amplitude / static_cast<double>(notes.size());
    for (std::size_t i = 0u; i < total; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        if (moving && i % 8u == 0u)
        {
            const double moved = cutoff * (1.0 + 3.0 * std::exp(-t / 0.07));
            left.Set(moved, 0.9, rate);
            right.Set(moved, 0.9, rate);
        }
        double sumLeft = 0.0, sumRight = 0.0;
        for (std::size_t s = 0u; s < saws.size(); s += 2u)
        {
            const double a = saws[s].Next(), b = saws[s + 1u].Next();
            sumLeft += 0.7 * a + 0.3 * b;
            sumRight += 0.3 * a + 0.7 * b;
        }
        double envelope = std::min(1.0, t / attack);
        if (i >= length) envelope *= std::exp(-(t - static_cast<double>(length) / rate) / (release / 5.0)) * Edges(i, total, rate, 0.0, 0.01);
        envelope *= scale;
        bus.Add(start + i, envelope * left.Process(sumLeft).low, envelope * right.Process(sumRight).low);
    }
}

// A lead note: square and saw with a late vibrato; an octave above it when doubled.
void AddLead(std::vector<float>* bus, std::size_t start, std::size_t length, double rate, int midi, double amplitude, const Style& style, bool doubled)
{
    const double frequency = Frequency(midi);
    Saw main(frequency, rate, 0.0), detuned(frequency * 1.004, rate, 0.5), octave(frequency * 2.0, rate, 0.25);
    Filter filter;
    const std::size_t total = length + static_cast<std::size_t>(0.06 * rate);
    for (std::size_t i = 0u; i < total && start + i < bus->size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        if (i % 8u == 0u)
        {
            const double vibrato = 1.0 + 0.004 * std::min(1.0, std::max(0.0, t - 0.18) / 0.2) * std::sin(2.0 * PI * 5.5 * t);
            main.SetFrequency(frequency * vibrato, rate);
            detuned.SetFrequency(frequency * 1.004 * vibrato, rate);
            octave.SetFrequency(frequency * 2.0 * vibrato, rate);
            filter.Set(style.leadCutoff * (1.0 + 1.5 * std::exp(-t / 0.1)), 1.2, rate);
        }
        double value = style.leadPulse * 0.5 * main.NextSquare() + (1.0 - style.leadPulse) * 0.5 * (main.Next() + detuned.Next());
        if (doubled)
            value += 0.45 * octave.Next();
        else
            octave.Next();
        double envelope = Edges(i, total, rate, 0.006, 0.01);
        if (i >= length) envelope *= std::exp(-(t - static_cast<double>(length) / rate) / 0.015);
        (*bus)[start + i] += static_cast<float>(amplitude * envelope * filter.Process(value).low);
    }
}

// A plucked note: a saw whose filter and level die away.
void AddPluck(std::vector<float>* bus, std::size_t start, double rate, int midi, double amplitude)
{
    Saw saw(Frequency(midi), rate, 0.0);
    Filter filter;
    const std::size_t length = static_cast<std::size_t>(0.7 * rate);
    for (std::size_t i = 0u; i < length && start + i < bus->size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        if (i % 8u == 0u) filter.Set(450.0 + 4500.0 * std::exp(-t / 0.09), 1.3, rate);
        (*bus)[start + i] += static_cast<float>(amplitude * std::exp(-t / 0.22) * Edges(i, length, rate, 0.002, 0.02) * filter.Process(saw.Next()).low);
    }
}

// A comb filter with a damped feedback and an all-pass filter: the parts of the reverb.
class Comb final
{
public:
    Comb(std::size_t length, double feedback, double damping)
        : m_buffer(length, 0.0)
        , m_feedback(feedback)
        , m_damping(damping)
    {
    }
    double Process(double input)
    {
        const double output = m_buffer[m_index];
        m_store = output * (1.0 - m_damping) + m_store * m_damping;
        m_buffer[m_index] = input + m_store * m_feedback;
        if (++m_index == m_buffer.size()) m_index = 0u;
        return output;
    }

private:
    std::vector<double> m_buffer;
    std::size_t m_index = 0u;
    double m_feedback, m_damping, m_store = 0.0;
};
class AllPass final
{
public:
    explicit AllPass(std::size_t length)
        : m_buffer(length, 0.0)
    {
    }
    double Process(double input)
    {
        const double delayed = m_buffer[m_index];
        m_buffer[m_index] = input + 0.5 * delayed;
        if (++m_index == m_buffer.size()) m_index = 0u;
        return delayed - input;
    }

private:
    std::vector<double> m_buffer;
    std::size_t m_index = 0u;
};

// A small hall: parallel combs then all-passes per side, the sides a little apart.
void AddReverb(const std::vector<float>& send, std::vector<float>* left, std::vector<float>* right, double rate, double wet)
{
    const double scale = rate / 44100.0;
    for (int side = 0; side < 2; ++side)
    {
        const std::size_t spread = side ? 23u : 0u;
        std::vector<Comb> combs;
        for (const std::size_t length : {1116u, 1188u, 1277u, 1356u, 1422u, 1491u}) combs.emplace_back(static_cast<std::size_t>(static_cast<double>(length + spread) * scale), 0.83, 0.3);
        std::vector<AllPass> passes;
        for (const std::size_t length : {556u, 441u, 341u, 225u}) passes.emplace_back(static_cast<std::size_t>(static_cast<double>(length + spread) * scale));
        std::vector<float>& target = side ? *right : *left;
        for (std::size_t i = 0u; i < send.size(); ++i)
        {
            const double in = 0.03 * static_cast<double>(send[i]);
            double sum = 0.0;
            for (Comb& comb : combs) sum += comb.Process(in);
            for (AllPass& pass : passes) sum = pass.Process(sum);
            target[i] += static_cast<float>(wet * sum);
        }
    }
}

// Moves a pitch by a number of steps of the scale (from the nearest scale note below it).
int ScaleStep(int midi, int steps, const int* scale)
{
    int degree = 0;
    int base = midi;
    for (int down = 0; down < 12; ++down)
    {
        const int candidate = midi - down;
        const int* found = std::find(scale, scale + 7, Modulo(candidate, 12));
        if (found != scale + 7)
        {
            degree = static_cast<int>(found - scale);
            base = candidate;
            break;
        }
    }
    int result = base;
    for (int s = 0; s < std::abs(steps); ++s)
    {
        const int next = steps > 0 ? Modulo(degree + 1, 7) : Modulo(degree - 1, 7);
        int distance = Modulo(steps > 0 ? scale[next] - scale[degree] : scale[degree] - scale[next], 12);
        if (distance == 0) distance = 12;
        result += steps > 0 ? distance : -distance;
        degree = next;
    }
    return result;
}

// The chord tone nearest to a pitch.
int NearestChordTone(int midi, const Chord& chord)
{
    for (int distance = 0; distance < 12; ++distance)
    {
        for (const int candidate : {midi - distance, midi + distance})
        {
            for (const int interval : chord.intervals)
            {
                if (Modulo(candidate - chord.root - interval, 12) == 0) return candidate;
            }
        }
    }
    return midi;
}

// The melody of an 8-bar phrase: pitches for each note of each bar's rhythm. Bars 5 to 7 repeat
// bars 1 to 3 (the progression repeats every 4 bars), and the last bar comes home to the root.
std::vector<std::vector<int>> ComposeMelody(const Style& style)
{
    Noise random(style.seed);
    std::vector<std::vector<int>> bars(8u);
    int pitch = NearestChordTone(76, style.chords[0]);
    for (std::size_t bar = 0u; bar < 8u; ++bar)
    {
        if (bar >= 4u && bar <= 6u)
        {
            bars[bar] = bars[bar - 4u];
            continue;
        }
        const Chord& chord = style.chords[bar % 4u];
        const std::vector<Step>& rhythm = bar == 7u ? style.leadEnd : (bar % 2u == 0u ? style.leadA : style.leadB);
        for (std::size_t n = 0u; n < rhythm.size(); ++n)
        {
            const bool last = bar == 7u && n + 1u == rhythm.size();
            if (last)
            {
                pitch = NearestChordTone(pitch, Chord{chord.root, {0, 0, 0, 0}});
            }
            else if (rhythm[n].start % 4 == 0)
            {
                pitch = NearestChordTone(pitch + static_cast<int>(random.NextInt() % 9u) - 4, chord);
            }
            else
            {
                const int steps[] = {-2, -1, -1, 1, 1, 2};
                pitch = ScaleStep(pitch, steps[random.NextInt() % 6u], style.scale);
            }
            // Keep the line in the lead's range: bounce back from its edges.
            if (pitch > 86) pitch = ScaleStep(pitch, -3, style.scale);
            if (pitch < 67) pitch = ScaleStep(pitch, 3, style.scale);
            bars[bar].push_back(pitch);
        }
    }
    return bars;
}

// A chord's notes voiced between G3 and F#4, lowest first.
std::vector<int> Voicing(const Chord& chord)
{
    std::vector<int> notes;
    for (const int interval : chord.intervals) notes.push_back(55 + Modulo(chord.root + interval - 55, 12));
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The bass note of a chord: its root between G1 and F#2.
int BassRoot(const Chord& chord)
{
    return 31 + Modulo(chord.root - 31, 12);
}
}

audiogenSong::audiogenSong(std::uint32_t rate, double bpm, std::uint32_t bars, std::uint32_t variant)
    : m_rate(rate)
    , m_bpm(bpm)
    , m_bars(bars)
    , m_variant(variant)
{
}

std::size_t audiogenSong::FrameAt(double beats) const
{
    return static_cast<std::size_t>(std::llround(beats * 60.0 / m_bpm * static_cast<double>(m_rate)));
}

void audiogenSong::Render(std::vector<float>* left, std::vector<float>* right) const
{
    const Style& style = STYLES[(m_variant + 2u) % 3u];
    const double rate = static_cast<double>(m_rate);
    const std::size_t frames = GetFrames();
    const std::size_t total = frames + static_cast<std::size_t>(TAIL_SECONDS * rate);
    const auto sixteenth = [&](std::uint32_t bar, double step)
    { return FrameAt(4.0 * static_cast<double>(bar) + step / 4.0); };

    // Side-chain: the bass, the chords and a little of the lead make room for every kick,
    // including the kicks of the next pass that fall into the tail. Few full-length buffers are
    // kept, since touching fresh memory is a good part of the time a track takes.
    std::vector<float> duck(total, 0.0f);
    for (std::uint32_t bar = 0u; bar < m_bars; ++bar)
    {
        if (!FORM[(bar / SECTION_BARS) % 6u].kick) continue;
        for (int beat = 0; beat < 4; ++beat)
        {
            for (const std::size_t kick : {sixteenth(bar, 4.0 * beat), sixteenth(bar, 4.0 * beat) + frames})
            {
                const std::size_t length = kick < total ? std::min(static_cast<std::size_t>(0.45 * rate), total - kick) : 0u;
                for (std::size_t i = 0u; i < length; ++i)
                {
                    const double t = static_cast<double>(i) / rate;
                    duck[kick + i] = std::max(duck[kick + i], static_cast<float>(std::min(1.0, t / 0.004) * std::exp(-t / 0.11)));
                }
            }
        }
    }

    std::vector<float> mixLeft(total, 0.0f), mixRight(total, 0.0f), send(total, 0.0f), lead(total, 0.0f);
    const Output drums{&mixLeft, &mixRight, &duck, 0.0f, &send, 0.0f};
    const Output claps{&mixLeft, &mixRight, &duck, 0.0f, &send, 0.5f};
    const Output bass{&mixLeft, &mixRight, &duck, 0.85f, &send, 0.0f};
    const Output chords{&mixLeft, &mixRight, &duck, 0.6f, &send, 0.5f};
    Noise noise(style.seed ^ 0xA5A5A5A5u);
    const std::vector<std::vector<int>> melody = ComposeMelody(style);

    for (std::uint32_t bar = 0u; bar < m_bars; ++bar)
    {
        const Section& section = FORM[(bar / SECTION_BARS) % 6u];
        const std::uint32_t inSection = bar % SECTION_BARS;
        const Chord& chord = style.chords[bar % 4u];
        const std::vector<int> voicing = Voicing(chord);
        const std::size_t barStart = sixteenth(bar, 0.0);
        const std::size_t barLength = sixteenth(bar + 1u, 0.0) - barStart;

        for (int beat = 0; beat < 4; ++beat)
        {
            const std::size_t at = sixteenth(bar, 4.0 * beat);
            if (section.kick)
            {
                AddKick(drums, at, rate, 0.95);
            }
            if (beat % 2 == 1 && inSection >= section.clapFrom) AddClap(claps, at, rate, 1.1, &noise);
        }
        if (section.crash && inSection == 0u) AddCrash(drums, barStart, rate, 0.16, &noise);

        for (int step = 0; step < 16; ++step)
        {
            const std::size_t at = sixteenth(bar, step);
            const double pan = (step % 2 == 0) ? -0.35 : 0.35;
            if (section.hats == 1 && step % 4 == 2) AddHat(drums, at, rate, 0.3, 0.02, 0.2, &noise);
            if (section.hats >= 2 && !(section.hats == 3 && step % 4 == 2)) AddHat(drums, at, rate, step % 4 == 2 ? 0.3 : 0.14, 0.014, pan, &noise);
            if (section.hats == 3 && step % 4 == 2) AddHat(drums, at, rate, 0.2, 0.09, 0.15, &noise);
        }

        if (section.bass)
        {
            for (const Step& note : style.bass)
            {
                const std::size_t at = sixteenth(bar, note.start);
                const std::size_t length = static_cast<std::size_t>(0.85 * static_cast<double>(sixteenth(bar, note.start + note.length) - at));
                AddBass(bass, at, length, rate, BassRoot(chord) + note.offset, 0.42, false);
            }
        }
        else
        {
            AddBass(bass, barStart, barLength, rate, BassRoot(chord), 0.3, true);
        }

        if (section.pad == 1) AddChord(chords, barStart, barLength, rate, voicing, 0.32, 500.0 + 350.0 * inSection, 0.15, 0.5, false);
        if (section.pad == 2) AddChord(chords, barStart, barLength, rate, voicing, 0.32, style.padCutoff, 0.15, 0.6, false);
        if (section.pad == 3) AddChord(chords, barStart, barLength, rate, voicing, 0.12, 900.0, 0.15, 0.4, false);
        if (section.stabs)
        {
            for (const int step : style.stabs)
            {
                const std::size_t at = sixteenth(bar, step);
                AddChord(chords, at, sixteenth(bar, step + 1.5) - at, rate, voicing, 0.3, 700.0, 0.003, 0.12, true);
            }
        }

        // The soft lead comes in halfway through the build, and plays the whole break.
        const bool leadPlays = section.lead == 1 ? (!section.kick || inSection >= 4u) : section.lead > 1;
        if (leadPlays)
        {
            const std::vector<Step>& rhythm = inSection == 7u ? style.leadEnd : (inSection % 2u == 0u ? style.leadA : style.leadB);
            const std::vector<int>& pitches = melody[inSection];
            for (std::size_t n = 0u; n < rhythm.size(); ++n)
            {
                const std::size_t at = sixteenth(bar, rhythm[n].start);
                const std::size_t length = sixteenth(bar, rhythm[n].start + rhythm[n].length) - at;
                if (section.lead == 1)
                    AddPluck(&lead, at, rate, pitches[n], 0.2);
                else
                    AddLead(&lead, at, static_cast<std::size_t>(0.9 * static_cast<double>(length)), rate, pitches[n], 0.16, style, section.lead == 3);
            }
        }
        if (section.arp)
        {
            // Up and down the chord two octaves above its voicing, a note per 16th.
            static const int ORDER[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1};
            for (int step = 0; step < 16; ++step)
            {
                const int index = ORDER[step];
                const int midi = index < 4 ? voicing[static_cast<std::size_t>(index)] + 12 : voicing[0] + 24;
                AddPluck(&lead, sixteenth(bar, step), rate, midi, section.kick ? 0.07 : 0.1);
            }
        }

        if (section.rise && inSection == 4u) AddRiser(drums, barStart, sixteenth(bar + 4u, 0.0) - barStart, rate, 0.22, &noise);
        if (section.rise && inSection >= 6u)
        {
            const int every = inSection == 6u ? 2 : 1;
            for (int step = 0; step < 16; step += every)
            {
                const double growth = (static_cast<double>(inSection - 6u) * 16.0 + step) / 32.0;
                AddSnare(drums, sixteenth(bar, step), rate, 0.12 + 0.3 * growth, &noise);
            }
        }
    }

    // Echo on the lead: dotted eighths bouncing between the sides, darker each time.
    const std::size_t delay = FrameAt(0.75);
    std::vector<float> echoLeft(delay, 0.0f), echoRight(delay, 0.0f);
    double darkLeft = 0.0, darkRight = 0.0;
    for (std::size_t i = 0u; i < total; ++i)
    {
        const float dry = lead[i] * (1.0f - 0.25f * duck[i]);
        const std::size_t slot = i % delay;
        const double fromLeft = echoLeft[slot], fromRight = echoRight[slot];
        darkLeft += 0.35 * (fromRight - darkLeft);
        darkRight += 0.35 * (fromLeft - darkRight);
        echoLeft[slot] = static_cast<float>(dry + 0.45 * darkLeft);
        echoRight[slot] = static_cast<float>(0.45 * darkRight);
        mixLeft[i] += static_cast<float>(dry + 0.35 * fromLeft);
        mixRight[i] += static_cast<float>(dry + 0.35 * fromRight);
        send[i] += 0.4f * dry;
    }
    lead = std::vector<float>();
    duck = std::vector<float>();
    AddReverb(send, &mixLeft, &mixRight, rate, 0.5);
    send = std::vector<float>();

    // The tail belongs to the start of the next pass.
    for (std::size_t i = frames; i < total; ++i)
    {
        mixLeft[i - frames] += mixLeft[i];
        mixRight[i - frames] += mixRight[i];
    }
    mixLeft.resize(frames);
    mixRight.resize(frames);
    for (std::vector<float>* side : {&mixLeft, &mixRight})
    {
        for (float& sample : *side) sample = static_cast<float>(0.92 * std::tanh(0.8 * static_cast<double>(sample)));
    }
    *left = std::move(mixLeft);
    *right = std::move(mixRight);
}
