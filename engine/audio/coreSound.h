// The sound resource: a RIFF WAVE file of PCM samples in one OpenAL buffer, played on sources
// from the audio interface's pool, in the world or relative to the listener.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/audio/coreAudioTable.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"

// The first 16 bytes of a "fmt " chunk, little-endian.
struct coreWaveFormat final
{
    std::uint16_t formatTag = 0u; // 1 = PCM
    std::uint16_t channels = 0u;
    std::uint32_t sampleRate = 0u;
    std::uint32_t byteRate = 0u;
    std::uint16_t blockAlign = 0u;
    std::uint16_t bitsPerSample = 0u;
};
static_assert(sizeof(coreWaveFormat) == 16u && alignof(coreWaveFormat) <= 4u, "the record is read as the first 16 bytes of a \"fmt \" chunk");

// What ReadWave found in a file's bytes.
enum coreWaveResult : int
{
    CORE_WAVE_OK = 0,
    CORE_WAVE_INVALID = 1, // not RIFF/WAVE, a chunk running past the end before "fmt " and "data", no samples, no channels
    CORE_WAVE_NOT_PCM = 2  // no "fmt " chunk, or a format tag other than 1
};

// The samples of a WAVE file: a view into the file's bytes, valid while they are.
struct coreWaveData final
{
    coreWaveFormat format;
    const std::uint8_t* samples = nullptr;
    std::uint32_t size = 0u;
    // The walk stopped at a chunk running past the end of the file after both the "fmt " and
    // the "data" chunk had been found; what they hold is kept.
    bool cut = false;
};

class coreSound final : public coreResource
{
public:
    coreSound();
    ~coreSound() override;

    // Runs where the load pass runs (the resource thread when there is one).
    coreStatus Load(coreFile* file) override;
    coreStatus Unload() override;

    // Plays once on a fresh source; a reference (any address that identifies the caller, or
    // none) finds the source of its last play again through CheckRef. Every source busy: the
    // play is dropped. Callable from any thread (the record sound plays from a resource task).
    void PlayPosition(const void* reference, float volume, float pitch, float pitchSpread, bool loop, const coreVector3& position);
    void PlayRelative(const void* reference, float volume, float pitch, float pitchSpread, bool loop);
    void Stop();
    bool IsPlaying();
    void SetSource(const coreVector3& position, const coreVector3& velocity);
    // The source of the reference's last play while it still plays this sound's buffer, else 0
    // (and the reference is forgotten).
    unsigned CheckRef(const void* reference);

    // Walks the chunks of a WAVE file's bytes without reading beyond them; no OpenAL needed.
    static coreWaveResult ReadWave(const std::uint8_t* data, std::uint32_t size, coreWaveData* output);
    // The OpenAL buffer format for a format record, 0 for a combination OpenAL has none for.
    static int BufferFormat(const coreWaveFormat& format);

    unsigned GetBuffer() const { return m_buffer; }
    const coreWaveFormat& GetFormat() const { return m_format; }
    unsigned GetCurrentSource();

private:
    void Play(const void* reference, float volume, float pitch, float pitchSpread, bool loop, bool relative, const coreVector3& position);
    // The last play's source still has this sound's buffer. Called with m_playLock held.
    bool OwnsCurrentSource();

    unsigned m_buffer;
    coreWaveFormat m_format;

    coreAudioTable<const void*> m_references; // reference -> source; guarded by m_playLock.
    unsigned m_currentSource;                 // Guarded by m_playLock.
    const void* m_currentReference;           // Guarded by m_playLock.
    std::mutex m_playLock;
};
