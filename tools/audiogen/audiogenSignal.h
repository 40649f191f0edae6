// A synthesized signal built from text segments, played one after another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Segments, each one command-line word with fields separated by ":" (seconds and hertz as
// decimal numbers, amplitudes from 0 to 1, default 0.5):
//   tone:HZ:SECONDS[:AMP]          sine tone
//   square:HZ:SECONDS[:AMP]        square wave
//   sweep:FROM:TO:SECONDS[:AMP]    sine gliding linearly from one frequency to another
//   pluck:HZ:SECONDS[:AMP]         sine with a few overtones that dies away
//   noise:SECONDS[:AMP]            white noise
//   hiss:SECONDS[:AMP]             white noise that dies away
//   chime:HZ:SECONDS[:AMP]         struck glass: partials off the harmonic series that die away
//   puff:FROM:TO:SECONDS[:AMP]     low-passed noise dying away, its cutoff gliding in hertz
//   whoosh:FROM:TO:SECONDS[:AMP]   band of noise swelling and fading, its centre gliding
//   silence:SECONDS
//   beat:BPM:SECONDS[:VARIANT]     a dance groove: kick, hi-hat, bass line and chords
//   song:BPM:BARS[:VARIANT]        a stereo dance track that loops without a seam (variants 1
//                                  to 3); exactly BARS x 4 beats long and never faded at its edges
// Words joined by "+" sound together: "tone:440:1+tone:660:1" is a two-note chord.
class audiogenSignal final
{
public:
    audiogenSignal(std::uint32_t rate, std::uint32_t channels, std::uint32_t seed);

    // Appends one segment word; false with a message when it cannot be read.
    bool AddSegment(const std::string& word, std::string* error);

    // Balance of a stereo signal, -1 (left only) to 1 (right only).
    void SetPan(float pan) { m_pan = pan; }
    // Length of the fade at the start and end of every segment, so that edges do not click.
    void SetFade(float seconds) { m_fade = seconds; }

    // Interleaved samples, nominally from -1 to 1 (writers clip). A one-channel file gets the
    // middle of a stereo signal; channels past the second get its left side.
    std::vector<float> Interleaved() const;
    // One sample of the same, without making the whole interleaved copy of a long signal.
    float GetSample(std::size_t frame, std::uint32_t channel) const;
    std::uint32_t GetRate() const { return m_rate; }
    std::uint32_t GetChannels() const { return m_channels; }
    std::size_t GetFrames() const { return m_left.size(); }

private:
    // Renders one part into the left side, and into the right one when it is stereo (a mono
    // part leaves right empty).
    bool Render(const std::string& part, std::vector<float>* left, std::vector<float>* right, std::string* error);
    void RenderBeat(float bpm, float seconds, std::uint32_t variant, std::vector<float>* output);
    float NextNoise();

    std::uint32_t m_rate;
    std::uint32_t m_channels;
    std::uint32_t m_noiseState;
    float m_pan;
    float m_fade;
    std::vector<float> m_left;
    std::vector<float> m_right;
};
