// The audio interface: device and context set-up, the listener, and the source pool.
//
// Sources are handed out round-robin to whoever asks, and belong to the asker only while they
// play; the table remembers which buffer each source was given, so that a sound can tell
// whether a source still plays its buffer and an unloaded sound can take its buffer back. The
// resource thread's tasks (the record sound, the first start of the music) take sources while
// the main thread does, so the index and the table are used under one lock, which a sound also
// holds until its source plays. A music track holds its source for as long as it has it: a
// stream that runs dry for a moment (a busy machine) must not lose its source to the next sound.
#include "engine/audio/CoreAudio.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "engine/graphics/CoreGraphics.h"

static_assert(std::is_same_v<ALuint, unsigned>, "source and buffer names are kept as unsigned");
static_assert(sizeof(coreVector3) == 3u * sizeof(ALfloat), "vectors go to OpenAL as three floats");

namespace
{
bool Differs(const coreVector3& first, const coreVector3& second)
{
    return std::memcmp(&first, &second, sizeof(coreVector3)) != 0;
}

const char* Text(const char* text)
{
    return text ? text : "";
}

// The driver's text with "<", ">" and "&" escaped, as the formatted lines do it.
std::string Escaped(const char* text)
{
    std::string escaped;
    for (const char* c = text; *c; ++c)
    {
        switch (*c)
        {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        default:
            escaped += *c;
            break;
        }
    }
    return escaped;
}

// The context's attribute list: the given one (pairs ending in 0; may be null) with no
// auxiliary sends.
std::vector<int> ContextAttributes(const int* attributes)
{
    // The engine uses no effects, and OpenAL Soft keeps the state of every auxiliary send in
    // each of its voices, whether a source uses it or not: with none asked for (the default is
    // two), its context holds about 800 KiB less.
    std::vector<int> list;
    for (const int* attribute = attributes; attribute && attribute[0] != 0; attribute += 2)
    {
        if (attribute[0] == ALC_MAX_AUXILIARY_SENDS) continue;
        list.insert(list.end(), {attribute[0], attribute[1]});
    }
    list.insert(list.end(), {ALC_MAX_AUXILIARY_SENDS, 0, 0});
    return list;
}
}

CoreAudio::CoreAudio(ALCdevice* device, const int* attributes)
    : m_device(nullptr)
    , m_context(nullptr)
    , m_listenerGain(-1.0f)
    , m_numSources(static_cast<std::uint8_t>(Core::Config->GetInt("Audio", "Sources", 16)))
    , m_currentSource(0u)
{
    m_sourceTable.reserve(16u);

    Core::Log->Header("Audio Interface");

    m_device = device ? device : alcOpenDevice(nullptr);
    if (m_device) m_context = alcCreateContext(m_device, ContextAttributes(attributes).data());
    if (!m_context || !alcMakeContextCurrent(m_context))
    {
        Core::Log->Error("OpenAL context could not be created (ALC Error Code: 0x%04X)", static_cast<unsigned>(alcGetError(m_device)));
    }
    Core::Log->Info("OpenAL context created");

    m_sources = std::make_unique<unsigned[]>(m_numSources);
    if (m_numSources) alGenSources(m_numSources, m_sources.get());

    Core::Log->ListStart(CORE_LOG_INFO, "Audio Device Information");
    Core::Log->ListAdd("<b>Device:</b> %s", Text(alcGetString(m_device, ALC_DEVICE_SPECIFIER)));
    Core::Log->ListAdd("<b>Vendor:</b> %s", Text(alGetString(AL_VENDOR)));
    Core::Log->ListAdd("<b>Renderer:</b> %s", Text(alGetString(AL_RENDERER)));
    Core::Log->ListAdd("<b>Version:</b> %s", Text(alGetString(AL_VERSION)));
    // The extension text is longer than one formatted line may be, so it goes out whole.
    if (Core::Log->IsListOpen()) Core::Log->Write((std::string("<li>") + Escaped(Text(alGetString(AL_EXTENSIONS))) + "</li>").c_str(), false);
    Core::Log->ListEnd();

    // Every stored value then differs from what the camera gives, so all of it reaches OpenAL.
    const coreVector3 unit(1.0f, 0.0f, 0.0f);
    SetListener(unit, unit, unit, unit);
    UpdateListener(0.0f, -1);

    const float volume = Core::Config->GetFloat("Audio", "GlobalVolume", 1.0f);
    if (volume != m_listenerGain)
    {
        m_listenerGain = volume;
        alListenerf(AL_GAIN, ClampLevel(volume));
    }

    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) Core::Log->Warning("Error initializing Audio Interface (AL Error Code: 0x%04X)", static_cast<unsigned>(error));
}

CoreAudio::~CoreAudio()
{
    m_sourceTable.Clear();
    m_heldSources.clear();
    if (m_numSources) alDeleteSources(m_numSources, m_sources.get());
    m_sources.reset();

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);

    Core::Log->Info("Audio Interface shut down");
}

void CoreAudio::SetListener(const coreVector3& position, const coreVector3& velocity, const coreVector3& direction, const coreVector3& orientation)
{
    if (Differs(position, m_listenerPosition))
    {
        m_listenerPosition = position;
        alListenerfv(AL_POSITION, &position.x);
    }
    if (Differs(velocity, m_listenerVelocity))
    {
        m_listenerVelocity = velocity;
        alListenerfv(AL_VELOCITY, &velocity.x);
    }
    if (Differs(direction, m_listenerDirection) || Differs(orientation, m_listenerOrientation))
    {
        m_listenerDirection = direction;
        m_listenerOrientation = orientation;
        const ALfloat both[6] = {direction.x, direction.y, direction.z, orientation.x, orientation.y, orientation.z};
        alListenerfv(AL_ORIENTATION, both);
    }
}

void CoreAudio::UpdateListener(float speed, int timeChannel)
{
    // Without a graphics interface (tools, benchmarks) the camera is OpenAL's default place.
    const coreVector3 position = Core::Graphics ? Core::Graphics->GetCamPosition() : coreVector3(0.0f, 0.0f, 0.0f);
    const coreVector3 direction = Core::Graphics ? Core::Graphics->GetCamDirection() : coreVector3(0.0f, 0.0f, -1.0f);
    const coreVector3 orientation = Core::Graphics ? Core::Graphics->GetCamOrientation() : coreVector3(0.0f, 1.0f, 0.0f);

    const float frameTime = Core::System ? Core::System->GetTime(timeChannel) : 0.0f;
    const coreVector3 velocity = (frameTime != 0.0f) ? (position - m_listenerPosition) * speed / frameTime : coreVector3(0.0f, 0.0f, 0.0f);
    SetListener(position, velocity, direction, orientation);
}

unsigned CoreAudio::NextSource(unsigned buffer, bool hold)
{
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);

    for (std::uint8_t i = 0u; i < m_numSources; ++i)
    {
        m_currentSource = static_cast<std::uint8_t>((m_currentSource + 1u) % m_numSources);
        const unsigned source = m_sources[m_currentSource];
        if (std::find(m_heldSources.begin(), m_heldSources.end(), source) != m_heldSources.end()) continue;

        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
        {
            m_sourceTable.Set(source, buffer);
            if (hold) m_heldSources.push_back(source);
            return source;
        }
    }
    return 0u;
}

void CoreAudio::ReleaseSource(unsigned source)
{
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
    m_heldSources.erase(std::remove(m_heldSources.begin(), m_heldSources.end(), source), m_heldSources.end());
}

void CoreAudio::DetachBuffer(unsigned buffer)
{
    // Music records no buffer for its source; detaching "none" must not stop it.
    if (!buffer) return;

    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
    for (auto& entry : m_sourceTable)
    {
        if (entry.second != buffer) continue;
        alSourceStop(entry.first);
        alSourcei(entry.first, AL_BUFFER, 0);
        entry.second = 0u;
    }
}

unsigned CoreAudio::GetSourceBuffer(unsigned source)
{
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);

    const unsigned* buffer = m_sourceTable.Find(source);
    return buffer ? *buffer : 0u;
}

float CoreAudio::ClampLevel(float value)
{
    if (!(value > 0.0f)) return 0.0f;
    return std::fmin(value, FLT_MAX);
}
