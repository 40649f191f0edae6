// Synthesis of the signal segments.
#include "tools/audiogen/audiogenSignal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <sstream>

#include "tools/audiogen/audiogenSong.h"

namespace
{
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

bool ParseNumber(const std::string& text, float* value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(*value);
}

// Adds a decaying sine sweep (the kick drum's body) into the output at a frame.
void AddKick(std::vector<float>* output, std::size_t start, float rate, float amplitude)
{
    const std::size_t length = static_cast<std::size_t>(0.16f * rate);
    float phase = 0.0f;
    for (std::size_t i = 0u; i < length && start + i < output->size(); ++i)
    {
        const float t = static_cast<float>(i) / rate;
        const float frequency = 45.0f + 105.0f * std::exp(-t / 0.03f);
        phase += TWO_PI * frequency / rate;
        (*output)[start + i] += amplitude * std::exp(-t / 0.07f) * std::sin(phase);
    }
}

// Adds a decaying tone with two overtones (bass notes, chimes).
void AddNote(std::vector<float>* output, std::size_t start, std::size_t length, float rate, float frequency, float amplitude, float decay)
{
    for (std::size_t i = 0u; i < length && start + i < output->size(); ++i)
    {
        const float t = static_cast<float>(i) / rate;
        const float phase = TWO_PI * frequency * t;
        const float body = (std::sin(phase) + 0.5f * std::sin(2.0f * phase) + 0.25f * std::sin(3.0f * phase)) / 1.75f;
        // A short rise keeps the note's start from clicking.
        const float rise = std::min(1.0f, t / 0.004f);
        (*output)[start + i] += amplitude * rise * std::exp(-t / decay) * body;
    }
}
}

audiogenSignal::audiogenSignal(std::uint32_t rate, std::uint32_t channels, std::uint32_t seed)
    : m_rate(rate)
    , m_channels(channels)
    , m_noiseState(seed ? seed : 1u)
    , m_pan(0.0f)
    , m_fade(0.004f)
{
}

bool audiogenSignal::AddSegment(const std::string& word, std::string* error)
{
    std::vector<float> mixedLeft, mixedRight;
    for (const std::string& part : Split(word, '+'))
    {
        std::vector<float> left, right;
        if (!Render(part, &left, &right, error)) return false;
        if (right.empty()) right = left;

        // Fade both edges of each layer; a fade longer than half the layer meets in the middle.
        // A song loops, so its edges must stay as they are.
        const bool song = part.compare(0u, 5u, "song:") == 0;
        const std::size_t fade = song ? 0u : std::min(static_cast<std::size_t>(m_fade * static_cast<float>(m_rate)), left.size() / 2u);
        for (std::size_t i = 0u; i < fade; ++i)
        {
            const float gain = static_cast<float>(i) / static_cast<float>(fade);
            for (std::vector<float>* side : {&left, &right})
            {
                (*side)[i] *= gain;
                (*side)[side->size() - 1u - i] *= gain;
            }
        }

        if (song && mixedLeft.empty())
        {
            // Moved rather than added: a long track is not copied needlessly. (Other layers are
            // added onto silence, which also turns the fade's -0 into 0 as the fixtures have it.)
            mixedLeft = std::move(left);
            mixedRight = std::move(right);
            continue;
        }
        if (left.size() > mixedLeft.size())
        {
            mixedLeft.resize(left.size(), 0.0f);
            mixedRight.resize(left.size(), 0.0f);
        }
        for (std::size_t i = 0u; i < left.size(); ++i)
        {
            mixedLeft[i] += left[i];
            mixedRight[i] += right[i];
        }
    }
    if (m_left.empty())
    {
        m_left = std::move(mixedLeft);
        m_right = std::move(mixedRight);
        return true;
    }
    m_left.insert(m_left.end(), mixedLeft.begin(), mixedLeft.end());
    m_right.insert(m_right.end(), mixedRight.begin(), mixedRight.end());
    return true;
}

bool audiogenSignal::Render(const std::string& part, std::vector<float>* output, std::vector<float>* right, std::string* error)
{
    const std::vector<std::string> fields = Split(part, ':');
    const std::string& kind = fields.empty() ? part : fields[0];

    struct Shape
    {
        const char* kind;
        std::size_t numbers; // required numbers after the kind; one more may follow
    };
    static const Shape shapes[] = {{"tone", 2u}, {"square", 2u}, {"sweep", 3u}, {"pluck", 2u}, {"noise", 1u}, {"hiss", 1u}, {"silence", 1u}, {"beat", 2u}, {"song", 2u}, {"chime", 2u}, {"puff", 3u}, {"whoosh", 3u}};
    const Shape* shape = nullptr;
    for (const Shape& candidate : shapes)
    {
        if (kind == candidate.kind) shape = &candidate;
    }
    if (!shape)
    {
        *error = "unknown segment kind in \"" + part + "\"";
        return false;
    }
    const std::size_t optional = (kind == "silence") ? 0u : 1u;
    if (fields.size() < 1u + shape->numbers || fields.size() > 1u + shape->numbers + optional)
    {
        *error = "wrong number of fields in \"" + part + "\"";
        return false;
    }

    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    values[shape->numbers] = 0.5f;
    for (std::size_t i = 1u; i < fields.size(); ++i)
    {
        if (!ParseNumber(fields[i], &values[i - 1u]) || values[i - 1u] < 0.0f)
        {
            *error = "\"" + fields[i] + "\" in \"" + part + "\" is not a number of 0 or more";
            return false;
        }
    }

    const float rate = static_cast<float>(m_rate);
    const float seconds = values[shape->numbers - 1u];
    const float amplitude = values[shape->numbers];
    if (kind == "song")
    {
        // The second number counts bars here, not seconds.
        const double bars = static_cast<double>(values[1]);
        if (values[0] < 30.0f || values[0] > 300.0f || bars < 1.0 || bars != std::floor(bars) || bars * 4.0 * 60.0 / static_cast<double>(values[0]) > 3600.0)
        {
            *error = "a song needs 30 to 300 beats per minute and a whole number of bars, at most an hour of them";
            return false;
        }
        const std::uint32_t variant = fields.size() > 3u ? static_cast<std::uint32_t>(values[2]) : 1u;
        if (variant < 1u || variant > 3u || (fields.size() > 3u && static_cast<float>(variant) != values[2]))
        {
            *error = "a song's variant is 1, 2 or 3";
            return false;
        }
        audiogenSong(m_rate, static_cast<double>(values[0]), static_cast<std::uint32_t>(bars), variant).Render(output, right);
        return true;
    }

    if (seconds > 3600.0f)
    {
        *error = "segment \"" + part + "\" is longer than an hour";
        return false;
    }
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    output->assign(frames, 0.0f);

    if (kind == "beat")
    {
        if (values[0] < 1.0f)
        {
            *error = "a beat needs at least 1 beat per minute";
            return false;
        }
        RenderBeat(values[0], seconds, fields.size() > 3u ? static_cast<std::uint32_t>(values[2]) : 1u, output);
        return true;
    }

    float phase = 0.0f;
    // State of the noise filter of puff and whoosh (a state variable filter).
    float band = 0.0f, low = 0.0f;
    for (std::size_t i = 0u; i < frames; ++i)
    {
        const float t = static_cast<float>(i) / rate;
        const float decay = std::exp(-5.0f * t / std::max(seconds, 1e-6f));
        float sample = 0.0f;
        if (kind == "chime")
        {
            // A struck glass: partials off the harmonic series, the higher ones dying sooner.
            static const float RATIOS[4] = {1.0f, 2.32f, 4.25f, 6.63f};
            static const float LEVELS[4] = {1.0f, 0.5f, 0.28f, 0.15f};
            static const float LIVES[4] = {1.0f, 0.6f, 0.35f, 0.2f};
            for (int p = 0; p < 4; ++p) sample += LEVELS[p] * std::exp(-5.0f * t / (seconds * LIVES[p])) * std::sin(TWO_PI * values[0] * RATIOS[p] * t);
            sample /= 1.93f;
        }
        else if (kind == "puff" || kind == "whoosh")
        {
            // Noise through a filter whose frequency glides from the first value to the second:
            // a puff is its low part dying away, a whoosh its band swelling and fading.
            const float frequency = values[0] * std::pow(std::max(values[1], 1.0f) / std::max(values[0], 1.0f), t / std::max(seconds, 1e-6f));
            const float f = 2.0f * std::sin(std::numbers::pi_v<float> * std::min(frequency, 0.16f * rate) / rate);
            const float q = kind == "puff" ? 1.2f : 0.6f;
            low += f * band;
            const float high = NextNoise() - low - q * band;
            band += f * high;
            const float swell = std::sin(std::numbers::pi_v<float> * t / std::max(seconds, 1e-6f));
            // The noise let through grows with the square root of the filter's frequency; the
            // division keeps the level the same wherever the glide is.
            sample = (kind == "puff" ? 1.05f * decay * low : 0.55f * swell * swell * band) / std::sqrt(f);
        }
        if (kind == "tone" || kind == "square" || kind == "pluck")
        {
            phase = TWO_PI * values[0] * t;
            if (kind == "tone")
                sample = std::sin(phase);
            else if (kind == "square")
                sample = std::sin(phase) >= 0.0f ? 1.0f : -1.0f;
            else
                sample = decay * (std::sin(phase) + 0.5f * std::sin(2.0f * phase) + 0.25f * std::sin(3.0f * phase)) / 1.75f;
        }
        else if (kind == "sweep")
        {
            phase += TWO_PI * (values[0] + (values[1] - values[0]) * t / seconds) / rate;
            sample = std::sin(phase);
        }
        else if (kind == "noise")
        {
            sample = NextNoise();
        }
        else if (kind == "hiss")
        {
            sample = decay * NextNoise();
        }
        (*output)[i] = amplitude * sample;
    }
    return true;
}

void audiogenSignal::RenderBeat(float bpm, float seconds, std::uint32_t variant, std::vector<float>* output)
{
    // Four bars of chord roots per variant (hertz of the bass notes).
    static const float progressions[][4] = {
        {110.00f, 87.31f, 130.81f, 98.00f}, // A minor: A F C G
        {73.42f, 58.27f, 87.31f, 65.41f},   // D minor: D Bb F C
        {82.41f, 65.41f, 98.00f, 73.42f},   // E minor: E C G D
    };
    const float* roots = progressions[(variant + 2u) % 3u];

    const float rate = static_cast<float>(m_rate);
    const float beatLength = 60.0f / bpm;
    const std::size_t beats = static_cast<std::size_t>(seconds / beatLength) + 1u;
    for (std::size_t beat = 0u; beat < beats; ++beat)
    {
        const std::size_t start = static_cast<std::size_t>(static_cast<float>(beat) * beatLength * rate);
        const std::size_t half = static_cast<std::size_t>((static_cast<float>(beat) + 0.5f) * beatLength * rate);
        const float root = roots[(beat / 4u) % 4u];

        AddKick(output, start, rate, 0.55f);

        // Snare on the second and fourth beat of each bar: a noise burst over a low tone.
        if (beat % 2u == 1u)
        {
            for (std::size_t i = 0u; i < static_cast<std::size_t>(0.12f * rate) && start + i < output->size(); ++i)
            {
                const float t = static_cast<float>(i) / rate;
                (*output)[start + i] += std::exp(-t / 0.04f) * (0.22f * NextNoise() + 0.12f * std::sin(TWO_PI * 190.0f * t));
            }
        }

        // Off-beat hi-hat: differentiated noise keeps only its high part; some get an accent.
        const float accent = (NextNoise() > 0.6f) ? 1.6f : 1.0f;
        float previous = 0.0f;
        for (std::size_t i = 0u; i < static_cast<std::size_t>(0.05f * rate) && half + i < output->size(); ++i)
        {
            const float noise = NextNoise();
            const float t = static_cast<float>(i) / rate;
            (*output)[half + i] += accent * 0.08f * std::exp(-t / 0.012f) * (noise - previous);
            previous = noise;
        }

        // Bass: the bar's root on the beat and its octave on the off-beat.
        const std::size_t note = static_cast<std::size_t>(0.45f * beatLength * rate);
        AddNote(output, start, note, rate, root, 0.28f, 0.12f);
        AddNote(output, half, note, rate, 2.0f * root, 0.16f, 0.08f);

        // A soft minor chord two octaves up, struck once per bar.
        if (beat % 4u == 0u)
        {
            const std::size_t bar = static_cast<std::size_t>(4.0f * beatLength * rate);
            for (const float interval : {4.0f, 4.8f, 6.0f}) AddNote(output, start, bar, rate, root * interval, 0.07f, 1.2f);
        }
    }
}

float audiogenSignal::NextNoise()
{
    // xorshift32: the same seed always gives the same file.
    m_noiseState ^= m_noiseState << 13u;
    m_noiseState ^= m_noiseState >> 17u;
    m_noiseState ^= m_noiseState << 5u;
    return static_cast<float>(m_noiseState) / 2147483648.0f - 1.0f;
}

float audiogenSignal::GetSample(std::size_t frame, std::uint32_t channel) const
{
    // The balance applies to the first two channels; further channels carry the left side.
    const float left = (m_channels > 1u && m_pan > 0.0f) ? 1.0f - m_pan : 1.0f;
    const float right = m_pan < 0.0f ? 1.0f + m_pan : 1.0f;
    // Exactly the signal when both sides are the same.
    if (m_channels == 1u) return 0.5f * (m_left[frame] + m_right[frame]) * left;
    return channel == 1u ? m_right[frame] * right : m_left[frame] * (channel == 0u ? left : 1.0f);
}

std::vector<float> audiogenSignal::Interleaved() const
{
    std::vector<float> samples(m_left.size() * m_channels, 0.0f);
    for (std::size_t i = 0u; i < m_left.size(); ++i)
    {
        for (std::uint32_t c = 0u; c < m_channels; ++c) samples[i * m_channels + c] = GetSample(i, c);
    }
    return samples;
}
