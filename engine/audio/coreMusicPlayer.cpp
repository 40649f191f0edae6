// The music player: adding and removing tracks, the play order, the per-frame update with its
// repeat modes, and track changes by lapping or crossfading.
//
// A crossfade keeps the old track (the previous one) streaming while the timer runs, its gain
// falling as the new track's rises. Whatever removes a track first makes sure that neither the
// current nor the previous pointer still names it, so a deleted track is never touched again;
// a crossfade loses its meaning once either of its tracks is gone and ends at once.
//
// The music thread refills each playing track as soon as its source has played a piece, at the
// sound's pace and not the frame's, so neither a slow frame nor decoding holds up the other. It walks the tracks
// under their own lock, which only adding and deleting tracks take besides; each track keeps its
// stream consistent under its own locks. Without the thread (it could not start), each track
// refills in its per-frame update as before.
#include "engine/audio/coreMusicPlayer.h"

#include <algorithm>
#include <string>

#include <SDL2/SDL_thread.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreShuffle.h"
#include "engine/foundation/coreUtility.h"

coreMusicPlayer::coreMusicPlayer()
    : m_repeat(CORE_MUSIC_REPEAT_LIST)
    , m_current(&m_standby)
    , m_position(0u)
    , m_fadeTimer(1.0f, 0.0f, 1u)
    , m_previous(nullptr)
    , m_thread(nullptr)
    , m_stopping(false)
{
    m_fadeTimer.SetTimeChannel(-1);

    m_thread = SDL_CreateThread(StreamEntry, "music_thread", this);
    if (!m_thread) Core::Log->Warning("Could not start thread (music_thread) (SDL: %s)", SDL_GetError());
}

coreMusicPlayer::~coreMusicPlayer()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread) SDL_WaitThread(m_thread, nullptr);
}

int coreMusicPlayer::StreamEntry(void* data)
{
    static_cast<coreMusicPlayer*>(data)->StreamLoop();
    return 0;
}

void coreMusicPlayer::StreamLoop()
{
    // A little after the piece has played, so that the refill finds it done; never in a tight
    // loop while a source lags behind.
    constexpr std::chrono::milliseconds LATE(2), SHORTEST(5);

    std::unique_lock<std::mutex> lock(m_wakeLock);
    while (!m_stopping)
    {
        lock.unlock();
        const double due = Stream();
        lock.lock();

        std::chrono::milliseconds wait = CORE_MUSIC_STREAM_PERIOD;
        if (due >= 0.0 && due < 1.0) wait = std::clamp(std::chrono::milliseconds(static_cast<long>(due * 1000.0)) + LATE, SHORTEST, CORE_MUSIC_STREAM_PERIOD);
        m_wake.wait_for(lock, wait, [this]()
                        { return m_stopping; });
    }
}

double coreMusicPlayer::Stream()
{
    std::lock_guard<std::mutex> lock(m_tracksLock);
    double due = -1.0;
    for (const auto& track : m_tracks)
    {
        const double next = track->Stream();
        if (next >= 0.0 && (due < 0.0 || next < due)) due = next;
    }
    return due;
}

coreStatus coreMusicPlayer::AddMusicFile(coreFile* file)
{
    auto track = std::make_unique<coreMusic>(file);
    if (!track->IsValid()) return CORE_BAD_ARGUMENT;

    track->SetStreamed(m_thread != nullptr);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_order.push_back(track.get());
    if (m_current == &m_standby) m_current = track.get();
    std::lock_guard<std::mutex> tracks(m_tracksLock);
    m_tracks.push_back(std::move(track));
    return CORE_OK;
}

coreStatus coreMusicPlayer::AddMusicFile(const char* path)
{
    return AddMusicFile(Core::ResourceManager->RetrieveFile(path));
}

coreStatus coreMusicPlayer::AddMusicFolder(const char* folder, const char* filter)
{
    std::vector<std::string> paths;
    if (coreUtility::ListFolder(folder, filter, &paths) != CORE_OK) return CORE_BAD_ARGUMENT;

    std::size_t added = 0u;
    for (const std::string& path : paths)
    {
        if (AddMusicFile(path.c_str()) == CORE_OK) ++added;
    }
    return added ? CORE_OK : CORE_BAD_ARGUMENT;
}

coreStatus coreMusicPlayer::AddMusicArchive(const char* path, const char* filter)
{
    coreArchive* archive = Core::ResourceManager->RetrieveArchive(path);
    if (!archive->GetNumFiles()) return CORE_BAD_ARGUMENT;

    std::size_t added = 0u;
    for (auto& entry : *archive)
    {
        if (MatchWildcard(entry.first.c_str(), filter) && AddMusicFile(entry.second.get()) == CORE_OK) ++added;
    }
    return added ? CORE_OK : CORE_BAD_ARGUMENT;
}

coreStatus coreMusicPlayer::DeleteMusic(std::uint32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index >= m_tracks.size()) return CORE_BAD_ARGUMENT;

    coreMusic* track = m_tracks[index].get();
    if (m_previous && (track == m_previous || track == m_current))
    {
        // The track fading out stops as it would at the fade's end; the one fading in is heard
        // at full gain from now on.
        if (track != m_previous) m_previous->Stop();
        if (track != m_current) m_current->SetGain(1.0f);
        EndCrossfade();
    }

    // The music goes on with the newly selected track when the deleted one was playing.
    const bool resume = (track == m_current) && track->IsPlaying();
    if (track == m_current) m_current = &m_standby;

    m_order.erase(std::remove(m_order.begin(), m_order.end(), track), m_order.end());
    {
        std::lock_guard<std::mutex> tracks(m_tracksLock);
        m_tracks.erase(m_tracks.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // The current track may have moved up in the play order: its stored position follows it,
    // since the selection below keeps the position when it finds that track there.
    const auto current = std::find(m_order.begin(), m_order.end(), m_current);
    if (current != m_order.end()) m_position = static_cast<std::uint32_t>(current - m_order.begin());

    if (m_tracks.empty())
    {
        m_current = &m_standby;
        m_position = 0u;
    }
    else
    {
        Select(0u);
        if (resume) m_current->Play();
    }
    return CORE_OK;
}

void coreMusicPlayer::ClearMusic()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EndCrossfade();
    m_current = &m_standby;
    m_position = 0u;
    m_order.clear();
    std::lock_guard<std::mutex> tracks(m_tracksLock);
    m_tracks.clear();
}

void coreMusicPlayer::EndCrossfade()
{
    m_fadeTimer.SetValue(m_fadeTimer.GetEnd());
    m_fadeTimer.Pause();
    m_previous = nullptr;
}

void coreMusicPlayer::Select(std::uint32_t position)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (position >= m_order.size()) return;

    coreMusic* next = m_order[position];
    if (next == m_current) return;

    const bool wasPlaying = m_current->IsPlaying();
    if (wasPlaying)
    {
        // A track still fading out from an earlier change would be left playing with nobody
        // to stream or stop it.
        if (m_previous && m_previous != next) m_previous->Stop();
        m_previous = nullptr;

        if (m_fadeTimer.GetSpeed() != 0.0f)
        {
            m_fadeTimer.Play(true);
            m_previous = m_current;
        }
        else
        {
            m_fadeTimer.Pause();
            m_current->Stop();
            next->CrossLap(m_current);
        }
    }

    m_position = position;
    m_current = next;
    m_current->SetGain(1.0f);
    if (wasPlaying) m_current->Play();
}

void coreMusicPlayer::Shuffle()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_order.clear();
    for (const auto& track : m_tracks) m_order.push_back(track.get());

    coreShuffle generator(coreShuffle::ClockSeed());
    generator.Shuffle(m_order.data(), m_order.size());
    Select(0u);
}

void coreMusicPlayer::Order()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_order.clear();
    for (const auto& track : m_tracks) m_order.push_back(track.get());
    if (!m_order.empty()) Select(0u);
}

int coreMusicPlayer::Next()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_order.empty() || m_position + 1u >= m_order.size())
    {
        Select(0u);
        return 1;
    }
    Select(m_position + 1u);
    return 0;
}

int coreMusicPlayer::Previous()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_order.empty()) return 1;
    if (m_position == 0u)
    {
        Select(static_cast<std::uint32_t>(m_order.size() - 1u));
        return 1;
    }
    Select(m_position - 1u);
    return 0;
}

bool coreMusicPlayer::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_tracks.empty()) return false;

    if (m_fadeTimer.IsRunning())
    {
        // The timer stops at its end, where the old track is stopped and rewound. The gains run
        // from 0 to 1 whatever the music volume is.
        const bool faded = m_fadeTimer.Update(1.0f);
        if (faded && m_previous) m_previous->Stop();
        if (m_previous) m_previous->SetGain(m_fadeTimer.GetValueBackward());
        m_current->SetGain(m_fadeTimer.GetValue());
        if (m_previous) m_previous->Update();
        if (faded) m_previous = nullptr;
    }

    if (!m_current->Update()) return false;

    // The track has ended: it is stopped and rewound (and already playing again when its own
    // loop flag is set).
    const bool hasNext = m_position + 1u < m_order.size();
    switch (m_repeat)
    {
    case CORE_MUSIC_REPEAT_SINGLE:
        m_current->Play();
        break;
    case CORE_MUSIC_REPEAT_LIST:
        m_current->Stop();
        Select(hasNext ? m_position + 1u : 0u);
        m_current->Play();
        break;
    case CORE_MUSIC_REPEAT_LIST_ONCE:
        m_current->Stop();
        if (hasNext)
        {
            Select(m_position + 1u);
            m_current->Play();
        }
        break;
    default:
        m_current->Stop();
        break;
    }
    return true;
}

void coreMusicPlayer::SetRepeat(coreMusicRepeat repeat)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_repeat = repeat;
}

void coreMusicPlayer::SetFadeSpeed(float speed)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_fadeTimer.SetSpeed(speed);
}

coreMusic* coreMusicPlayer::GetCurrentMusic()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_current;
}

coreMusic* coreMusicPlayer::GetPreviousMusic()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_previous;
}

coreMusicRepeat coreMusicPlayer::GetRepeat()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_repeat;
}

std::uint32_t coreMusicPlayer::GetPosition()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_position;
}

std::size_t coreMusicPlayer::GetNumMusic()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_tracks.size();
}

coreMusic* coreMusicPlayer::GetMusic(std::uint32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return index < m_tracks.size() ? m_tracks[index].get() : nullptr;
}

coreMusic* coreMusicPlayer::GetOrderedMusic(std::uint32_t position)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return position < m_order.size() ? m_order[position] : nullptr;
}

coreTimer coreMusicPlayer::GetFadeTimer()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_fadeTimer;
}
