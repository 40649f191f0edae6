// Music tracks: opening the stream, the two-buffer queue and its per-frame refill.
//
// Play fills both buffers and queues them on a source from the pool. Each Update takes back at
// most one buffer the source has finished, decodes the next piece into it and queues it again,
// so the source always has up to two pieces ahead. When the stream has no more to give, the
// piece still queued plays out before the track counts as ended, so no sample is lost at the
// end of a track. The source goes back to the pool whenever the track stops.
#include "engine/audio/coreMusic.h"

#include <AL/al.h>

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
}

coreMusic::coreMusic()
    : m_buffers{0u, 0u}
    , m_source(0u)
    , m_pitch(1.0f)
    , m_loop(false)
    , m_playing(false)
    , m_draining(false)
{
}

coreMusic::coreMusic(coreFile* file)
    : coreMusic()
{
    if (!file) return;

    file->LoadData();
    const std::string path = file->GetPath();
    const std::uint32_t size = file->GetSize();
    std::unique_ptr<std::uint8_t[]> data = file->GetData() ? file->MoveData() : nullptr;
    if (!data)
    {
        // The decoder's own verdict on an empty stream gives the code.
        if (IsEmptyFile(file)) WarnNotOgg(path, m_stream.Open(nullptr, 0u));
        return;
    }

    m_file = std::make_unique<coreFile>(path.c_str(), std::move(data), size);
    const int result = m_stream.Open(m_file->GetData(), m_file->GetSize());
    if (result)
    {
        WarnNotOgg(path, result);
        m_file.reset();
        return;
    }

    alGenBuffers(2, m_buffers);
    Core::Log->Info("Music (%s) loaded", path.c_str());
}

coreMusic::coreMusic(const char* path)
    : coreMusic(Core::ResourceManager->RetrieveFile(path))
{
}

coreMusic::~coreMusic()
{
    Release(false);
    if (m_buffers[0]) alDeleteBuffers(2, m_buffers);
    m_stream.Close();
    if (m_file)
    {
        Core::Log->Info("Music (%s) unloaded", m_file->GetPath().c_str());
        m_file.reset();
    }
}

coreStatus coreMusic::Play()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return PlayLocked();
}

coreStatus coreMusic::PlayLocked()
{
    if (m_source) return CORE_BAD_STATE;
    if (!m_stream.IsOpen()) return CORE_BAD_DATA;

    // No other thread may be handed the source before it plays; and it stays the track's until
    // the track lets it go, also when the stream runs dry for a moment.
    const auto pool = Core::Audio->LockSources();
    m_source = Core::Audio->NextSource(0u, true);
    if (!m_source)
    {
        m_playing = true;
        return CORE_PENDING;
    }

    // A buffer the stream has nothing for is emptied, so that it neither plays stale samples
    // nor differs in format from the other one (OpenAL queues only buffers of one format).
    for (const unsigned buffer : m_buffers)
    {
        if (!StreamBuffer(buffer)) alBufferData(buffer, m_stream.GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, nullptr, 0, static_cast<ALsizei>(m_stream.GetRate()));
    }
    alSourcei(m_source, AL_BUFFER, 0);
    alSourceQueueBuffers(m_source, 2, m_buffers);
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    // A pooled source keeps the place of its last 3D sound, which would pan and soften the
    // music; it sits on the listener instead.
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(m_source, AL_GAIN, CoreAudio::ClampLevel(Core::Config->GetFloat("Audio", "MusicVolume", 1.0f)));
    alSourcef(m_source, AL_PITCH, CoreAudio::ClampLevel(m_pitch));
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    alSourcePlay(m_source);

    m_playing = true;
    m_draining = false;
    return CORE_OK;
}

void coreMusic::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Release(true);
}

void coreMusic::Pause()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Release(false);
}

void coreMusic::Release(bool rewind)
{
    if (m_source)
    {
        alSourceStop(m_source);
        ALint queued = 0;
        alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
        for (ALint i = 0; i < queued; ++i)
        {
            unsigned buffer = 0u;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
        }
        Core::Audio->ReleaseSource(m_source);
        m_source = 0u;
    }

    // A track waiting for a free source stops waiting too.
    m_playing = false;
    m_draining = false;
    if (rewind) m_stream.Rewind();
}

bool coreMusic::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);

    if (!m_playing) return false;
    if (!m_source && PlayLocked() != CORE_OK) return false;

    ALint state = AL_INITIAL;
    if (m_draining)
    {
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        return (state == AL_PLAYING) ? false : Finish();
    }

    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    if (processed <= 0) return false;

    unsigned buffer = 0u;
    alSourceUnqueueBuffers(m_source, 1, &buffer);
    if (StreamBuffer(buffer))
    {
        alSourceQueueBuffers(m_source, 1, &buffer);
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(m_source);
        return false;
    }

    // A pitch of 0 or less decodes nothing at all: the track ends at once. Otherwise the stream
    // has ended (or failed) and the piece still queued is played out first.
    if (!RefillSize()) return Finish();
    m_draining = true;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return (state == AL_PLAYING) ? false : Finish();
}

bool coreMusic::Finish()
{
    Release(true);
    if (m_loop) PlayLocked();
    return true;
}

std::uint32_t coreMusic::RefillSize() const
{
    const float scaled = static_cast<float>(CORE_MUSIC_CHUNK) * m_pitch;
    if (!(scaled >= 1.0f)) return 0u;
    if (scaled > static_cast<float>(CORE_MUSIC_CHUNK_MAX - 1u)) return CORE_MUSIC_CHUNK_MAX;
    return static_cast<std::uint32_t>(scaled);
}

bool coreMusic::StreamBuffer(unsigned buffer)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);

    const std::uint32_t size = RefillSize();
    if (!size) return false;

    std::uint8_t decoded[CORE_MUSIC_CHUNK_MAX];
    const std::uint32_t got = m_stream.Read(decoded, size);
    if (!got) return false;

    alBufferData(buffer, m_stream.GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, decoded, static_cast<ALsizei>(got), static_cast<ALsizei>(m_stream.GetRate()));
    return true;
}

void coreMusic::SetPitch(float pitch)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_source || pitch == m_pitch) return;

    m_pitch = pitch;
    alSourcef(m_source, AL_PITCH, CoreAudio::ClampLevel(pitch));
}

void coreMusic::SetLoop(bool loop)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_loop = loop;
}

void coreMusic::SetGain(float gain)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_source) alSourcef(m_source, AL_GAIN, CoreAudio::ClampLevel(gain));
}

void coreMusic::CrossLap(coreMusic* from)
{
    if (from == this) return;
    std::scoped_lock lock(m_lock, from->m_lock);
    m_stream.CrossLap(&from->m_stream);
}

std::string coreMusic::GetComment(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_stream.GetComment(name);
}

bool coreMusic::IsValid()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_stream.IsOpen();
}

unsigned coreMusic::GetSource()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_source;
}

bool coreMusic::IsPlaying()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_playing;
}

float coreMusic::GetPitch()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_pitch;
}

bool coreMusic::GetLoop()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_loop;
}

double coreMusic::GetTotalTime()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_stream.GetTotalTime();
}

int coreMusic::GetChannels()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_stream.GetChannels();
}

long coreMusic::GetSampleRate()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_stream.GetRate();
}

unsigned coreMusic::GetBuffer(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return (index == 0 || index == 1) ? m_buffers[index] : 0u;
}
