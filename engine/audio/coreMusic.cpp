// Music tracks: opening the stream, the two-buffer queue and its refills.
//
// Play fills both buffers and queues them on a source from the pool. Each refill takes back the
// buffers the source has finished, decodes the next pieces into them and queues them again, so
// the source always has up to two pieces ahead. The player's music thread refills its tracks
// (Stream), so that no frame of the main thread decodes; a track on its own refills in Update.
// When the stream has no more to give, the piece still queued plays out before the track counts
// as ended, so no sample is lost at the end of a track. The source goes back to the pool
// whenever the track stops.
//
// A source that runs dry (no refill came in time: a long frame, a busy machine) stops, and
// OpenAL would play its whole queue again from the start when it is played once more. So a
// buffer the source has played is always taken off the queue before the source plays again, and
// what was heard is never heard twice: the music only goes on after a short silence.
#include "engine/audio/coreMusic.h"

#include <algorithm>
#include <climits>

#include <AL/al.h>
#include <SDL2/SDL_rwops.h>

#include "engine/audio/CoreAudio.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"

namespace
{
// A file that exists but holds no bytes was reported by nobody; a missing one was by the file.
bool IsEmptyFile(const coreFile* file)
{
    if (file->GetSize() != 0u) return false;
    return file->GetPosition() == CORE_FILE_MEMORY || file->GetArchive() || coreUtility::FileExists(file->GetPath().c_str());
}

void WarnNotOgg(const std::string& path, int code)
{
    Core::Log->Warning("Music (%s) is not a valid OGG-file (OV Error Code: 0x%04X)", path.c_str(), static_cast<unsigned>(code));
}

void WarnDamagedEnd(const std::string& path, coreOggEnd end)
{
    const char* finding = nullptr;
    switch (end)
    {
    case CORE_OGG_END_WHOLE:
        return;
    case CORE_OGG_END_CUT:
        finding = "the file ends before its stream does";
        break;
    case CORE_OGG_END_TRAILING:
        finding = "bytes follow the end of its stream";
        break;
    case CORE_OGG_END_UNMARKED:
        finding = "its last page has no end mark";
        break;
    }
    if (finding) Core::Log->Warning("Music (%s) is damaged: %s", path.c_str(), finding);
}

bool IsSourcePlaying(unsigned source)
{
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}
}

coreMusic::coreMusic()
    : m_buffers{0u, 0u}
    , m_spare{0u, 0u}
    , m_spareCount(0u)
    , m_source(0u)
    , m_playing(false)
    , m_draining(false)
    , m_cut(false)
    , m_pitch(1.0f)
    , m_loop(false)
    , m_streamed(false)
{
}

coreMusic::coreMusic(coreFile* file)
    : coreMusic()
{
    if (!file) return;

    // A file that can be read again is streamed from where it lies (disk or archive), so the
    // process holds no copy of the whole track; only a memory file's bytes are copied.
    m_path = file->GetPath();
    SDL_RWops* reader = nullptr;
    if (file->CanReload())
        reader = file->OpenReader();
    else if ((m_data = file->MoveData()))
        reader = SDL_RWFromConstMem(m_data.get(), static_cast<int>(std::min<std::uint32_t>(file->GetSize(), INT_MAX)));
    if (!reader)
    {
        // The decoder's own verdict on an empty stream gives the code; a file that cannot be
        // opened has its warning already.
        if (IsEmptyFile(file)) WarnNotOgg(m_path, m_stream.Open(nullptr, 0u));
        m_data.reset();
        return;
    }

    const int result = m_stream.Open(reader);
    if (result)
    {
        WarnNotOgg(m_path, result);
        m_data.reset();
        return;
    }

    // A track damaged at its end still plays as far as it goes.
    WarnDamagedEnd(m_path, m_stream.GetEnd());
    alGenBuffers(2, m_buffers);
    Core::Log->Info("Music (%s) loaded", m_path.c_str());
}

coreMusic::coreMusic(const char* path)
    : coreMusic(Core::ResourceManager->RetrieveFile(path))
{
}

coreMusic::~coreMusic()
{
    {
        std::lock_guard<std::mutex> stream(m_streamLock);
        Release(false);
        m_stream.Close();
    }
    if (m_buffers[0])
    {
        alDeleteBuffers(2, m_buffers);
        Core::Log->Info("Music (%s) unloaded", m_path.c_str());
    }
    m_data.reset();
}

coreStatus coreMusic::Play()
{
    std::lock_guard<std::mutex> stream(m_streamLock);
    return PlayLocked();
}

coreStatus coreMusic::PlayLocked()
{
    if (m_source) return CORE_BAD_STATE;
    if (!m_stream.IsOpen()) return CORE_BAD_DATA;

    // Held: no other thread is handed the source until the track lets it go, also while the
    // stream runs dry for a moment.
    const unsigned source = Core::Audio->NextSource(0u, true);
    if (!source)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_playing = true;
        return CORE_PENDING;
    }

    // A buffer the stream has nothing for is emptied, so that it neither plays stale samples
    // nor differs in format from the other one (OpenAL queues only buffers of one format).
    const std::uint32_t size = RefillSize();
    for (const unsigned buffer : m_buffers)
    {
        if (!Decode(buffer, size)) alBufferData(buffer, m_stream.GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, nullptr, 0, static_cast<ALsizei>(m_stream.GetRate()));
    }
    m_spareCount = 0u;
    alSourcei(source, AL_BUFFER, 0);
    alSourceQueueBuffers(source, 2, m_buffers);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    // A pooled source keeps the place of its last 3D sound, which would pan and soften the
    // music; it sits on the listener instead.
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_GAIN, CoreAudio::ClampLevel(Core::Config->GetFloat("Audio", "MusicVolume", 1.0f)));
    alSourcei(source, AL_LOOPING, AL_FALSE);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        alSourcef(source, AL_PITCH, CoreAudio::ClampLevel(m_pitch));
        m_source = source;
        m_playing = true;
        m_draining = false;
        m_cut = false;
    }
    alSourcePlay(source);
    return CORE_OK;
}

void coreMusic::Stop()
{
    std::lock_guard<std::mutex> stream(m_streamLock);
    Release(true);
}

void coreMusic::Pause()
{
    std::lock_guard<std::mutex> stream(m_streamLock);
    Release(false);
}

void coreMusic::Release(bool rewind)
{
    const unsigned source = m_source;
    {
        // A track waiting for a free source stops waiting too.
        std::lock_guard<std::mutex> lock(m_lock);
        m_source = 0u;
        m_playing = false;
        m_draining = false;
        m_cut = false;
    }
    if (source)
    {
        alSourceStop(source);
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        for (ALint i = 0; i < queued; ++i)
        {
            unsigned buffer = 0u;
            alSourceUnqueueBuffers(source, 1, &buffer);
        }
        Core::Audio->ReleaseSource(source);
    }
    m_spareCount = 0u;
    if (rewind) m_stream.Rewind();
}

bool coreMusic::Update()
{
    if (!m_streamed.load())
    {
        std::lock_guard<std::mutex> stream(m_streamLock);
        return UpdateLocked(1u);
    }

    {
        // Another thread refills: only a start that waits for a source and the end are left,
        // and the common frame sees neither without waiting for a refill in progress.
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_playing) return false;
        if (m_source && !m_draining) return false;
        if (m_source && !m_cut && IsSourcePlaying(m_source)) return false;
    }
    std::lock_guard<std::mutex> stream(m_streamLock);
    return UpdateLocked(0u);
}

bool coreMusic::UpdateLocked(std::uint32_t refills)
{
    if (!m_playing) return false;
    if (!m_source)
    {
        PlayLocked();
        return false;
    }

    if (refills) Refill(refills);
    if (!m_draining) return false;
    return (!m_cut && IsSourcePlaying(m_source)) ? false : Finish();
}

double coreMusic::Stream()
{
    std::lock_guard<std::mutex> stream(m_streamLock);
    Refill(2u);
    return TimeToNextRefill();
}

double coreMusic::TimeToNextRefill()
{
    if (!m_source || m_draining) return -1.0;

    // Right after a refill the queue holds no finished buffer, so the source's place counts from
    // the start of the piece it plays; the pieces are of one size, the pitch sets their pace.
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    const double frames = static_cast<double>(RefillSize()) / (m_stream.GetChannels() == 1 ? 2.0 : 4.0);
    const double pace = static_cast<double>(m_stream.GetRate()) * static_cast<double>(CoreAudio::ClampLevel(GetPitch()));
    if (!(pace > 0.0)) return -1.0;
    return std::max(0.0, (frames - static_cast<double>(offset)) / pace);
}

void coreMusic::Refill(std::uint32_t refills)
{
    if (!m_source || m_draining) return;

    // OpenAL counts every buffer of a stopped source as processed: a source that ran dry gives
    // all of them back, since it has played them all.
    ALint state = AL_INITIAL, processed = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && m_spareCount < 2u; --processed) alSourceUnqueueBuffers(m_source, 1, &m_spare[m_spareCount++]);
    if (!m_spareCount) return;

    // A source that ran dry is filled up at once; a playing one gets what the caller allows.
    const bool dry = state != AL_PLAYING;
    const std::uint32_t size = RefillSize();
    std::uint32_t count = dry ? m_spareCount : std::min(m_spareCount, refills);
    ALint fresh = 0;
    bool ended = false;
    for (; count && !ended; --count)
    {
        const unsigned buffer = m_spare[0];
        ended = !Decode(buffer, size);
        if (ended) break;
        alSourceQueueBuffers(m_source, 1, &buffer);
        m_spare[0] = m_spare[1];
        --m_spareCount;
        ++fresh;
    }

    if (fresh && !IsSourcePlaying(m_source))
    {
        // It may have run dry while this decoded: what it held before the new pieces has been
        // heard and comes off the queue first; the next refill fills it again.
        ALint queued = 0;
        alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
        for (ALint stale = queued - fresh; stale > 0 && m_spareCount < 2u; --stale) alSourceUnqueueBuffers(m_source, 1, &m_spare[m_spareCount++]);
        alSourcePlay(m_source);
    }

    // The stream has ended (or failed) and what is still queued plays out first; a pitch of 0 or
    // less decodes nothing at all, and the track ends at once.
    if (ended)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_draining = true;
        m_cut = !size;
    }
}

bool coreMusic::Finish()
{
    Release(true);
    bool loop = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        loop = m_loop;
    }
    if (loop) PlayLocked();
    return true;
}

std::uint32_t coreMusic::RefillSize()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const float scaled = static_cast<float>(CORE_MUSIC_CHUNK) * m_pitch;
    if (!(scaled >= 1.0f)) return 0u;
    if (scaled > static_cast<float>(CORE_MUSIC_CHUNK_MAX - 1u)) return CORE_MUSIC_CHUNK_MAX;
    return static_cast<std::uint32_t>(scaled);
}

bool coreMusic::StreamBuffer(unsigned buffer)
{
    std::lock_guard<std::mutex> stream(m_streamLock);
    return Decode(buffer, RefillSize());
}

bool coreMusic::Decode(unsigned buffer, std::uint32_t size)
{
    if (!size) return false;

    std::uint8_t decoded[CORE_MUSIC_CHUNK_MAX];
    const std::uint32_t got = m_stream.Read(decoded, size);
    if (!got) return false;

    alBufferData(buffer, m_stream.GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, decoded, static_cast<ALsizei>(got), static_cast<ALsizei>(m_stream.GetRate()));
    return true;
}

void coreMusic::SetPitch(float pitch)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_source || pitch == m_pitch) return;

    m_pitch = pitch;
    alSourcef(m_source, AL_PITCH, CoreAudio::ClampLevel(pitch));
}

void coreMusic::SetLoop(bool loop)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_loop = loop;
}

void coreMusic::SetGain(float gain)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_source) alSourcef(m_source, AL_GAIN, CoreAudio::ClampLevel(gain));
}

void coreMusic::CrossLap(coreMusic* from)
{
    if (from == this) return;
    std::scoped_lock lock(m_streamLock, from->m_streamLock);
    m_stream.CrossLap(&from->m_stream);
}

std::string coreMusic::GetComment(const char* name)
{
    std::lock_guard<std::mutex> stream(m_streamLock);
    return m_stream.GetComment(name);
}

unsigned coreMusic::GetSource()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_source;
}

bool coreMusic::IsPlaying()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_playing;
}

float coreMusic::GetPitch()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pitch;
}

bool coreMusic::GetLoop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_loop;
}
