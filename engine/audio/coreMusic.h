// One music track: an Ogg Vorbis file read from where it lies (disk or archive) and decoded piece
// by piece into two OpenAL buffers that take turns on one source.
#pragma once

#include <atomic>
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

// A track may be used from several threads: the player streams its tracks on its own music
// thread and changes them on the main thread, while the game's start-up task may start one from
// the resource thread. Two locks keep the main thread's per-frame calls (pitch, gain, the check
// for the end) from waiting while another thread decodes: the stream lock is held for everything
// that decodes or changes the queue (play, stop, refills, laps), the state lock only briefly.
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
    // Decodes the first two pieces on the calling thread.
    coreStatus Play();
    // Stops and rewinds; Pause stops where it is.
    void Stop();
    void Pause();
    // Once per frame: starts a track that waits for a source and ends a track whose stream has
    // played out; true in the call in which it ended. Unless another thread streams the track
    // (SetStreamed), it also refills at most one finished buffer, as Stream does.
    bool Update();
    // Refills every buffer the source has finished and keeps it playing. Any thread. Gives the
    // seconds until the source will have played the piece it plays now (the next refill is due
    // then), or a negative value when the track does not stream.
    double Stream();
    // Whether another thread calls Stream for this track (then Update decodes nothing).
    void SetStreamed(bool streamed) { m_streamed.store(streamed); }

    // Sent only while the track has a source and the pitch differs from the stored one.
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    // Sets the source's gain while the track has a source (player crossfades, the game's volume).
    void SetGain(float gain);
    // Laps this track's next samples with the pending samples of the other track's stream.
    void CrossLap(coreMusic* from);

    // Decodes the next piece of the stream into the buffer; false when nothing was decoded.
    // Used by Play and the refills (and benchmarks).
    bool StreamBuffer(unsigned buffer);

    std::string GetComment(const char* name);
    bool IsValid() const { return m_stream.IsOpen(); }
    unsigned GetSource();
    bool IsPlaying();
    float GetPitch();
    bool GetLoop();
    // Fixed once the track is open.
    double GetTotalTime() const { return m_stream.GetTotalTime(); }
    int GetChannels() const { return m_stream.GetChannels(); }
    long GetSampleRate() const { return m_stream.GetRate(); }
    // The track's two buffers; 0 for an invalid track.
    unsigned GetBuffer(int index) const { return (index == 0 || index == 1) ? m_buffers[index] : 0u; }

private:
    // Called with m_streamLock held (they take m_lock where they change the state).
    coreStatus PlayLocked();
    void Release(bool rewind);
    bool UpdateLocked(std::uint32_t refills);
    void Refill(std::uint32_t refills);
    bool Finish();
    double TimeToNextRefill();
    bool Decode(unsigned buffer, std::uint32_t size);
    // Takes m_lock.
    std::uint32_t RefillSize();

    unsigned m_buffers[2];
    std::string m_path;
    // A memory file's own bytes; a file on disk or in an archive is read from there instead.
    std::unique_ptr<std::uint8_t[]> m_data;
    coreOggStream m_stream; // Guarded by m_streamLock.
    // Buffers taken off the queue and not refilled yet (the end of the stream, a source that ran
    // dry). Guarded by m_streamLock.
    unsigned m_spare[2];
    std::uint32_t m_spareCount;

    // Written with both locks held, so read with either.
    unsigned m_source;
    bool m_playing;
    // The stream has ended and the last queued piece is still playing out; with m_cut the track
    // ends at once (a pitch of 0 or less decodes nothing).
    bool m_draining;
    bool m_cut;

    float m_pitch; // Guarded by m_lock.
    bool m_loop;   // Guarded by m_lock.
    std::atomic<bool> m_streamed;

    std::mutex m_streamLock;
    std::mutex m_lock;
};
