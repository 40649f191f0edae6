// Tests of the audio interface: device set-up, the source pool and its table, the listener.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include "engine/audio/CoreAudio.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "tests/engine/audio/coreAudioTestSupport.h"

namespace
{
// Turns a source name into its place in the pool, so the tests can state the rotation in indices
// whatever names OpenAL gave out. The result is -1 for a name outside the pool, such as the 0
// NextSource gives when nothing is free.
int IndexOf(unsigned source)
{
    for (std::uint8_t i = 0u; i < Core::Audio->GetNumSources(); ++i)
    {
        if (Core::Audio->GetSource(i) == source) return i;
    }
    return -1;
}

// Asks OpenAL itself, not the interface, so it shows what was really sent. The count must match
// the parameter (1 for the gain, 3 for position and velocity, 6 for the orientation), since OpenAL
// writes as many values as the parameter has.
std::vector<float> Listener(ALenum parameter, int count)
{
    std::vector<float> values(static_cast<std::size_t>(count), 0.0f);
    alGetListenerfv(parameter, values.data());
    return values;
}

// Fatal hook of the death test: it puts the text on stderr, where EXPECT_EXIT looks for its
// pattern.
void QuietFatal(const char* text)
{
    std::fprintf(stderr, "fatal: %s\n", text);
}
}

// There is no upper limit at 1: 7 passes unchanged, and only infinity is cut, to FLT_MAX. NaN ends
// at 0 like the negative values. EXPECT_EQ takes -0 and 0 as equal, so that row holds the value
// and not its sign.
TEST(coreAudioLevels, ClampsToWhatOpenALTakes)
{
    const struct
    {
        float value, clamped;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {7.0f, 7.0f}, {-0.5f, 0.0f}, {-0.0f, 0.0f}, {NAN, 0.0f}, {INFINITY, FLT_MAX}, {-INFINITY, 0.0f}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(CoreAudio::ClampLevel(row.value), row.clamped);
    }
}

TEST(CoreAudio, StartUpLogsTheDevice)
{
    coreTestAudio audio(coreAudioConfig(""));
    const std::string lines = audio.Lines();
    const std::vector<std::string> order = {"<span class=\"header\">Audio Interface</span>", "OpenAL context created", "Audio Device Information",
                                            "<li><b>Device:</b> ", "<li><b>Vendor:</b> ", "<li><b>Renderer:</b> ", "<li><b>Version:</b> ", "</ul>"};
    // Each search starts where the last text was found, which makes the list an order and not just
    // a set of texts.
    std::size_t position = 0u;
    for (const std::string& needle : order)
    {
        position = lines.find(needle, position);
        // Must end the test here: with npos as the next start, all later searches would fail too
        // and hide the first missing text.
        ASSERT_NE(position, std::string::npos) << needle << "\n"
                                               << lines;
    }
    EXPECT_EQ(lines.find("Error initializing Audio Interface"), std::string::npos);

    // The extension list is one item with the driver's whole text, longer than a formatted line.
    const std::string extensions = reinterpret_cast<const char*>(alGetString(AL_EXTENSIONS));
    // Guards the next check: an extension list that fits the print ring would prove nothing about
    // long texts.
    ASSERT_GT(extensions.size(), CORE_PRINT_RING_SIZE);
    EXPECT_NE(lines.find("<li>" + extensions + "</li>\n</ul>"), std::string::npos) << lines;
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// The engine plays through no effects, so its context asks for no auxiliary sends (OpenAL Soft
// gives two by default, and keeps their state in every voice); a device handed over keeps the
// rest of its attributes (the loopback's mixing rate).
TEST(CoreAudio, ContextHasNoAuxiliarySends)
{
    const struct
    {
        const char* name;
        coreTestAudio::Options options;
        // The rate to check, or 0 for no check, as the default device's rate is not fixed by the
        // test.
        ALCint frequency;
    } cases[] = {{"default device", coreAudioConfig(""), 0}, {"loopback device", coreLoopbackConfig(), 44100}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Built inside the loop, so each row's engine is gone before the next one starts and the
        // current context is the row's own.
        coreTestAudio audio(row.options);
        ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
        // Starts at -1 so that a query that writes nothing can't pass for zero sends.
        ALCint sends = -1;
        alcGetIntegerv(device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
        EXPECT_EQ(sends, 0);
        if (row.frequency)
        {
            ALCint frequency = 0;
            alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
            EXPECT_EQ(frequency, row.frequency);
        }
        EXPECT_EQ(alcGetError(device), ALC_NO_ERROR);
    }
}

// The pool moves on before it looks, so the first call gives index 1 and index 0 comes sixteenth.
// With all sources idle, the 17th call is back at index 1.
TEST(CoreAudio, SourcesAreHandedOutInRotationAndWrap)
{
    coreTestAudio audio(coreAudioConfig(""));
    ASSERT_EQ(Core::Audio->GetNumSources(), 16u);

    std::vector<int> indices;
    for (unsigned call = 0u; call < 17u; ++call)
    {
        const unsigned source = Core::Audio->NextSource(100u + call);
        indices.push_back(IndexOf(source));
        EXPECT_EQ(Core::Audio->GetSourceBuffer(source), 100u + call);
    }
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}));
    // Index 2 came from the second call, with buffer 101, and the 17 calls don't reach it again;
    // index 1 by now holds 116 in place of 100.
    EXPECT_EQ(Core::Audio->GetSourceBuffer(Core::Audio->GetSource(2)), 101u);
    // 0 names no source, and asking for its buffer gives 0 as well.
    EXPECT_EQ(Core::Audio->GetSourceBuffer(0u), 0u);
}

TEST(CoreAudio, PlayingSourcesAreSkippedAndAllPlayingGivesNone)
{
    coreTestAudio audio(coreAudioConfig(""));
    const coreSilenceBuffer loop;
    // Looping keeps fifteen sources playing for as long as the test needs, so only index 5 is
    // free, however slow the machine is.
    for (std::uint8_t i = 0u; i < 16u; ++i)
    {
        if (i != 5u) loop.PlayOn(Core::Audio->GetSource(i));
    }

    const unsigned free = Core::Audio->NextSource(7u);
    EXPECT_EQ(IndexOf(free), 5);
    // NextSource hands a source out without starting it, so the test has to play it to fill the
    // pool.
    loop.PlayOn(free);

    // One full round finds nothing and records nothing, and leaves the rotation where it was.
    EXPECT_EQ(Core::Audio->NextSource(8u), 0u);
    EXPECT_EQ(Core::Audio->GetSourceBuffer(free), 7u);
    // The rotation still stands at 5, so the next search passes 6, 7 and 8 and finds 9 before it
    // could wrap to 3, although both are free.
    alSourceStop(Core::Audio->GetSource(9u));
    alSourceStop(Core::Audio->GetSource(3u));
    EXPECT_EQ(IndexOf(Core::Audio->NextSource(9u)), 9);
}

TEST(CoreAudio, HeldSourcesAreSkippedUntilReleased)
{
    coreTestAudio audio(coreAudioConfig("[Audio]\nSources = 3\n"));
    // The second argument holds the source: from here on it counts as taken even while it is
    // silent, until ReleaseSource.
    const unsigned held = Core::Audio->NextSource(0u, true);
    ASSERT_NE(held, 0u);

    // Not playing, yet never handed out again while held.
    for (int i = 0; i < 6; ++i) EXPECT_NE(Core::Audio->NextSource(5u), held);
    Core::Audio->ReleaseSource(held);
    bool seen = false;
    // Three calls are one full turn of a pool of three, so the released source has to come up,
    // wherever the rotation stands.
    for (int i = 0; i < 3; ++i) seen = seen || Core::Audio->NextSource(5u) == held;
    EXPECT_TRUE(seen);
}

// The count is kept in eight bits: 300 gives 300 - 256 = 44 sources and 256 gives none. The
// configuration keeps the text as written, and a missing entry is stored with the default of 16.
TEST(CoreAudio, SourceCountComesFromTheConfiguration)
{
    const struct
    {
        const char* config;
        std::uint8_t count;
        const char* stored;
    } cases[] = {
        {"", 16u, "16"},
        {"[Audio]\nSources = 300\n", 44u, "300"},
        {"[Audio]\nSources = 256\n", 0u, "256"},
        {"[Audio]\nSources = 0\n", 0u, "0"},
        {"[Audio]\nSources = 3\n", 3u, "3"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.config);
        coreTestAudio audio(coreAudioConfig(row.config));
        EXPECT_EQ(Core::Audio->GetNumSources(), row.count);
        EXPECT_EQ(Core::Config->GetString("Audio", "Sources", "none"), row.stored);
        if (!row.count)
        {
            // An empty pool has to answer with "no source" like a pool that is fully in use.
            EXPECT_EQ(Core::Audio->NextSource(1u), 0u);
        }
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
}

// The interface remembers what it sent last and compares against that, not against OpenAL's state.
// The test uses this: it overwrites OpenAL's values directly, and whatever still reads as
// overwritten after SetListener was not sent.
TEST(CoreAudio, ListenerIsSentOnlyWhenItChanges)
{
    coreTestAudio audio(coreAudioConfig(""));
    const coreVector3 position(1.0f, 2.0f, 3.0f), velocity(0.5f, 0.0f, 0.0f), direction(0.0f, 1.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    Core::Audio->SetListener(position, velocity, direction, up);
    EXPECT_EQ(Listener(AL_POSITION, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(Listener(AL_VELOCITY, 3), (std::vector<float>{0.5f, 0.0f, 0.0f}));
    // OpenAL keeps the orientation as six values, the direction first and the up vector after it.
    EXPECT_EQ(Listener(AL_ORIENTATION, 6), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}));

    // Values changed behind the interface's back show what it sends again.
    alListener3f(AL_POSITION, 9.0f, 9.0f, 9.0f);
    alListener3f(AL_VELOCITY, 9.0f, 9.0f, 9.0f);
    const float tampered[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, tampered);
    Core::Audio->SetListener(position, velocity, direction, up);
    EXPECT_EQ(Listener(AL_POSITION, 3), (std::vector<float>{9.0f, 9.0f, 9.0f}));
    EXPECT_EQ(Listener(AL_VELOCITY, 3), (std::vector<float>{9.0f, 9.0f, 9.0f}));
    EXPECT_EQ(Listener(AL_ORIENTATION, 6), (std::vector<float>(tampered, tampered + 6)));

    // A changed orientation alone sends both vectors, and nothing else.
    Core::Audio->SetListener(position, velocity, direction, coreVector3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(Listener(AL_ORIENTATION, 6), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(Listener(AL_POSITION, 3), (std::vector<float>{9.0f, 9.0f, 9.0f}));
    EXPECT_EQ(Listener(AL_VELOCITY, 3), (std::vector<float>{9.0f, 9.0f, 9.0f}));
}

TEST(CoreAudio, ListenerFollowsTheCamera)
{
    coreTestAudio::Options options;
    options.camera = true;
    coreTestAudio audio(options);

    // Construction sends the whole camera, also values that equal OpenAL's own defaults.
    alListener3f(AL_VELOCITY, 4.0f, 4.0f, 4.0f);
    // The interface is rebuilt by hand so that the camera is set before the constructor reads it.
    // The new object goes into Core::Audio, where the fixture's shutdown finds and deletes it.
    delete Core::Audio;
    Core::Graphics->SetCamera(coreVector3(0.0f, -70.0f, 51.0f), coreVector3(0.0f, 0.8f, -0.6f), coreVector3(0.0f, 0.0f, 1.0f));
    Core::Audio = new CoreAudio();
    EXPECT_EQ(Listener(AL_POSITION, 3), (std::vector<float>{0.0f, -70.0f, 51.0f}));
    EXPECT_EQ(Listener(AL_VELOCITY, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Listener(AL_ORIENTATION, 6), (std::vector<float>{0.0f, 0.8f, -0.6f, 0.0f, 0.0f, 1.0f}));

    // Later moves give a velocity: distance moved x speed / frame time of the channel.
    CoreSystem::SetFrameTimeSource([]()
                                   { return 0.1f; });
    for (int i = 0; i < 4; ++i) Core::System->UpdateTime();
    CoreSystem::SetFrameTimeSource(nullptr);
    // The frame time is read back and not taken to be 0.1, so the expected velocity rests on the
    // value the interface also sees; the check below keeps it from being a zero divisor.
    const float frame = Core::System->GetTime(-1);
    ASSERT_GT(frame, 0.0f);

    // Only x changes, by 1, so at speed 2 the velocity is 1 x 2 / frame along x; a frame of 0.1
    // would give 20.
    Core::Graphics->SetCamera(coreVector3(1.0f, -70.0f, 51.0f), coreVector3(0.0f, 0.8f, -0.6f), coreVector3(0.0f, 0.0f, 1.0f));
    Core::Audio->UpdateListener(2.0f, -1);
    const std::vector<float> velocity = Listener(AL_VELOCITY, 3);
    EXPECT_FLOAT_EQ(velocity[0], 2.0f / frame);
    EXPECT_EQ(velocity[1], 0.0f);
    EXPECT_EQ(Listener(AL_POSITION, 3), (std::vector<float>{1.0f, -70.0f, 51.0f}));

    // A channel standing still gives no velocity at all.
    Core::System->SetTimeSpeed(1, 0.0f);
    Core::System->UpdateTime();
    Core::Graphics->SetCamera(coreVector3(3.0f, -70.0f, 51.0f), coreVector3(0.0f, 0.8f, -0.6f), coreVector3(0.0f, 0.0f, 1.0f));
    Core::Audio->UpdateListener(2.0f, 1);
    EXPECT_EQ(Listener(AL_VELOCITY, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

// The gain is clamped like any level, so -3 becomes 0, but the configuration keeps the text "-3".
// A missing entry is stored with its default, written as "1.000000".
TEST(CoreAudio, GlobalVolumeIsTheListenerGain)
{
    const struct
    {
        const char* config;
        float gain;
        const char* stored;
    } cases[] = {
        {"", 1.0f, "1.000000"},
        {"[Audio]\nGlobalVolume = 0.25\n", 0.25f, "0.25"},
        {"[Audio]\nGlobalVolume = -3\n", 0.0f, "-3"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.config);
        coreTestAudio audio(coreAudioConfig(row.config));
        EXPECT_EQ(Listener(AL_GAIN, 1)[0], row.gain);
        EXPECT_EQ(Core::Config->GetString("Audio", "GlobalVolume", "none"), row.stored);
        EXPECT_EQ(audio.Lines().find("Error initializing Audio Interface"), std::string::npos);
    }
}

TEST(CoreAudio, DetachingABufferStopsOnlyItsSources)
{
    coreTestAudio audio(coreAudioConfig(""));
    const coreSilenceBuffer first, second;
    // NextSource records the buffer in the pool's table, and PlayOn attaches it in OpenAL;
    // DetachBuffer is checked against both.
    const unsigned a = Core::Audio->NextSource(first.Get());
    first.PlayOn(a);
    const unsigned b = Core::Audio->NextSource(second.Get());
    second.PlayOn(b);
    // Music takes its source with no buffer; detaching "none" must not touch it.
    const unsigned music = Core::Audio->NextSource(0u);
    // The source really plays the first buffer while the table has 0 for it, the state in which
    // DetachBuffer(0) could wrongly match it.
    first.PlayOn(music);

    // Neither a buffer no source was given nor 0 may stop anything, so all three sources have to
    // be playing still.
    Core::Audio->DetachBuffer(4242u);
    Core::Audio->DetachBuffer(0u);
    for (const unsigned source : {a, b, music})
    {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_PLAYING);
    }
    EXPECT_EQ(Core::Audio->GetSourceBuffer(a), first.Get());

    Core::Audio->DetachBuffer(first.Get());
    ALint state = 0, buffer = -1;
    alGetSourcei(a, AL_SOURCE_STATE, &state);
    alGetSourcei(a, AL_BUFFER, &buffer);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(buffer, 0);
    EXPECT_EQ(Core::Audio->GetSourceBuffer(a), 0u);
    alGetSourcei(b, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    // The test attached this buffer itself, so it also takes it off: OpenAL refuses to delete a
    // buffer that a source still holds.
    alSourceStop(music);
    alSourcei(music, AL_BUFFER, 0);
}

TEST(CoreAudioDeathTest, MissingDeviceIsFatal)
{
    // A fresh process: OpenAL reads its driver list only once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set inside the statement, so it only reaches the child process, and before
    // the first device is opened there. The exit code and the text on stderr both have to match.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
            coreLog::SetFatalHook(QuietFatal);
            coreTestAudio audio(coreAudioConfig(""));
        },
        testing::ExitedWithCode(255), "fatal: OpenAL context could not be created \\(ALC Error Code: 0xA00[0-9A-F]\\)");
}

TEST(coreAudioThreads, SourcePoolFromSeveralThreads)
{
    coreTestAudio audio(coreAudioConfig(""));
    // Holds both threads back until both exist, so that their calls really overlap.
    std::atomic<bool> go = false;

    // Two takers (the main thread's sounds and a resource task) and a sound being unloaded.
    const auto take = [&](unsigned buffer)
    {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 3000; ++i)
        {
            // These are two separate calls, and between them the other thread may take the same
            // source or DetachBuffer may clear it. So 0, 11 and 22 are all right here, and any
            // other number means a damaged table.
            const unsigned recorded = Core::Audio->GetSourceBuffer(Core::Audio->NextSource(buffer));
            if (recorded != 0u && recorded != 11u && recorded != 22u) ADD_FAILURE() << recorded;
        }
    };
    std::thread first(take, 11u), second(take, 22u);
    go.store(true);
    for (int i = 0; i < 300; ++i) Core::Audio->DetachBuffer(11u);
    // Both threads must have ended before the table is read for the last time and before the
    // fixture deletes the interface they use.
    first.join();
    second.join();

    for (std::uint8_t i = 0u; i < Core::Audio->GetNumSources(); ++i)
    {
        const unsigned buffer = Core::Audio->GetSourceBuffer(Core::Audio->GetSource(i));
        EXPECT_TRUE(buffer == 0u || buffer == 11u || buffer == 22u) << buffer;
    }
}
