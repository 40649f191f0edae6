// Tests of the music player: adding tracks, the play order and its shuffle, repeat modes,
// lapping and crossfading, deleting tracks in use, and the music start from another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <AL/al.h>
#include <SDL2/SDL.h>

#include "engine/audio/CoreAudio.h"
#include "engine/audio/coreMusicPlayer.h"
#include "engine/audio/coreSound.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreShuffle.h"
#include "engine/foundation/coreThread.h"
#include "tests/engine/audio/coreAudioTestSupport.h"

namespace
{
std::string Music(const char* name)
{
    return coreTestData(std::string("music/") + name);
}

// Adds the fixtures in this order and returns the tracks in the order of addition.
std::vector<coreMusic*> AddTracks(coreMusicPlayer* player, const std::vector<const char*>& names)
{
    std::vector<coreMusic*> tracks;
    for (const char* name : names)
    {
        EXPECT_EQ(player->AddMusicFile(Music(name).c_str()), CORE_OK) << name;
        tracks.push_back(player->GetMusic(static_cast<std::uint32_t>(player->GetNumMusic() - 1u)));
    }
    return tracks;
}

int IndexOf(const std::vector<coreMusic*>& tracks, coreMusic* track)
{
    for (std::size_t i = 0u; i < tracks.size(); ++i)
    {
        if (tracks[i] == track) return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> PlayOrder(coreMusicPlayer* player, const std::vector<coreMusic*>& tracks)
{
    std::vector<int> order;
    for (std::uint32_t i = 0u; i < player->GetNumMusic(); ++i) order.push_back(IndexOf(tracks, player->GetOrderedMusic(i)));
    return order;
}

float SourceGain(coreMusic* track)
{
    float gain = -1.0f;
    alGetSourcef(track->GetSource(), AL_GAIN, &gain);
    return gain;
}

// Feeds a fixed raw frame time and runs frames through the system interface.
class coreSimulatedFrames final
{
public:
    explicit coreSimulatedFrames(float seconds)
    {
        CoreSystem::SetFrameTimeSource([seconds]()
                                       { return seconds; });
    }
    ~coreSimulatedFrames() { CoreSystem::SetFrameTimeSource(nullptr); }
    // One frame; the smoothed frame time it gave.
    float Next() const
    {
        Core::System->UpdateTime();
        return Core::System->GetTime(-1);
    }
};

// A worker thread in step with the main loop's frames, like the resource thread.
class coreTaskThread final : public coreThread
{
public:
    coreTaskThread()
        : coreThread("task_thread")
    {
    }
    ~coreTaskThread() override { StopThread(); }

protected:
    int InitThread() override { return 0; }
    int RunThread() override { return 0; }
    int ExitThread() override { return 0; }
};
}

TEST(coreMusicPlayer, EmptyPlayerHasTheStandByTrack)
{
    coreTestAudio audio(coreAudioConfig(""));
    coreMusicPlayer player;
    coreMusic* standby = player.GetCurrentMusic();
    ASSERT_NE(standby, nullptr);
    EXPECT_FALSE(standby->IsValid());
    EXPECT_EQ(player.GetRepeat(), CORE_MUSIC_REPEAT_LIST);
    EXPECT_EQ(player.GetPosition(), 0u);
    EXPECT_FALSE(player.Update());
    EXPECT_EQ(player.Next(), 1);
    EXPECT_EQ(player.Previous(), 1);
    player.Select(0u);
    player.Shuffle();
    player.Order();
    EXPECT_EQ(player.GetCurrentMusic(), standby);
    EXPECT_EQ(player.DeleteMusic(0u), CORE_BAD_ARGUMENT);

    const coreTimer timer = player.GetFadeTimer();
    EXPECT_EQ(timer.GetSpeed(), 0.0f);
    EXPECT_EQ(timer.GetEnd(), 1.0f);
    EXPECT_EQ(timer.GetMaxLoops(), 1u);
    EXPECT_EQ(timer.GetTimeChannel(), -1);
    EXPECT_FALSE(timer.IsRunning());
}

TEST(coreMusicPlayer, AddingTracks)
{
    coreTestAudio audio(coreAudioConfig(""));
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"sequence.ogg"});
    EXPECT_EQ(player.GetCurrentMusic(), tracks[0]);

    // Not Ogg Vorbis: refused, nothing changes.
    EXPECT_EQ(player.AddMusicFile(coreTestData("sounds/mono8_22050.wav").c_str()), CORE_BAD_ARGUMENT);
    EXPECT_EQ(player.AddMusicFile(static_cast<coreFile*>(nullptr)), CORE_BAD_ARGUMENT);
    EXPECT_EQ(player.GetNumMusic(), 1u);
    EXPECT_EQ(player.GetOrderedMusic(1u), nullptr);

    // Also after a shuffle, new tracks go to the end of the play order.
    coreShuffle::SetClockSeed(42u);
    const std::vector<coreMusic*> more = AddTracks(&player, {"short.ogg", "tone_440.ogg"});
    player.Shuffle();
    coreShuffle::SetClockSeed(std::nullopt);
    coreFile file(Music("mono_22050.ogg").c_str());
    ASSERT_EQ(player.AddMusicFile(&file), CORE_OK);
    EXPECT_EQ(player.GetOrderedMusic(3u), player.GetMusic(3u));
    EXPECT_EQ(player.GetNumMusic(), 4u);
}

TEST(coreMusicPlayer, AddsFromFoldersAndArchives)
{
    coreTestAudio audio(coreAudioConfig(""));
    const std::string folder = audio / "music";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Music("short.ogg"), folder + "/a.ogg");
    std::filesystem::copy_file(Music("mono_22050.ogg"), folder + "/b.OGG");
    std::filesystem::copy_file(Music("short.ogg"), folder + "/c.wav");
    coreWriteText(folder + "/d.ogg", "not music");

    coreMusicPlayer player;
    EXPECT_EQ(player.AddMusicFolder(folder.c_str(), "*.ogg"), CORE_OK);
    EXPECT_EQ(player.GetNumMusic(), 2u);
    EXPECT_EQ(player.AddMusicFolder(folder.c_str(), "d.*"), CORE_BAD_ARGUMENT);
    EXPECT_EQ(player.AddMusicFolder((audio / "none").c_str(), "*"), CORE_BAD_ARGUMENT);
    EXPECT_EQ(player.GetNumMusic(), 2u);

    coreArchive archive;
    for (const char* name : {"x.ogg", "y.txt", "z.ogg"})
    {
        const std::vector<std::uint8_t> bytes = coreReadBytes(Music(std::strcmp(name, "y.txt") ? "short.ogg" : "sequence.ogg"));
        auto data = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(data.get(), bytes.data(), bytes.size());
        ASSERT_EQ(archive.AddFile(std::make_unique<coreFile>(name, std::move(data), static_cast<std::uint32_t>(bytes.size()))), CORE_OK);
    }
    const std::string path = audio / "tracks.cfa";
    ASSERT_EQ(archive.Save(path.c_str()), CORE_OK);

    coreMusicPlayer fromArchive;
    EXPECT_EQ(fromArchive.AddMusicArchive(path.c_str(), "*.OGG"), CORE_OK);
    EXPECT_EQ(fromArchive.GetNumMusic(), 2u);
    EXPECT_EQ(fromArchive.AddMusicArchive(path.c_str(), "*.mp3"), CORE_BAD_ARGUMENT);
    EXPECT_EQ(fromArchive.AddMusicArchive((audio / "none.cfa").c_str(), "*"), CORE_BAD_ARGUMENT);
}

TEST(coreMusicPlayer, ShuffleFollowsTheClockSecond)
{
    coreTestAudio audio(coreAudioConfig(""));
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"short.ogg", "short.ogg", "short.ogg"});

    // The orders worked out for the generator's tests: seed 42 gives 1 2 0, seed 1 gives 2 0 1.
    const struct
    {
        std::uint32_t seed;
        std::vector<int> order;
    } cases[] = {{42u, {1, 2, 0}}, {42u, {1, 2, 0}}, {1u, {2, 0, 1}}, {1700000000u, {0, 1, 2}}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.seed);
        coreShuffle::SetClockSeed(row.seed);
        player.Shuffle();
        EXPECT_EQ(PlayOrder(&player, tracks), row.order);
        EXPECT_EQ(player.GetCurrentMusic(), tracks[static_cast<std::size_t>(row.order[0])]);
    }
    coreShuffle::SetClockSeed(std::nullopt);

    player.Order();
    EXPECT_EQ(PlayOrder(&player, tracks), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(player.GetCurrentMusic(), tracks[0]);
}

TEST(coreMusicPlayer, SelectingTheCurrentTrackChangesNothing)
{
    coreTestAudio audio(coreAudioConfig(""));
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"short.ogg", "short.ogg", "short.ogg"});

    player.Select(2u);
    EXPECT_EQ(player.GetCurrentMusic(), tracks[2]);
    EXPECT_EQ(player.GetPosition(), 2u);
    player.Select(3u);
    EXPECT_EQ(player.GetCurrentMusic(), tracks[2]);

    // Seed 1 puts track 2 first: the current track stays, and so does the stored position.
    coreShuffle::SetClockSeed(1u);
    player.Shuffle();
    coreShuffle::SetClockSeed(std::nullopt);
    EXPECT_EQ(player.GetOrderedMusic(0u), tracks[2]);
    EXPECT_EQ(player.GetCurrentMusic(), tracks[2]);
    EXPECT_EQ(player.GetPosition(), 2u);
    player.Select(0u);
    EXPECT_EQ(player.GetPosition(), 2u);
}

// The current track keeps its place when a track before it goes: its stored position follows
// it, so the next track is the one after it, and in list mode the last one is not skipped.
TEST(coreMusicPlayer, DeletingATrackBeforeTheCurrentOneKeepsItsPosition)
{
    // The plays are heard on the loopback device's clock (10 ms of sound per step), so a busy
    // machine cannot make them take longer than the limit.
    coreTestAudio audio(coreLoopbackConfig());
    {
        coreMusicPlayer player;
        const std::vector<coreMusic*> tracks = AddTracks(&player, {"short.ogg", "short.ogg", "short.ogg"});
        player.Select(1u);
        ASSERT_EQ(player.DeleteMusic(0u), CORE_OK);
        EXPECT_EQ(player.GetCurrentMusic(), tracks[1]);
        EXPECT_EQ(player.GetPosition(), 0u);
        EXPECT_EQ(player.Next(), 0);
        EXPECT_EQ(player.GetCurrentMusic(), tracks[2]);
        EXPECT_EQ(player.GetPosition(), 1u);
    }

    // Playing in list mode: after the current track ends, the remaining one plays.
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"short.ogg", "short.ogg", "short.ogg"});
    player.SetRepeat(CORE_MUSIC_REPEAT_LIST);
    player.Select(1u);
    ASSERT_EQ(player.GetCurrentMusic()->Play(), CORE_OK);
    ASSERT_EQ(player.DeleteMusic(0u), CORE_OK);
    ASSERT_EQ(player.GetCurrentMusic(), tracks[1]);
    EXPECT_TRUE(tracks[1]->IsPlaying());

    std::vector<int> seen;
    coreRenderUntil(
        audio, [&]()
        { return seen.size() >= 2u; },
        [&]()
        {
            if (player.Update()) seen.push_back(IndexOf(tracks, player.GetCurrentMusic()));
            player.Stream();
        },
        3.0f);
    EXPECT_EQ(seen, (std::vector<int>{2, 1}));
    EXPECT_TRUE(player.GetCurrentMusic()->IsPlaying());
}

TEST(coreMusicPlayer, NextAndPreviousWrapAround)
{
    coreTestAudio audio(coreAudioConfig(""));
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"short.ogg", "short.ogg", "short.ogg"});
    const struct
    {
        bool next;
        int result;
        std::uint32_t position;
    } steps[] = {{true, 0, 1u}, {true, 0, 2u}, {true, 1, 0u}, {false, 1, 2u}, {false, 0, 1u}, {false, 0, 0u}, {false, 1, 2u}};
    for (const auto& step : steps)
    {
        EXPECT_EQ(step.next ? player.Next() : player.Previous(), step.result);
        EXPECT_EQ(player.GetPosition(), step.position);
        EXPECT_EQ(player.GetCurrentMusic(), tracks[step.position]);
    }
}

TEST(coreMusicPlayer, RepeatModesChooseWhatComesNext)
{
    // On the loopback device's clock: the modes that stop are heard for 0.8 s of sound whatever
    // the machine's load, long enough for every end they have and more.
    coreTestAudio audio(coreLoopbackConfig());
    const struct
    {
        coreMusicRepeat repeat;
        std::vector<int> currentAfterEnds; // the current track after each end
        bool playsAfterwards;
    } cases[] = {
        {CORE_MUSIC_REPEAT_LIST, {1, 2, 0, 1, 2, 0}, true},
        {CORE_MUSIC_REPEAT_LIST_ONCE, {1, 2, 2}, false},
        {CORE_MUSIC_REPEAT_SINGLE, {0, 0, 0, 0}, true},
        {CORE_MUSIC_REPEAT_NONE, {0}, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.repeat);
        coreMusicPlayer player;
        const std::vector<coreMusic*> tracks = AddTracks(&player, {"short.ogg", "short.ogg", "short.ogg"});
        player.SetRepeat(row.repeat);
        ASSERT_EQ(player.GetCurrentMusic()->Play(), CORE_OK);

        // The current track changes only in the frames in which Update reports an end.
        std::vector<int> seen;
        coreMusic* current = player.GetCurrentMusic();
        coreRenderUntil(
            audio, [&]()
            { return seen.size() >= row.currentAfterEnds.size() + (row.playsAfterwards ? 0u : 2u); },
            [&]()
            {
                const bool ended = player.Update();
                player.Stream();
                if (ended) seen.push_back(IndexOf(tracks, player.GetCurrentMusic()));
                EXPECT_TRUE(ended || player.GetCurrentMusic() == current);
                current = player.GetCurrentMusic();
            },
            row.playsAfterwards ? 3.0f : 0.8f);
        if (row.playsAfterwards) seen.resize(std::min(seen.size(), row.currentAfterEnds.size()));
        EXPECT_EQ(seen, row.currentAfterEnds);
        EXPECT_EQ(player.GetCurrentMusic()->IsPlaying(), row.playsAfterwards);
    }
}

TEST(coreMusicPlayer, OneTrackInListModeStartsAgain)
{
    // The track's length is read on the loopback device's clock (10 ms of sound per step), so a
    // busy machine cannot make a whole play look short.
    coreTestAudio audio(coreLoopbackConfig());
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"sequence.ogg"});
    ASSERT_EQ(tracks[0]->Play(), CORE_OK);

    int steps = 0;
    std::vector<float> lengths;
    coreRenderUntil(
        audio, [&]()
        { return lengths.size() >= 2u; },
        [&]()
        {
            ++steps;
            const bool ended = player.Update();
            player.Stream();
            if (!ended) return;
            lengths.push_back(static_cast<float>(steps) * 0.01f);
            steps = 0;
            EXPECT_TRUE(tracks[0]->IsPlaying());
            EXPECT_EQ(player.GetCurrentMusic(), tracks[0]);
        },
        4.0f);
    ASSERT_EQ(lengths.size(), 2u);
    // The whole track (four tones of 0.2 s) each time: it was rewound, not carried on from its end.
    for (const float seconds : lengths) EXPECT_GT(seconds, 0.75f);
}

TEST(coreMusicPlayer, ChangingTracksWhilePlayingLaps)
{
    // On the loopback device the first track is still in its middle at the change, however long
    // the machine took to get there.
    coreTestAudio audio(coreLoopbackConfig());
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"tone_440.ogg", "tone_660.ogg"});
    ASSERT_EQ(tracks[0]->Play(), CORE_OK);
    coreRenderFor(
        audio, [&]()
        { player.Update(); },
        0.15f);

    player.Select(1u);
    EXPECT_EQ(player.GetCurrentMusic(), tracks[1]);
    EXPECT_EQ(player.GetPreviousMusic(), nullptr);
    EXPECT_FALSE(tracks[0]->IsPlaying());
    EXPECT_EQ(tracks[0]->GetSource(), 0u);
    EXPECT_TRUE(tracks[1]->IsPlaying());
    EXPECT_NE(tracks[1]->GetSource(), 0u);

    // Not playing: selecting only changes the current track.
    tracks[1]->Stop();
    player.Select(0u);
    EXPECT_EQ(player.GetCurrentMusic(), tracks[0]);
    EXPECT_FALSE(tracks[0]->IsPlaying());
}

TEST(coreMusicPlayer, CrossfadeFollowsTheFrameTime)
{
    // The fade's gains run from 0 to 1 whatever the music volume is. Nothing is mixed on the
    // loopback device, so neither track can end while a busy machine runs the frames.
    coreTestAudio audio(coreLoopbackConfig("[Audio]\nMusicVolume = 0.49\n", true));
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"tone_440.ogg", "tone_660.ogg"});
    player.SetFadeSpeed(2.0f);
    ASSERT_EQ(tracks[0]->Play(), CORE_OK);

    const coreSimulatedFrames frames(0.02f);
    for (int i = 0; i < 10; ++i) frames.Next();
    player.Select(1u);
    ASSERT_EQ(player.GetPreviousMusic(), tracks[0]);
    ASSERT_TRUE(tracks[1]->IsPlaying());
    ASSERT_TRUE(player.GetFadeTimer().IsRunning());

    float elapsed = 0.0f;
    int frameCount = 0;
    while (player.GetPreviousMusic() && frameCount < 100)
    {
        elapsed += frames.Next();
        ++frameCount;
        player.Update();
        const float value = std::min(1.0f, 2.0f * elapsed);
        EXPECT_NEAR(SourceGain(tracks[1]), value, 1e-4f) << elapsed;
        if (player.GetPreviousMusic())
        {
            EXPECT_NEAR(SourceGain(tracks[0]), 1.0f - value, 1e-4f) << elapsed;
        }
    }

    // Over after 0.5 s of frame time: the old track stopped and rewound, the new one at 1.
    EXPECT_NEAR(elapsed, 0.5f, 0.021f);
    EXPECT_EQ(player.GetPreviousMusic(), nullptr);
    EXPECT_FALSE(tracks[0]->IsPlaying());
    EXPECT_EQ(tracks[0]->GetSource(), 0u);
    EXPECT_FALSE(player.GetFadeTimer().IsRunning());
    EXPECT_EQ(player.GetFadeTimer().GetValue(), 1.0f);
    EXPECT_EQ(SourceGain(tracks[1]), 1.0f);
}

TEST(coreMusicPlayer, DeletedTracksAreNeverTouchedAgain)
{
    // Nothing is mixed on the loopback device, so the tracks still play when they are looked at.
    coreTestAudio audio(coreLoopbackConfig("", true));
    const struct
    {
        const char* name;
        bool fade;
        int deleted; // index in the order of addition; -1 clears the player
        int current; // index (in the remaining tracks) of the current track afterwards, -1: stand-by
        bool playing;
    } cases[] = {
        {"current while playing", false, 0, 0, true},
        {"other while playing", false, 2, 0, true},
        {"fading out", true, 0, 0, true},
        {"fading in", true, 1, 0, true},
        {"cleared while fading", true, -1, -1, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreMusicPlayer player;
        coreMusic* standby = player.GetCurrentMusic();
        AddTracks(&player, {"tone_440.ogg", "tone_660.ogg", "sequence.ogg"});
        player.SetFadeSpeed(row.fade ? 2.0f : 0.0f);
        ASSERT_EQ(player.GetCurrentMusic()->Play(), CORE_OK);
        if (row.fade) player.Select(1u);

        if (row.deleted < 0)
            player.ClearMusic();
        else
            ASSERT_EQ(player.DeleteMusic(static_cast<std::uint32_t>(row.deleted)), CORE_OK);

        // Nothing may name the deleted track any more; AddressSanitizer sees any use of it.
        EXPECT_EQ(player.GetPreviousMusic(), nullptr);
        EXPECT_FALSE(player.GetFadeTimer().IsRunning());
        coreMusic* current = player.GetCurrentMusic();
        EXPECT_EQ(current, row.current < 0 ? standby : player.GetOrderedMusic(static_cast<std::uint32_t>(row.current)));
        EXPECT_EQ(current->IsValid(), row.current >= 0);
        EXPECT_EQ(current->IsPlaying(), row.playing);
        if (row.playing)
            EXPECT_EQ(SourceGain(current), 1.0f);
        else
            EXPECT_EQ(current->GetSource(), 0u);

        // Tracks that remain and are not current are silent.
        for (std::uint32_t i = 0u; i < player.GetNumMusic(); ++i)
        {
            EXPECT_TRUE(player.GetMusic(i) == current || player.GetMusic(i)->GetSource() == 0u) << i;
        }
        const coreSimulatedFrames frames(0.02f);
        for (int i = 0; i < 20; ++i)
        {
            frames.Next();
            player.Update();
        }
    }
}

TEST(coreMusicPlayerPlayback, CrossfadeBlendsTheTwoTracks)
{
    // A 440 Hz track, then a crossfade of one second to a 660 Hz track, in frames of 10 ms of
    // sound each (the loopback device mixes them as the frames go).
    coreTestAudio audio(coreLoopbackConfig("", true));
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"tone_440.ogg", "tone_660.ogg"});
    player.SetFadeSpeed(1.0f);
    const coreSimulatedFrames frames(0.01f);
    for (int i = 0; i < 100; ++i) frames.Next();
    EXPECT_EQ(tracks[0]->Play(), CORE_OK);
    const auto frame = [&]()
    {
        frames.Next();
        player.Update();
        // The refills of the frame's sound, here rather than whenever the music thread wakes.
        player.Stream();
    };
    coreRenderFor(audio, frame, 0.3f);
    player.Select(1u);
    EXPECT_TRUE(coreRenderUntil(
        audio, [&]()
        { return !player.GetPreviousMusic(); },
        frame, 3.0f));
    coreRenderFor(audio, frame, 0.2f);
    const coreRecording& recording = audio.Rendered();

    // Tone amplitudes in windows of 50 ms.
    const std::vector<float> mono = recording.Mono();
    std::vector<float> low, high;
    for (std::size_t start = 0u; start + 2205u <= mono.size(); start += 2205u)
    {
        low.push_back(coreToneAmplitude(mono, start, 2205u, 440.0f, 44100.0f));
        high.push_back(coreToneAmplitude(mono, start, 2205u, 660.0f, 44100.0f));
    }
    const float full = *std::max_element(low.begin(), low.end());
    ASSERT_GT(full, 0.1f);
    EXPECT_NEAR(*std::max_element(high.begin(), high.end()), full, 0.1f * full);

    // The fade runs from the first window with the new track to the first without the old one.
    const auto begin = std::find_if(high.begin(), high.end(), [full](float value)
                                    { return value > 0.05f * full; });
    ASSERT_NE(begin, high.end());
    const std::size_t first = static_cast<std::size_t>(begin - high.begin());
    std::size_t last = first;
    while (last < low.size() && low[last] > 0.05f * full) ++last;
    EXPECT_NEAR(static_cast<float>(last - first) * 0.05f, 1.0f, 0.15f);

    // Before it only the old track, after it only the new one, and in its middle both at about
    // half their level; the old one fades out steadily.
    for (std::size_t i = 2u; i + 1u < first; ++i) EXPECT_LT(high[i], 0.05f * full) << i;
    for (std::size_t i = last + 1u; i < low.size(); ++i) EXPECT_LT(low[i], 0.05f * full) << i;
    const std::size_t middle = (first + last) / 2u;
    EXPECT_NEAR(low[middle], 0.5f * full, 0.15f * full);
    EXPECT_NEAR(high[middle], 0.5f * full, 0.15f * full);
    for (std::size_t i = first + 1u; i < last; ++i) EXPECT_LE(low[i], low[i - 1u] + 0.05f * full) << i;
}

TEST(coreAudioThreads, MusicStartsFromAnotherThreadWhileTheMainThreadPlays)
{
    coreTestAudio audio(coreAudioConfig("", true));
    coreFile file(coreTestData("sounds/mono8_22050.wav").c_str());
    coreSound sound;
    ASSERT_EQ(sound.Load(&file), CORE_OK);

    coreMusicPlayer player;
    AddTracks(&player, {"tone_440.ogg", "tone_660.ogg", "sequence.ogg"});
    coreShuffle::SetClockSeed(42u);
    player.Shuffle();
    coreShuffle::SetClockSeed(std::nullopt);

    // The game's start-up task: it waits a few frames, then starts the current track unless it
    // already plays; and the record sound's task plays a sound from the same thread.
    std::atomic<bool> started = false;
    coreTaskThread thread;
    thread.AttachFunction([&]()
                          {
        if (Core::System->GetCurrentFrame() < 10u) return 10;
        coreMusic* music = player.GetCurrentMusic();
        if (music->IsPlaying()) return 10;
        music->Play();
        started.store(true);
        return 0; });
    std::atomic<int> sounds = 0;
    thread.AttachFunction([&]()
                          {
        sound.PlayRelative(nullptr, 0.15f, 1.0f, 0.0f, false);
        return ++sounds < 200 ? 1 : 0; });
    ASSERT_NE(thread.StartThread(), nullptr);

    // The main thread's frames: the player's update, the pitch, and sounds of its own. The
    // worker runs once a frame, so its 200 runs take 200 frames and at least as many wake-ups:
    // the bound is against a hang.
    const coreSimulatedFrames frames(0.016f);
    const auto frame = [&]()
    {
        frames.Next();
        player.Update();
    };
    const bool done = coreRunUntil([&]()
                                   { return started.load() && sounds.load() >= 200; },
                                   [&]()
                                   {
                                       frame();
                                       player.GetCurrentMusic()->SetPitch(1.05f);
                                       sound.PlayRelative(nullptr, 0.08f, 1.0f, 0.0f, false);
                                   },
                                   60.0f);
    thread.StopThread();
    ASSERT_TRUE(done);

    coreMusic* music = player.GetCurrentMusic();
    EXPECT_TRUE(music->IsPlaying());
    ASSERT_NE(music->GetSource(), 0u);
    // The music thread streams on: in the middle of a refill, or after the source ran dry on a
    // busy machine, one buffer may be off the queue for a moment; both are back soon after. The
    // frames go on meanwhile, so a track that ends on the way is followed by the next one.
    unsigned source = 0u;
    EXPECT_TRUE(coreRunUntil([&]()
                             {
                                 source = player.GetCurrentMusic()->GetSource();
                                 return source != 0u && coreSourceInt(source, AL_BUFFERS_QUEUED) == 2; },
                             frame, 60.0f))
        << (source ? coreSourceInt(source, AL_BUFFERS_QUEUED) : -1) << " buffers queued";
    EXPECT_EQ(Core::Audio->GetSourceBuffer(source), 0u);
}

TEST(coreAudioThreads, TheMusicThreadStreamsWhileTheFramesOnlyChangeTracks)
{
    coreTestAudio audio(coreLoopbackConfig());
    coreMusicPlayer player;
    const std::vector<coreMusic*> tracks = AddTracks(&player, {"tone_440.ogg", "tone_660.ogg"});
    ASSERT_EQ(tracks[0]->Play(), CORE_OK);

    // After each 10 ms of sound the music thread is given the time to take back what the source
    // finished and refill it; nothing else refills. A late step ends the run at once.
    bool late = false;
    const auto waitForTheThread = [&]()
    {
        const unsigned source = player.GetCurrentMusic()->GetSource();
        late = !coreRunUntil([&]()
                             { return coreSourceInt(source, AL_BUFFERS_PROCESSED) == 0 && coreSourceInt(source, AL_BUFFERS_QUEUED) == 2; },
                             []() {}, 10.0f);
    };
    coreRenderUntil(
        audio, [&]()
        { return late; },
        waitForTheThread, 0.5f);
    ASSERT_FALSE(late);

    // The frames change the track and set its gain while the thread streams.
    player.Next();
    ASSERT_EQ(player.GetCurrentMusic(), tracks[1]);
    coreRenderUntil(
        audio, [&]()
        { return late; },
        [&]()
        {
            EXPECT_FALSE(player.Update());
            player.GetCurrentMusic()->SetPitch(1.0f);
            player.GetCurrentMusic()->SetGain(1.0f);
            waitForTheThread();
        },
        0.5f);
    ASSERT_FALSE(late);
    EXPECT_EQ(coreSourceInt(tracks[1]->GetSource(), AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(tracks[0]->GetSource(), 0u);

    // Half a second of each tone, never a silence: the source never ran dry.
    const std::vector<coreToneRun> heard = coreHeardTones(audio.Rendered(), {440.0f, 660.0f});
    ASSERT_EQ(coreToneOrder(heard), (std::vector<float>{440.0f, 660.0f}));
    EXPECT_NEAR(heard[0].seconds, 0.5f, 0.03f);
    EXPECT_NEAR(heard[1].seconds, 0.5f, 0.03f);
    const std::vector<coreToneRun> runs = coreToneRuns(audio.Rendered().Mono(), 44100.0f, {440.0f, 660.0f}, 0.05f);
    EXPECT_EQ(runs.size(), 2u);
}
