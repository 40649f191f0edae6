// Sounds: reading WAVE files, the buffer upload, and plays on pooled sources.
//
// A play owns its source only while the source plays; afterwards the pool may hand it to
// anything else. The audio interface's table says which buffer a source was given last, so a
// sound acts on its last source (stop, move, ask) only while that source still has its buffer.
#include "engine/audio/coreSound.h"

#include <cstring>

#include <AL/al.h>

#include "engine/audio/CoreAudio.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreUtility.h"

namespace
{
constexpr std::uint32_t RIFF_HEADER_SIZE = 12u;
constexpr std::uint32_t CHUNK_HEADER_SIZE = 8u;
constexpr std::uint32_t FORMAT_RECORD_SIZE = 16u;

std::uint16_t Read16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8u));
}

std::uint32_t Read32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8u) | (static_cast<std::uint32_t>(bytes[2]) << 16u) | (static_cast<std::uint32_t>(bytes[3]) << 24u);
}

// A file that exists but holds no bytes was reported by nobody; a missing one was by the file.
bool IsEmptyFile(const coreFile* file)
{
    if (file->GetSize() != 0u) return false;
    return file->GetPosition() == CORE_FILE_MEMORY || file->GetArchive() || coreUtility::FileExists(file->GetPath().c_str());
}
}

coreSound::coreSound()
    : m_buffer(0u)
    , m_currentSource(0u)
    , m_currentReference(nullptr)
{
    m_references.reserve(16u);
}

coreSound::~coreSound()
{
    if (m_buffer) Unload();
}

coreWaveResult coreSound::ReadWave(const std::uint8_t* data, std::uint32_t size, coreWaveData* output)
{
    *output = coreWaveData();
    if (!data || size < RIFF_HEADER_SIZE || std::memcmp(data, "RIFF", 4u) || std::memcmp(data + 8u, "WAVE", 4u)) return CORE_WAVE_INVALID;

    bool hasFormat = false;
    bool hasSamples = false;
    std::uint32_t position = RIFF_HEADER_SIZE;
    // A trailing piece too short for a chunk header (a pad byte after odd-sized data) ends the
    // walk; a chunk whose length runs past the end makes the file invalid, unless the format
    // and the samples were found before it: then the walk ends there and keeps them. (A pad
    // byte after a chunk of odd length is not skipped, so the walk may misread the next header.)
    while (size - position >= CHUNK_HEADER_SIZE)
    {
        const std::uint8_t* chunk = data + position;
        const std::uint32_t length = Read32(chunk + 4u);
        if (length > size - position - CHUNK_HEADER_SIZE)
        {
            if (!hasFormat || !hasSamples) return CORE_WAVE_INVALID;
            output->cut = true;
            break;
        }

        if (!std::memcmp(chunk, "fmt ", 4u))
        {
            if (length < FORMAT_RECORD_SIZE) return CORE_WAVE_INVALID;
            const std::uint8_t* record = chunk + CHUNK_HEADER_SIZE;
            output->format.formatTag = Read16(record + 0u);
            output->format.channels = Read16(record + 2u);
            output->format.sampleRate = Read32(record + 4u);
            output->format.byteRate = Read32(record + 8u);
            output->format.blockAlign = Read16(record + 12u);
            output->format.bitsPerSample = Read16(record + 14u);
            hasFormat = true;
        }
        else if (!std::memcmp(chunk, "data", 4u))
        {
            output->samples = chunk + CHUNK_HEADER_SIZE;
            output->size = length;
            hasSamples = true;
        }

        // No pad byte is skipped after a chunk of odd length.
        position += CHUNK_HEADER_SIZE + length;
    }

    if (!hasFormat || output->format.formatTag != 1u) return CORE_WAVE_NOT_PCM;
    if (!hasSamples || !output->format.channels) return CORE_WAVE_INVALID;
    return CORE_WAVE_OK;
}

int coreSound::BufferFormat(const coreWaveFormat& format)
{
    if (format.channels == 1u && format.bitsPerSample == 8u) return AL_FORMAT_MONO8;
    if (format.channels == 1u && format.bitsPerSample == 16u) return AL_FORMAT_MONO16;
    if (format.channels == 2u && format.bitsPerSample == 8u) return AL_FORMAT_STEREO8;
    if (format.channels == 2u && format.bitsPerSample == 16u) return AL_FORMAT_STEREO16;
    return 0;
}

coreStatus coreSound::Load(coreFile* file)
{
    if (m_buffer) return CORE_BAD_STATE;
    if (!file) return CORE_BAD_ARGUMENT;

    file->LoadData();
    const char* path = file->GetPath().c_str();
    coreStatus status = CORE_OK;
    coreWaveData wave;

    if (!file->GetData())
    {
        if (IsEmptyFile(file)) Core::Log->Warning("Sound (%s) is not a valid WAVE-file", path);
        status = CORE_FAILED_FILE;
    }
    else
    {
        switch (ReadWave(file->GetData(), file->GetSize(), &wave))
        {
        case CORE_WAVE_INVALID:
            Core::Log->Warning("Sound (%s) is not a valid WAVE-file", path);
            status = CORE_BAD_DATA;
            break;
        case CORE_WAVE_NOT_PCM:
            Core::Log->Warning("Sound (%s) is not PCM encoded, compression is not supported", path);
            status = CORE_BAD_DATA;
            break;
        case CORE_WAVE_OK:
            if (wave.cut) Core::Log->Warning("Sound (%s) has a chunk running past the end of the file after its samples, which was left out", path);
            break;
        }
    }

    if (status == CORE_OK)
    {
        // An error left by an earlier call must not be taken for this upload's.
        alGetError();

        // A format OpenAL has no name for goes as 0, which it refuses with an error.
        m_format = wave.format;
        alGenBuffers(1, &m_buffer);
        alBufferData(m_buffer, BufferFormat(m_format), wave.samples, static_cast<ALsizei>(wave.size), static_cast<ALsizei>(m_format.sampleRate));
        m_name = file->GetPath();
        m_size = wave.size;

        // The buffer stays, so a later Load reports CORE_BAD_STATE until Unload.
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
        {
            Core::Log->Warning("Sound (%s) could not be loaded (AL Error Code: 0x%04X)", path, static_cast<unsigned>(error));
            status = CORE_BAD_DATA;
        }
        else
        {
            Core::Log->Info("Sound (%s:%u) loaded", path, m_buffer);
        }
    }

    file->ReleaseData();
    return status;
}

coreStatus coreSound::Unload()
{
    if (!m_buffer) return CORE_BAD_STATE;

    Core::Audio->DetachBuffer(m_buffer);
    {
        std::lock_guard<std::mutex> lock(m_playLock);
        m_references.Clear();
        m_currentSource = 0u;
        m_currentReference = nullptr;
    }
    alDeleteBuffers(1, &m_buffer);
    if (!m_name.empty()) Core::Log->Info("Sound (%s) unloaded", m_name.c_str());

    m_name.clear();
    m_size = 0u;
    m_buffer = 0u;
    m_format = coreWaveFormat();
    return CORE_OK;
}

void coreSound::PlayPosition(const void* reference, float volume, float pitch, float pitchSpread, bool loop, const coreVector3& position)
{
    Play(reference, volume, pitch, pitchSpread, loop, false, position);
}

void coreSound::PlayRelative(const void* reference, float volume, float pitch, float pitchSpread, bool loop)
{
    Play(reference, volume, pitch, pitchSpread, loop, true, coreVector3(0.0f, 0.0f, 0.0f));
}

void coreSound::Play(const void* reference, float volume, float pitch, float pitchSpread, bool loop, bool relative, const coreVector3& position)
{
    std::lock_guard<std::mutex> lock(m_playLock);
    // No other thread may be handed the source before it plays.
    const auto pool = Core::Audio->LockSources();

    m_currentReference = reference;
    m_currentSource = Core::Audio->NextSource(m_buffer);
    if (!m_currentSource) return;
    if (reference) m_references.Set(reference, m_currentSource);

    const unsigned source = m_currentSource;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(m_buffer));
    alSourcei(source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, CoreAudio::ClampLevel(volume * Core::Config->GetFloat("Audio", "SoundVolume", 1.0f)));
    const float factor = (pitchSpread != 0.0f) ? Core::Rand->Float(1.0f - pitchSpread, 1.0f + pitchSpread) : 1.0f;
    alSourcef(source, AL_PITCH, CoreAudio::ClampLevel(pitch * factor));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcefv(source, AL_POSITION, &position.x);
    if (!relative)
    {
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(source, AL_MAX_DISTANCE, 5.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    }
    alSourcePlay(source);
}

void coreSound::Stop()
{
    std::lock_guard<std::mutex> lock(m_playLock);
    if (!m_currentSource) return;

    // A source handed to something else since must keep playing for its new owner.
    if (OwnsCurrentSource())
    {
        alSourceStop(m_currentSource);
        alSourcei(m_currentSource, AL_BUFFER, 0);
    }
    if (m_currentReference) m_references.Erase(m_currentReference);
    m_currentSource = 0u;
}

bool coreSound::IsPlaying()
{
    std::lock_guard<std::mutex> lock(m_playLock);
    if (!OwnsCurrentSource()) return false;

    ALint state = AL_INITIAL;
    alGetSourcei(m_currentSource, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void coreSound::SetSource(const coreVector3& position, const coreVector3& velocity)
{
    std::lock_guard<std::mutex> lock(m_playLock);
    if (!OwnsCurrentSource()) return;

    alSourcefv(m_currentSource, AL_POSITION, &position.x);
    alSourcefv(m_currentSource, AL_VELOCITY, &velocity.x);
}

unsigned coreSound::CheckRef(const void* reference)
{
    std::lock_guard<std::mutex> lock(m_playLock);
    if (!reference) return 0u;

    const unsigned* source = m_references.Find(reference);
    if (!source) return 0u;
    if (Core::Audio->GetSourceBuffer(*source) == m_buffer) return *source;

    m_references.Erase(reference);
    return 0u;
}

bool coreSound::OwnsCurrentSource()
{
    return m_currentSource && m_buffer && Core::Audio->GetSourceBuffer(m_currentSource) == m_buffer;
}

unsigned coreSound::GetCurrentSource()
{
    std::lock_guard<std::mutex> lock(m_playLock);
    return m_currentSource;
}
