// The music player: a list of tracks with a play order, a repeat mode and a crossfade, streamed
// once per frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/coreMusic.h"
#include "engine/foundation/coreStatus.h"
#include "engine/foundation/coreTimer.h"

class coreFile;
struct SDL_Thread;

// The music thread refills a playing track right after its source has played a piece, so that
// the whole other piece (93 ms) is left for the wait for the processor. It sleeps at most this
// long, so that a track started meanwhile (two pieces, 186 ms) has most of its second piece left.
constexpr std::chrono::milliseconds CORE_MUSIC_STREAM_PERIOD(100);

enum coreMusicRepeat : int
{
    CORE_MUSIC_REPEAT_NONE = 0,      // stop when the current track ends
    CORE_MUSIC_REPEAT_SINGLE = 1,    // replay the current track
    CORE_MUSIC_REPEAT_LIST_ONCE = 2, // go on with the next track, stop after the last
    CORE_MUSIC_REPEAT_LIST = 3       // go on with the next track, after the last the first
};

// The player's state is guarded by its lock; every operation takes it (and the tracks their own,
// always after it), so another thread may fetch the current track and start it while the main
// thread updates the player. Tracks are deleted only on the main thread; a track pointer handed
// out stays valid until the track is deleted (DeleteMusic, ClearMusic, the destructor).
// The player's own music thread ("music_thread") decodes and refills its playing tracks, so
// that the main thread's frames only start, change and end them.
class coreMusicPlayer final
{
public:
    coreMusicPlayer();
    ~coreMusicPlayer();

    coreMusicPlayer(const coreMusicPlayer&) = delete;
    coreMusicPlayer& operator=(const coreMusicPlayer&) = delete;

    // CORE_BAD_ARGUMENT (and nothing added) when the file is not an Ogg Vorbis stream.
    coreStatus AddMusicFile(coreFile* file);
    coreStatus AddMusicFile(const char* path);
    // CORE_OK when at least one track was added.
    coreStatus AddMusicFolder(const char* folder, const char* filter);
    coreStatus AddMusicArchive(const char* path, const char* filter);
    // By index in the order of addition.
    coreStatus DeleteMusic(std::uint32_t index);
    void ClearMusic();

    // By position in the play order; the current track playing goes over to the new one.
    void Select(std::uint32_t position);
    void Shuffle();
    void Order();
    // 1 when the call wrapped around the play order, else 0.
    int Next();
    int Previous();
    // Once per frame; true when the current track came to its end in this call.
    bool Update();
    // Refills the buffers of every playing track, on the calling thread, as the music thread
    // does. Any thread. The seconds until the next refill is due (negative: no track streams).
    double Stream();

    void SetRepeat(coreMusicRepeat repeat);
    // A crossfade takes 1 / speed seconds; 0 (the default) changes tracks by lapping.
    void SetFadeSpeed(float speed);

    // Never none: the stand-by track when there is no track. Borrowed (see above).
    coreMusic* GetCurrentMusic();
    // The track fading out, or none.
    coreMusic* GetPreviousMusic();
    coreMusicRepeat GetRepeat();
    std::uint32_t GetPosition();
    std::size_t GetNumMusic();
    // In the order of addition, and in play order; none when out of range.
    coreMusic* GetMusic(std::uint32_t index);
    coreMusic* GetOrderedMusic(std::uint32_t position);
    coreTimer GetFadeTimer();

private:
    // Called with m_lock held.
    void EndCrossfade();
    // Runs on the music thread.
    static int StreamEntry(void* data);
    void StreamLoop();

    std::vector<std::unique_ptr<coreMusic>> m_tracks;
    std::vector<coreMusic*> m_order;
    coreMusic m_standby;
    coreMusicRepeat m_repeat;
    coreMusic* m_current;
    std::uint32_t m_position;
    coreTimer m_fadeTimer;
    coreMusic* m_previous;
    std::recursive_mutex m_lock;

    // The tracks are changed with m_lock and m_tracksLock held, so the music thread reads them
    // with m_tracksLock alone and never waits for the main thread's frame, nor the frame for it.
    std::mutex m_tracksLock;
    SDL_Thread* m_thread;
    bool m_stopping; // Guarded by m_wakeLock.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
};
