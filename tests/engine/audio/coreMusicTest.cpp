// Tests of music tracks: opening, the two-buffer stream and its refills, the end of a track,
// looping, waiting for a source, pitch and gain, and what is really played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include <AL/al.h>

#include "engine/audio/CoreAudio.h"
#include "engine/audio/coreMusic.h"
#include "engine/audio/coreSound.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreResourceManager.h"
#include "tests/engine/audio/coreAudioTestSupport.h"

namespace
{
std::string Music(const char* name)
{
    return coreTestData(std::string("music/") + name);
}

// A track opened straight from a fixture file.
struct coreTestTrack
{
    explicit coreTestTrack(const char* name)
        : path(Music(name))
        , file(path.c_str())
        , music(&file)
    {
    }
    std::string path;
    coreFile file;
    coreMusic music;
};

// Renders 10 ms of sound at a time and updates the track after each until it reports its end;
// the seconds of sound that took, or a negative value when it did not end within the limit.
float PlayToTheEnd(coreTestAudio& audio, coreMusic* music, float limit)
{
    const std::size_t start = audio.Rendered().Frames();
    bool ended = false;
    if (!coreRenderUntil(
            audio, [&]()
            { return ended; },
            [&]()
            { ended = music->Update(); },
            limit)) return -1.0f;
    return static_cast<float>(audio.Rendered().Frames() - start) / 44100.0f;
}

// Occupies one source of the pool with an endless play of silence.
class coreBusySource final
{
public:
    coreBusySource()
        : m_source(Core::Audio->NextSource(m_silence.Get()))
    {
        m_silence.PlayOn(m_source);
    }
    ~coreBusySource() { Free(); }
    void Free()
    {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
    }
    unsigned Source() const { return m_source; }

private:
    coreSilenceBuffer m_silence;
    unsigned m_source;
};

const std::vector<float> SEQUENCE_TONES = {300.0f, 500.0f, 700.0f, 900.0f};
}

TEST(coreMusic, OpensAndTellsAboutItsStream)
{
    coreTestAudio audio(coreAudioConfig(""));
    const std::string path = Music("sequence.ogg");
    {
        coreMusic music(path.c_str());
        ASSERT_TRUE(music.IsValid());
        EXPECT_EQ(music.GetChannels(), 2);
        EXPECT_EQ(music.GetSampleRate(), 44100);
        EXPECT_NEAR(music.GetTotalTime(), 0.8, 1e-6);
        EXPECT_EQ(music.GetComment("TITLE"), "Intro");
        EXPECT_EQ(music.GetComment("TIT"), "E=Intro");
        EXPECT_NE(music.GetBuffer(0), 0u);
        EXPECT_NE(music.GetBuffer(1), music.GetBuffer(0));
        EXPECT_EQ(music.GetPitch(), 1.0f);
        EXPECT_FALSE(music.GetLoop());
        EXPECT_FALSE(music.IsPlaying());
        EXPECT_EQ(music.GetSource(), 0u);
        EXPECT_NE(audio.Lines().find("Music " + coreLogData(path) + " loaded"), std::string::npos);
        // The resource manager's file handed its data over and can read it again.
        EXPECT_EQ(Core::ResourceManager->RetrieveFile(path.c_str())->GetData(), nullptr);
    }
    EXPECT_NE(audio.Lines().find("Music " + coreLogData(path) + " unloaded"), std::string::npos);

    coreMusic standby;
    EXPECT_FALSE(standby.IsValid());
    EXPECT_EQ(standby.GetComment("TITLE"), "");
    EXPECT_EQ(standby.GetBuffer(0), 0u);
}

// A track streams its file from where it lies, on disk or in its entry's range of an archive: it
// keeps no copy of the file's bytes (the game's tracks are megabytes each). The file here is a
// short track followed by 4 MiB that the decoder never reads (it finds the last page by searching
// back from the end), so a copy would show in the heap; the track plays all the same.
TEST(coreMusic, TrackKeepsNoCopyOfItsFile)
{
    coreTestAudio audio(coreLoopbackConfig());
    const std::size_t padding = std::size_t{4u} << 20u;
    std::vector<std::uint8_t> bytes = coreReadBytes(Music("sequence.ogg"));
    bytes.resize(bytes.size() + padding, 0u);
    const std::string path = audio / "padded.ogg", archivePath = audio / "music.cfa";
    coreWriteBytes(path, bytes);
    {
        coreArchive archive;
        ASSERT_EQ(archive.AddFile(path.c_str()), CORE_OK);
        ASSERT_EQ(archive.Save(archivePath.c_str()), CORE_OK);
    }
    coreArchive archive(archivePath.c_str());
    ASSERT_EQ(archive.GetNumFiles(), 1u);
    coreFile disk(path.c_str());
    // Large blocks may come from mappings of their own, which the heap's count leaves out.
    const auto allocated = []()
    {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };

    const struct
    {
        const char* name;
        coreFile* file;
    } cases[] = {{"a file on disk", &disk}, {"an archive entry", archive.GetFile(std::size_t{0})}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const std::size_t before = allocated();
        coreMusic music(entry.file);
        ASSERT_TRUE(music.IsValid());
        EXPECT_LT(allocated(), before + padding / 4u);

        ASSERT_EQ(music.Play(), CORE_OK);
        const std::size_t start = audio.Rendered().Frames();
        EXPECT_GT(PlayToTheEnd(audio, &music, 3.0f), 0.0f);
        const std::vector<float> mono = audio.Rendered().Mono();
        const std::vector<coreToneRun> runs = coreToneRuns(std::vector<float>(mono.begin() + static_cast<std::ptrdiff_t>(start), mono.end()), 44100.0f, SEQUENCE_TONES, 0.05f);
        EXPECT_EQ(coreToneOrder(runs), SEQUENCE_TONES);
    }
}

TEST(coreMusic, BadFilesLeaveAnInvalidTrackAndOneWarning)
{
    coreTestAudio audio(coreAudioConfig(""));
    const std::vector<std::uint8_t> good = coreReadBytes(Music("tone_660.ogg"));
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* code; // start of the printed error code
    } cases[] = {
        {"empty.ogg", {}, "0xFFFFFF7C"},
        {"text.ogg", {'h', 'e', 'l', 'l', 'o'}, "0xFFFFFF"},
        {"sound.ogg", coreReadBytes(coreTestData("sounds/mono8_22050.wav")), "0xFFFFFF"},
        {"cut.ogg", std::vector<std::uint8_t>(good.begin(), good.begin() + 2000), "0xFFFFFF"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = audio / row.name;
        coreWriteBytes(path, row.bytes);
        coreFile file(path.c_str());
        coreMusic music(&file);
        EXPECT_FALSE(music.IsValid());
        EXPECT_EQ(music.GetBuffer(0), 0u);
        EXPECT_EQ(music.Play(), CORE_BAD_DATA);
        EXPECT_FALSE(music.Update());
        EXPECT_FALSE(music.IsPlaying());

        const std::string warning = "<span class=\"warning\">Music " + coreLogData(path) + " is not a valid OGG-file <span class=\"data\">&#40;OV Error Code: " + row.code;
        EXPECT_EQ(coreCount(audio.Lines(), warning), 1u) << audio.Lines();
    }

    // A missing file was reported by the file; the track says nothing more.
    const std::string missing = audio / "missing.ogg";
    coreMusic music(missing.c_str());
    EXPECT_FALSE(music.IsValid());
    EXPECT_EQ(audio.Lines().find("Music " + coreLogData(missing)), std::string::npos);
    coreMusic none(static_cast<coreFile*>(nullptr));
    EXPECT_FALSE(none.IsValid());
}

TEST(coreMusic, BufferFormatFollowsTheChannels)
{
    coreTestAudio audio(coreAudioConfig(""));
    const struct
    {
        const char* name;
        ALint channels, frequency;
    } cases[] = {{"mono_22050.ogg", 1, 22050}, {"sequence.ogg", 2, 44100}, {"three_channels.ogg", 2, 44100}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreTestTrack track(row.name);
        ASSERT_EQ(track.music.Play(), CORE_OK);
        EXPECT_EQ(coreBufferInt(track.music.GetBuffer(0), AL_CHANNELS), row.channels);
        EXPECT_EQ(coreBufferInt(track.music.GetBuffer(0), AL_BITS), 16);
        EXPECT_EQ(coreBufferInt(track.music.GetBuffer(0), AL_FREQUENCY), row.frequency);
        EXPECT_EQ(coreSourceInt(track.music.GetSource(), AL_BUFFERS_QUEUED), 2);
        track.music.Stop();
    }
}

TEST(coreMusic, RefillSizeFollowsThePitch)
{
    coreTestAudio audio(coreAudioConfig(""));
    const struct
    {
        float pitch;
        ALint bytes; // 0: the refill fails
    } cases[] = {{1.0f, 16384}, {0.5f, 8192}, {2.0f, 32768}, {3.99f, 65372}, {5.0f, 65536}, {0.0f, 0}, {-1.0f, 0}, {0.00001f, 0}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pitch);
        coreTestTrack track("tone_440.ogg");
        ASSERT_EQ(track.music.Play(), CORE_OK);
        track.music.SetPitch(row.pitch);

        unsigned buffer = 0u;
        alGenBuffers(1, &buffer);
        EXPECT_EQ(track.music.StreamBuffer(buffer), row.bytes != 0);
        EXPECT_EQ(coreBufferInt(buffer, AL_SIZE), row.bytes);
        track.music.Stop();
        alDeleteBuffers(1, &buffer);
    }
}

TEST(coreMusic, StreamsThroughBothBuffersToTheEnd)
{
    coreTestAudio audio(coreLoopbackConfig());
    coreTestTrack track("sequence.ogg");
    ASSERT_EQ(track.music.Play(), CORE_OK);
    const unsigned source = track.music.GetSource();

    // 0.8 s of sound is nine pieces: two filled by Play, then one refill in each update that
    // finds a finished buffer, with never more than the two buffers queued.
    int refills = 0;
    bool ended = false;
    int ends = 0;
    ASSERT_TRUE(coreRenderUntil(
        audio, [&]()
        { return ended; },
        [&]()
        {
            const bool finished = coreSourceInt(source, AL_BUFFERS_PROCESSED) > 0;
            ended = track.music.Update();
            ends += ended;
            const ALint queued = coreSourceInt(source, AL_BUFFERS_QUEUED);
            EXPECT_LE(queued, 2);
            if (finished && queued == 2) ++refills;
        },
        3.0f));
    // The whole track played, and its end was seen within the 10 ms step after it.
    const float seconds = static_cast<float>(audio.Rendered().Frames()) / 44100.0f;
    EXPECT_GE(seconds, 0.8f);
    EXPECT_LE(seconds, 0.82f);
    EXPECT_EQ(refills, 7);

    // Ended: stopped, the source back in the pool, and nothing more to report.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(track.music.GetSource(), 0u);
    EXPECT_FALSE(track.music.IsPlaying());
    EXPECT_FALSE(track.music.Update());
    EXPECT_EQ(coreSourceInt(source, AL_BUFFERS_QUEUED), 0);

    // Rewound: a new play lasts the whole track again.
    ASSERT_EQ(track.music.Play(), CORE_OK);
    EXPECT_GE(PlayToTheEnd(audio, &track.music, 3.0f), 0.8f);
}

TEST(coreMusic, LoopingStartsAgainAtTheEnd)
{
    coreTestAudio audio(coreLoopbackConfig());
    coreTestTrack track("short.ogg");
    track.music.SetLoop(true);
    ASSERT_EQ(track.music.Play(), CORE_OK);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_GT(PlayToTheEnd(audio, &track.music, 2.0f), 0.0f);
        EXPECT_TRUE(track.music.IsPlaying());
        EXPECT_NE(track.music.GetSource(), 0u);
    }
    track.music.SetLoop(false);
    EXPECT_GT(PlayToTheEnd(audio, &track.music, 2.0f), 0.0f);
    EXPECT_FALSE(track.music.IsPlaying());
}

TEST(coreMusic, TrackWaitsForAFreeSource)
{
    coreTestAudio audio(coreAudioConfig("[Audio]\nSources = 1\n"));
    coreTestTrack track("tone_440.ogg");
    {
        coreBusySource busy;
        EXPECT_EQ(track.music.Play(), CORE_PENDING);
        EXPECT_TRUE(track.music.IsPlaying());
        EXPECT_EQ(track.music.GetSource(), 0u);
        EXPECT_FALSE(track.music.Update());
        EXPECT_EQ(track.music.GetSource(), 0u);

        busy.Free();
        EXPECT_FALSE(track.music.Update());
        EXPECT_EQ(track.music.GetSource(), busy.Source());
        EXPECT_EQ(coreSourceInt(busy.Source(), AL_SOURCE_STATE), AL_PLAYING);
        EXPECT_EQ(track.music.Play(), CORE_BAD_STATE);
        track.music.Stop();
    }

    // Stopping a waiting track ends the wait: a source freed later is not taken.
    coreBusySource busy;
    EXPECT_EQ(track.music.Play(), CORE_PENDING);
    track.music.Stop();
    EXPECT_FALSE(track.music.IsPlaying());
    busy.Free();
    EXPECT_FALSE(track.music.Update());
    EXPECT_EQ(track.music.GetSource(), 0u);
}

TEST(coreMusic, SourceStaysTheTracksWhileItRunsDry)
{
    // One source: a long frame lets the stream run dry, and a sound asks for a source then.
    coreTestAudio audio(coreLoopbackConfig("[Audio]\nSources = 1\n"));
    coreFile file(coreTestData("sounds/mono8_22050.wav").c_str());
    coreSound sound;
    ASSERT_EQ(sound.Load(&file), CORE_OK);
    coreTestTrack track("tone_440.ogg");
    ASSERT_EQ(track.music.Play(), CORE_OK);
    const unsigned source = track.music.GetSource();
    ASSERT_TRUE(coreRenderUntil(
        audio, [&]()
        { return coreSourceInt(source, AL_SOURCE_STATE) == AL_STOPPED; },
        []() {}, 2.0f));

    sound.PlayRelative(nullptr, 1.0f, 1.0f, 0.0f, false);
    EXPECT_EQ(sound.GetCurrentSource(), 0u);
    EXPECT_EQ(coreSourceInt(source, AL_BUFFERS_QUEUED), 2);

    // The next update fills both buffers again and plays on.
    EXPECT_FALSE(track.music.Update());
    EXPECT_EQ(track.music.GetSource(), source);
    EXPECT_EQ(coreSourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(coreSourceInt(source, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(coreSourceInt(source, AL_BUFFERS_PROCESSED), 0);

    // Stopped, the track lets the source go.
    track.music.Stop();
    sound.PlayRelative(nullptr, 1.0f, 1.0f, 0.0f, false);
    EXPECT_EQ(sound.GetCurrentSource(), source);
}

TEST(coreMusic, PitchAndGainOfTheSource)
{
    coreTestAudio audio(coreLoopbackConfig("[Audio]\nMusicVolume = 0.49\nSources = 1\n"));

    // The pool's only source last played a 3D sound far to the right.
    coreFile file(coreTestData("sounds/mono8_22050.wav").c_str());
    coreSound sound;
    ASSERT_EQ(sound.Load(&file), CORE_OK);
    sound.PlayPosition(nullptr, 1.0f, 1.0f, 0.0f, false, coreVector3(4.0f, 0.0f, 0.0f));
    const unsigned source = sound.GetCurrentSource();
    ASSERT_TRUE(coreRenderUntil(
        audio, [&]()
        { return !sound.IsPlaying(); },
        []() {}, 2.0f));

    coreTestTrack track("tone_440.ogg");
    track.music.SetPitch(1.5f);
    EXPECT_EQ(track.music.GetPitch(), 1.0f);
    ASSERT_EQ(track.music.Play(), CORE_OK);
    ASSERT_EQ(track.music.GetSource(), source);
    EXPECT_FLOAT_EQ(coreSourceFloat(source, AL_GAIN), 0.49f);
    EXPECT_EQ(coreSourceFloat(source, AL_PITCH), 1.0f);
    EXPECT_EQ(coreSourceInt(source, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(coreSourceInt(source, AL_LOOPING), AL_FALSE);
    float position[3] = {1.0f, 1.0f, 1.0f};
    alGetSourcefv(source, AL_POSITION, position);
    EXPECT_EQ(position[0], 0.0f);

    track.music.SetPitch(1.5f);
    EXPECT_EQ(coreSourceFloat(source, AL_PITCH), 1.5f);
    EXPECT_EQ(track.music.GetPitch(), 1.5f);
    track.music.SetPitch(-2.0f);
    EXPECT_EQ(coreSourceFloat(source, AL_PITCH), 0.0f);
    EXPECT_EQ(track.music.GetPitch(), -2.0f);
    track.music.SetGain(0.25f);
    EXPECT_EQ(coreSourceFloat(source, AL_GAIN), 0.25f);
    track.music.SetGain(-1.0f);
    EXPECT_EQ(coreSourceFloat(source, AL_GAIN), 0.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    track.music.Stop();
}

TEST(coreMusic, PitchZeroEndsTheTrackAtTheNextRefill)
{
    coreTestAudio audio(coreLoopbackConfig());
    coreTestTrack track("tone_440.ogg");
    ASSERT_EQ(track.music.Play(), CORE_OK);
    const unsigned source = track.music.GetSource();
    ASSERT_TRUE(coreRenderUntil(
        audio, [&]()
        { return coreSourceInt(source, AL_BUFFERS_PROCESSED) > 0; },
        []() {}, 2.0f));

    track.music.SetPitch(0.0f);
    EXPECT_TRUE(track.music.Update());
    EXPECT_FALSE(track.music.IsPlaying());
    EXPECT_EQ(track.music.GetSource(), 0u);
}

TEST(coreMusic, TracksShorterThanOneBufferPlayAndEnd)
{
    coreTestAudio audio(coreLoopbackConfig());
    coreTestTrack track("short.ogg");
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(track.music.Play(), CORE_OK);
        // The second buffer has nothing: it is queued empty, not with what it held before.
        EXPECT_EQ(coreBufferInt(track.music.GetBuffer(1), AL_SIZE), 0);
        const float seconds = PlayToTheEnd(audio, &track.music, 2.0f);
        EXPECT_GE(seconds, track.music.GetTotalTime());
        EXPECT_LE(seconds, track.music.GetTotalTime() + 0.02);
    }
}

// A track damaged at its end plays as far as it goes, with one warning that names the file and
// says what was found there.
TEST(coreMusic, DamagedStreamEndsWithoutHanging)
{
    coreTestAudio audio(coreLoopbackConfig());
    // tone_660.ogg: headers up to byte 4031, audio pages from 4031 and 8238 on.
    const std::vector<std::uint8_t> good = coreReadBytes(Music("tone_660.ogg"));
    ASSERT_EQ(good.size(), 8804u);
    std::vector<std::uint8_t> trailing = good;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    std::vector<std::uint8_t> unmarked = good;
    unmarked[8238u + 5u] &= static_cast<std::uint8_t>(~0x04u);
    coreOggSetChecksum(&unmarked, coreOggPages(good).back());
    // The game's tracks are longer than the tail of the file that the check reads.
    const std::vector<std::uint8_t> track = coreReadBytes(coreLongMusic());
    const coreOggPage last = coreOggPages(track).back();
    ASSERT_EQ(last.offset + last.size, track.size());
    const auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t size)
    { return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); };

    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* finding; // none for a whole track
        bool play;           // to its end (a long track would take half a minute of sound)
    } cases[] = {
        {"headers_only", cut(good, 4031u), "its last page has no end mark", true},
        {"cut_in_last_page", cut(good, 8400u), "the file ends before its stream does", true},
        {"bytes_after_end", trailing, "bytes follow the end of its stream", true},
        {"no_end_mark", unmarked, "its last page has no end mark", true},
        {"whole", good, nullptr, true},
        {"long", track, nullptr, false},
        {"long_cut_in_last_page", cut(track, last.offset + 100u), "the file ends before its stream does", false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = audio / (std::string(row.name) + ".ogg");
        coreWriteBytes(path, row.bytes);
        coreFile file(path.c_str());
        coreMusic music(&file);
        ASSERT_TRUE(music.IsValid());
        const std::string damaged = "<span class=\"warning\">Music " + coreLogData(path) + " is damaged: ";
        EXPECT_EQ(coreCount(audio.Lines(), damaged), row.finding ? 1u : 0u) << audio.Lines();
        if (row.finding)
        {
            EXPECT_EQ(coreCount(audio.Lines(), damaged + row.finding), 1u) << audio.Lines();
        }
        if (row.play)
        {
            ASSERT_EQ(music.Play(), CORE_OK);
            EXPECT_GT(PlayToTheEnd(audio, &music, 3.0f), 0.0f);
        }
    }
}

// What is played, mixed by the loopback device in the test's own steps: a busy machine changes
// nothing of what is heard.
TEST(coreMusicPlayback, SamplesPlayInOrderToTheLastOne)
{
    coreTestAudio audio(coreLoopbackConfig());
    coreTestTrack track("sequence.ogg");
    ASSERT_EQ(track.music.Play(), CORE_OK);
    EXPECT_GT(PlayToTheEnd(audio, &track.music, 3.0f), 0.0f);
    coreRenderFor(
        audio, []() {}, 0.1f);

    const std::vector<coreToneRun> runs = coreToneRuns(audio.Rendered().Mono(), 44100.0f, SEQUENCE_TONES, 0.05f);
    ASSERT_EQ(coreToneOrder(runs), SEQUENCE_TONES);
    // Every tone lasts its 0.2 s, the last one too: the end of the stream is played out.
    for (const coreToneRun& run : runs)
    {
        if (run.frequency != 0.0f)
        {
            EXPECT_NEAR(run.seconds, 0.2f, 0.03f) << run.frequency;
        }
    }
}

TEST(coreMusicPlayback, ASourceThatRanDryGoesOnWhereItStopped)
{
    // Frames so long that both queued pieces (186 ms) play out and the source stops: at the
    // start, and in the middle of the track.
    const struct
    {
        const char* name;
        float before; // seconds of normal frames first
        float stall;  // seconds of sound without an update
    } cases[] = {{"at the start", 0.0f, 0.33f}, {"in the middle", 0.35f, 0.3f}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreTestAudio audio(coreLoopbackConfig());
        coreTestTrack track("sequence.ogg");
        ASSERT_EQ(track.music.Play(), CORE_OK);
        coreRenderFor(
            audio, [&]()
            { track.music.Update(); },
            row.before);
        coreRenderFor(
            audio, []() {}, row.stall);
        ASSERT_EQ(coreSourceInt(track.music.GetSource(), AL_SOURCE_STATE), AL_STOPPED);
        EXPECT_GT(PlayToTheEnd(audio, &track.music, 3.0f), 0.0f);

        // After a silence the music goes on: no piece twice, none lost.
        const std::vector<coreToneRun> heard = coreHeardTones(audio.Rendered(), SEQUENCE_TONES);
        ASSERT_EQ(coreToneOrder(heard), SEQUENCE_TONES);
        for (const coreToneRun& run : heard) EXPECT_NEAR(run.seconds, 0.2f, 0.03f) << run.frequency;
    }
}

TEST(coreMusicPlayback, LoopAndRestartsBeginAtTheStart)
{
    coreTestAudio audio(coreLoopbackConfig());
    coreTestTrack track("sequence.ogg");
    const auto update = [&]()
    { track.music.Update(); };
    track.music.SetLoop(true);
    EXPECT_EQ(track.music.Play(), CORE_OK);
    EXPECT_GT(PlayToTheEnd(audio, &track.music, 3.0f), 0.0f);
    track.music.SetLoop(false);
    EXPECT_GT(PlayToTheEnd(audio, &track.music, 3.0f), 0.0f);

    // Stopped in the middle, a new play starts at the beginning; paused, it goes on.
    EXPECT_EQ(track.music.Play(), CORE_OK);
    coreRenderFor(audio, update, 0.3f);
    track.music.Stop();
    coreRenderFor(
        audio, []() {}, 0.1f);
    EXPECT_EQ(track.music.Play(), CORE_OK);
    coreRenderFor(audio, update, 0.1f);
    track.music.Pause();
    coreRenderFor(
        audio, []() {}, 0.1f);
    EXPECT_EQ(track.music.Play(), CORE_OK);
    EXPECT_GT(PlayToTheEnd(audio, &track.music, 3.0f), 0.0f);

    const std::vector<float> order = coreToneOrder(coreToneRuns(audio.Rendered().Mono(), 44100.0f, SEQUENCE_TONES, 0.05f));
    // Two loops, then the stopped play (300, 500), then a start from 300 that goes on after
    // the pause with a later tone (the pieces already queued at the pause are not played).
    ASSERT_GE(order.size(), 11u);
    const std::vector<float> loops(order.begin(), order.begin() + 8);
    EXPECT_EQ(loops, (std::vector<float>{300.0f, 500.0f, 700.0f, 900.0f, 300.0f, 500.0f, 700.0f, 900.0f}));
    EXPECT_EQ(order[8], 300.0f);
    EXPECT_EQ(order[9], 500.0f);
    EXPECT_EQ(order[10], 300.0f);
    EXPECT_EQ(order.back(), 900.0f);
}
