// One music track: an Ogg Vorbis file held whole in memory and decoded piece by piece into two
// OpenAL buffers that take turns on one source.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/coreOggStream.h"
#include "engine/foundation/coreStatus.h"

class coreFile;

// Bytes decoded into one buffer per refill at pitch 1.0 (about 93 ms of 44.1 kHz stereo); the
// pitch scales it, up to the cap.
constexpr std::uint32_t CORE_MUSIC_CHUNK = 16384u;
constexpr std::uint32_t CORE_MUSIC_CHUNK_MAX = 65536u;

// Every operation takes the track's own lock: the player streams its tracks on the main thread,
// while the game's start-up task may start one from the resource thread.
class coreMusic final
{
public:
    // An empty, invalid track (the player's stand-by track).
    coreMusic();
    // Opens a track from the file's data, which it copies or takes over; a file that is not Ogg
    // Vorbis leaves an invalid track, with a warning.
    explicit coreMusic(coreFile* file);
    // The same with the resource manager's file for the path.
    explicit coreMusic(const char* path);
    ~coreMusic();

    coreMusic(const coreMusic&) = delete;
    coreMusic& operator=(const coreMusic&) = delete;

    // CORE_PENDING when every source is busy: the track waits and a later Update starts it.
    coreStatus Play();
    // Stops and rewinds; Pause stops where it is.
    void Stop();
    void Pause();
    // Once per frame: refills at most one buffer. True in the call in which the track ended.
    bool Update();

    // Sent only while the track has a source and the pitch differs from the stored one.
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    // Sets the source's gain while the track has a source (player crossfades, the game's volume).
    void SetGain(float gain);
    // Laps this track's next samples with the pending samples of the other track's stream.
    void CrossLap(coreMusic* from);

    // Decodes the next piece of the stream into the buffer; false when nothing was decoded.
    // Used by Play and Update (and benchmarks).
    bool StreamBuffer(unsigned buffer);

    std::string GetComment(const char* name);
    bool IsValid();
    unsigned GetSource();
    bool IsPlaying();
    float GetPitch();
    bool GetLoop();
    double GetTotalTime();
    int GetChannels();
    long GetSampleRate();
    // The track's two buffers; 0 for an invalid track.
    unsigned GetBuffer(int index);

private:
    // Called with m_lock held.
    coreStatus PlayLocked();
    void Release(bool rewind);
    bool Finish();
    std::uint32_t RefillSize() const;

    unsigned m_buffers[2];
    unsigned m_source;
    std::unique_ptr<coreFile> m_file; // the track's own copy of the Ogg data
    coreOggStream m_stream;
    float m_pitch;
    bool m_loop;
    bool m_playing;
    // The stream has ended and the last queued buffer is still playing out.
    bool m_draining;
    std::recursive_mutex m_lock;
};
