// The audio interface: the OpenAL device and context, the pool of sources that sounds and music
// take in turn, the table of which buffer each source was given, and the listener.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <AL/alc.h>

#include "engine/audio/coreAudioTable.h"
#include "engine/foundation/coreVector.h"

class CoreAudio final
{
public:
    // Fatal (error line, message box, exit -1) when no device or context can be had. Opens the
    // default device, unless a device is handed over (tests: OpenAL Soft's loopback device, which
    // mixes only when asked), which then makes its context with the given attributes and is
    // closed with the interface.
    explicit CoreAudio(ALCdevice* device = nullptr, const int* attributes = nullptr);
    ~CoreAudio();

    CoreAudio(const CoreAudio&) = delete;
    CoreAudio& operator=(const CoreAudio&) = delete;

    // Sends only what differs, byte for byte, from what was sent last. Main thread only.
    void SetListener(const coreVector3& position, const coreVector3& velocity, const coreVector3& direction, const coreVector3& orientation);
    // Moves the listener to the graphics camera; the velocity is the distance moved since the
    // last send times speed over the frame time of the time channel (-1: the plain frame time).
    // Main thread only.
    void UpdateListener(float speed, int timeChannel);

    // Sources, the table and the index are guarded by one lock, since the resource thread's
    // tasks play sounds and may start the music while the main thread plays too: the calls
    // below may be made from any thread.

    // A source that is not playing, handed out in rotation, with the buffer recorded for it;
    // 0 when every source plays. The caller owns the source only while it plays, so it holds
    // LockSources from this call until the source plays (else another thread could be handed
    // the same source in between). A held source (music) is its taker's from this call on, also
    // while it runs dry between two refills, until ReleaseSource.
    unsigned NextSource(unsigned buffer, bool hold = false);
    void ReleaseSource(unsigned source);
    // Stops every source recorded with the buffer and lets it go of it.
    void DetachBuffer(unsigned buffer);
    // The buffer last recorded for the source; 0 when it was never handed out.
    unsigned GetSourceBuffer(unsigned source);
    std::unique_lock<std::recursive_mutex> LockSources() { return std::unique_lock<std::recursive_mutex>(m_sourceLock); }

    std::uint8_t GetNumSources() const { return m_numSources; }
    // The source at a place of the pool, as NextSource counts them.
    unsigned GetSource(std::uint8_t index) const { return index < m_numSources ? m_sources[index] : 0u; }

    // OpenAL refuses negative gains and pitches and non-numbers: this gives the nearest value it
    // takes (0 for a non-number, the largest float for infinity).
    static float ClampLevel(float value);

private:
    ALCdevice* m_device;
    ALCcontext* m_context;

    // The listener as last sent to OpenAL.
    coreVector3 m_listenerPosition;
    coreVector3 m_listenerVelocity;
    coreVector3 m_listenerDirection;
    coreVector3 m_listenerOrientation;
    float m_listenerGain;

    std::unique_ptr<unsigned[]> m_sources;
    std::uint8_t m_numSources;
    std::uint8_t m_currentSource;           // Guarded by m_sourceLock.
    coreAudioTable<unsigned> m_sourceTable; // source -> buffer; guarded by m_sourceLock.
    std::vector<unsigned> m_heldSources;    // Guarded by m_sourceLock.
    std::recursive_mutex m_sourceLock;
};
