// A dance track that loops without a seam: drums, bass, chords and a lead in sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The track runs through a form of 8-bar sections (intro, build, two drops, break, last drop)
// over a four-chord progression, one chord per bar. Every beat starts on the sample nearest to
// n x 60 / bpm seconds, so the tempo is exact however long the track is. Whatever rings past
// the last bar (decays, echoes, reverb) is mixed back into the first bars, so playing the track
// over and over sounds like one piece. Variants 1 to 3 differ in key, progression, bass line,
// melody and sound.
class audiogenSong final
{
public:
    audiogenSong(std::uint32_t rate, double bpm, std::uint32_t bars, std::uint32_t variant);

    // Frames of one pass: bars x 4 beats, rounded to the nearest sample.
    std::size_t GetFrames() const { return FrameAt(4.0 * static_cast<double>(m_bars)); }
    // Both channels, GetFrames() samples each, nominally from -1 to 1.
    void Render(std::vector<float>* left, std::vector<float>* right) const;

private:
    // The sample at which a point in time, counted in beats from the start, begins.
    std::size_t FrameAt(double beats) const;

    std::uint32_t m_rate;
    double m_bpm;
    std::uint32_t m_bars;
    std::uint32_t m_variant;
};
