// Tests of the application object in its own loop, driven by a script of keys, clicks and
// touches: a game started with C held or with a touch near a corner runs in the special mode and
// the next one without is normal; after every game the floor comes back flat in the next
// palette; while paused the online client still works; a new track plays at the music volume in
// play and at half of it while paused and on the results page; the title and pause pages are
// idle frames, play and the results page not.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <AL/al.h>
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_timer.h>

#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreProgram.h"
#include "game/Globals.h"
#include "game/InitResources.h"
#include "game/cBackground.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "tests/game/cAppTestSupport.h"
#include "tests/game/cTestEvents.h"

namespace
{
constexpr float FRAME_TIME = 1.0f / 60.0f;

void Push(SDL_Event event)
{
    SDL_PushEvent(&event);
}
// A finger at a place given as SDL gives it: 0 to 1 across the window, y down.
SDL_Event Finger(bool down, float x, float y, SDL_FingerID finger = 0)
{
    SDL_Event event = {};
    event.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

// The gain of the current track's source; -1 without one.
float TrackGain()
{
    float gain = -1.0f;
    const unsigned source = g_pMusicPlayer->GetCurrentMusic()->GetSource();
    if (source) alGetSourcef(source, AL_GAIN, &gain);
    return gain;
}

// A script of steps, one called per frame until it reports it is done; each step has a limit of
// frames, after which the run ends as failed.
class cScript final
{
public:
    using Step = std::function<bool()>;

    void Add(const std::string& what, Step step, int limit = 600) { m_steps.push_back({what, std::move(step), limit}); }
    void Do(const std::string& what, const std::function<void()>& action)
    {
        Add(what, [action]
            {
            action();
            return true; });
    }
    void Wait(int frames)
    {
        auto left = std::make_shared<int>(frames);
        Add(
            "wait", [left]
            { return --*left <= 0; },
            frames + 1);
    }
    // Waits on something that takes real time (a transfer, a track playing out).
    void WaitReal(const std::string& what, const std::function<bool()>& condition)
    {
        Add(
            what, [condition]
            {
            if (condition()) return true;
            SDL_Delay(2u);
            return false; },
            5000);
    }

    // The frame time source.
    float Next()
    {
        if (m_steps.empty()) return FRAME_TIME;
        sStep& step = m_steps.front();
        if (step.step())
        {
            m_steps.pop_front();
            m_frames = 0;
        }
        else if (++m_frames > step.limit)
        {
            m_failure = "timed out at: " + step.what;
            m_steps.clear();
        }
        if (m_steps.empty())
        {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            Push(quit);
        }
        return FRAME_TIME;
    }
    bool Finished() const { return m_steps.empty() && m_failure.empty(); }
    const std::string& GetFailure() const { return m_failure; }

private:
    struct sStep
    {
        std::string what;
        Step step;
        int limit;
    };
    std::deque<sStep> m_steps;
    int m_frames = 0;
    std::string m_failure;
};

bool OnTitle()
{
    return g_pMenu->GetCurSurface() == MENU_TITLE && !g_pMenu->GetTransition().IsRunning();
}

// Escape pressed and let go over the intro's first frames.
void SkipIntro(cScript& script)
{
    script.Wait(2);
    script.Do("skip the intro", []
              { Push(KeyEvent(SDL_SCANCODE_ESCAPE, true)); });
    script.Wait(1);
    script.Do("", []
              { Push(KeyEvent(SDL_SCANCODE_ESCAPE, false)); });
}

// Starts a game from the title with START, with C held or fingers down (or neither) since two
// frames before the click.
void StartGame(cScript& script, bool keyC, const std::vector<SDL_Event>& fingers, bool special)
{
    script.Add("the title", OnTitle);
    script.Do("hold", [keyC, fingers]
              {
        EXPECT_TRUE(Core::System->IsFrameIdle()) << "the title page";
        if (keyC) Push(KeyEvent(SDL_SCANCODE_C, true));
        for (const SDL_Event& finger : fingers) Push(finger); });
    script.Wait(2);
    script.Do("point at START", []
              { Push(MouseMotionAt(g_pMenu->m_start)); });
    script.Wait(1);
    script.Do("click START", []
              { Push(MouseButtonEvent(true)); });
    script.Add(
        "a game", []
        { return g_pGame != nullptr; },
        5);
    script.Do("check the mode", [special]
              {
        EXPECT_FALSE(Core::System->IsFrameIdle()) << "in play";
        EXPECT_EQ(g_pGame->IsSpecial(), special);
        EXPECT_EQ(g_bUpsideDown, special);
        EXPECT_EQ(Core::Graphics->GetCamOrientation(), coreVector3(0.0f, 0.0f, special ? -1.0f : 1.0f)) << "the camera";
        Push(MouseButtonEvent(false));
        Push(KeyEvent(SDL_SCANCODE_C, false));
        Push(Finger(false, 0.5f, 0.5f, 0));
        Push(Finger(false, 0.5f, 0.5f, 1)); });
    script.Wait(80); // past the fade into the game
}

// A special game lost: the application ends it, then the floor is flat again in the next
// palette, whose first colour is given.
void LoseSpecialGame(cScript& script, const coreVector3& firstColor, float mirror)
{
    script.Do("a hole row, then the rock out", []
              {
        const bool holes[8] = {true, true, true, true, true, true, true, true};
        g_pBackground->UpdateRow(30, holes);
        g_pGame->GetRock().SetPosition(coreVector3(0.0f, 0.0f, -200.0f)); });
    script.Add(
        "the game ends", []
        { return g_pGame == nullptr; },
        5);
    script.Do("the floor after the game", [firstColor, mirror]
              {
        const coreVector3& color = g_pBackground->GetPaletteColor(0);
        EXPECT_NEAR(color.x, firstColor.x, 2e-3f);
        EXPECT_NEAR(color.y, firstColor.y, 2e-3f);
        EXPECT_NEAR(color.z, firstColor.z, 2e-3f);
        EXPECT_EQ(g_pBackground->GetMirror(), mirror);
        int holes = 0;
        for (int i = 0; i < 2048; ++i) holes += g_pBackground->GetHeightTable()[i] != 0.0f ? 1 : 0;
        EXPECT_EQ(holes, 0) << "a fresh flat floor";
        EXPECT_EQ(g_fTargetSpeed, 1.0f);
        EXPECT_EQ(g_fCurrentSpeed, 1.0f);
        EXPECT_FALSE(g_bUpsideDown); });
    script.Wait(1);
    script.Do("the camera", []
              { EXPECT_EQ(Core::Graphics->GetCamOrientation(), coreVector3(0.0f, 0.0f, 1.0f)); });
}

// Waits for the next track and checks it plays at the music volume times the factor; the action
// runs in every frame of the wait.
void ExpectNextTrackGain(cScript& script, const std::string& what, float factor, const std::function<void()>& everyFrame = {})
{
    auto position = std::make_shared<std::uint32_t>(0u);
    script.Do("the track now", [position]
              { *position = g_pMusicPlayer->GetPosition(); });
    script.WaitReal("the next track " + what, [position, everyFrame]
                    {
        if (everyFrame) everyFrame();
        return g_pMusicPlayer->GetPosition() != *position && g_pMusicPlayer->GetCurrentMusic()->GetSource() != 0u; });
    script.Do("its gain " + what, [what, factor]
              {
        const float volume = Core::Config->GetFloat("Audio", "MusicVolume", -1.0f);
        EXPECT_NEAR(volume, 0.49f, 1e-6f);
        EXPECT_NEAR(TrackGain(), volume * factor, 1e-6f) << what; });
}
}

TEST(CoreAppTest, ModesFloorClientAndMusicAroundGames)
{
    // Short tracks, so that they change within the run.
    cAppRun app(3u, {"tone_440.ogg", "sequence.ogg", "tone_660.ogg"});
    cScript script;
    SkipIntro(script);

    // C held: special; the first game's end turns the floor to the hue-shifted palette.
    StartGame(script, true, {}, true);
    LoseSpecialGame(script, coreVector3(0.372f, 0.443f, 0.95f), -1.0f);
    // A touch just within a tenth of the window of a corner (0.415 from the middle on both
    // axes): special; then the grey palette.
    StartGame(script, false, {Finger(true, 0.915f, 0.085f)}, true);
    LoseSpecialGame(script, coreVector3(0.8272f, 0.8272f, 0.8272f), 1.0f);
    // A touch near the right edge but not near a corner, and one just outside a tenth of a
    // corner (0.385 from the middle): normal.
    StartGame(script, false, {Finger(true, 0.97f, 0.5f, 0), Finger(true, 0.885f, 0.115f, 1)}, false);

    // In play a new track gets the whole music volume; the floor is kept whole meanwhile, so
    // the rock stays in play however long the track takes.
    ExpectNextTrackGain(script, "in play", 1.0f, []
                        {
        const bool floor[8] = {};
        for (int row = 0; row < 64; ++row) g_pBackground->UpdateRow(row, floor);
        ASSERT_GE(g_pGame->GetRock().GetPosition().z, ROCK_OUT); });

    // Paused, the game stands still and the client still logs in.
    auto gameTime = std::make_shared<float>(0.0f);
    script.Do("pause", []
              { Push(KeyEvent(SDL_SCANCODE_ESCAPE, true)); });
    script.Wait(1);
    script.Do("paused", [gameTime]
              {
        Push(KeyEvent(SDL_SCANCODE_ESCAPE, false));
        ASSERT_TRUE(g_bPause);
        EXPECT_TRUE(Core::System->IsFrameIdle()) << "paused";
        *gameTime = g_pGame->GetTime();
        EXPECT_EQ(g_pOnline->GetAPI()->SendLogin(true, "Rock Star", "token-1", false, nullptr), GJ_OK); });
    script.WaitReal("the login while paused", []
                    { return g_pOnline->GetAPI()->IsConnected(); });
    script.Do("still paused", [gameTime]
              {
        EXPECT_TRUE(g_bPause);
        EXPECT_EQ(g_pGame->GetTime(), *gameTime);
        EXPECT_EQ(Core::System->GetTimeSpeed(0), 0.0f);
        EXPECT_EQ(Core::System->GetTimeSpeed(1), 0.0f); });
    ExpectNextTrackGain(script, "while paused", 0.5f);

    // Resumed, then lost: the results page.
    script.Do("resume", []
              { Push(KeyEvent(SDL_SCANCODE_ESCAPE, true)); });
    script.Wait(1);
    script.Do("the rock out", []
              {
        Push(KeyEvent(SDL_SCANCODE_ESCAPE, false));
        EXPECT_FALSE(g_bPause);
        g_pGame->GetRock().SetPosition(coreVector3(0.0f, 0.0f, -200.0f)); });
    script.Add(
        "the results page", []
        { return g_pMenu->GetCurSurface() == MENU_RESULTS; },
        5);
    script.Do("the game goes on behind the results", []
              { EXPECT_FALSE(Core::System->IsFrameIdle()); });
    ExpectNextTrackGain(script, "on the results page", 0.5f);

    const int exitCode = app.Run([&script]
                                 { return script.Next(); },
                                 [](const sSoundPlay&) {});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(script.Finished()) << script.GetFailure();
}

namespace
{
// Whether every registered program is linked and usable now.
bool AllProgramsLinked()
{
    for (const cProgramEntry& entry : RESOURCE_PROGRAMS)
    {
        const coreResourceHandle* handle = Core::ResourceManager->Load<coreProgram>(entry.name, true, nullptr);
        if (handle->status.load() != CORE_OK) return false;
        if (static_cast<const coreProgram*>(handle->resource.get())->GetStatus() != CORE_PROGRAM_USABLE) return false;
    }
    return true;
}

// A button of the menu clicked as a player clicks it: pointed at, pressed, released a frame
// later (the menu exists only once the run has started).
void ClickButton(cScript& script, const std::string& what, coreButton cMenu::*button)
{
    script.Do("point at " + what, [button]
              { Push(MouseMotionAt((*g_pMenu).*button)); });
    script.Wait(1);
    script.Do("press " + what, []
              { Push(MouseButtonEvent(true)); });
    script.Wait(1);
    script.Do("release " + what, []
              { Push(MouseButtonEvent(false)); });
}

// A normal game lost, and RETURN on its results page (and OK, should it ask) back to the title.
void LoseGame(cScript& script)
{
    script.Do("the rock out", []
              { g_pGame->GetRock().SetPosition(coreVector3(0.0f, 0.0f, -200.0f)); });
    script.Add(
        "the results page", []
        { return g_pMenu->GetCurSurface() == MENU_RESULTS && !g_pMenu->GetTransition().IsRunning(); },
        300);
    ClickButton(script, "RETURN", &cMenu::m_return);
    script.Wait(30);
    script.Add("OK if asked", []
               {
        if (g_pGame) Push(MouseMotionAt(g_pMenu->m_questionOk));
        return true; });
    script.Add("", []
               {
        if (g_pGame) Push(MouseButtonEvent(true));
        return true; });
    script.Wait(1);
    script.Do("", []
              { Push(MouseButtonEvent(false)); });
    script.Add(
        "the game ends", []
        { return g_pGame == nullptr; },
        300);
}
}

// A game's end lets go of no program: the next game starts without linking one again (each link
// again left memory behind in the driver, so a session grew with every game).
TEST(CoreAppTest, ProgramsStayLinkedFromGameToGame)
{
    cAppRun app(3u, {"tone_440.ogg", "sequence.ogg", "tone_660.ogg"});
    cScript script;
    SkipIntro(script);

    StartGame(script, false, {}, false);
    script.WaitReal("every program linked in the first game", AllProgramsLinked);
    LoseGame(script);
    auto links = std::make_shared<unsigned>(0u);
    script.Add("the title after the game", OnTitle);
    script.Do("still linked on the title", [links]
              {
        EXPECT_TRUE(AllProgramsLinked());
        *links = coreProgram::GetLinks(); });

    StartGame(script, false, {}, false);
    script.WaitReal("every program usable in the second game", AllProgramsLinked);
    script.Do("no link in the second game", [links]
              { EXPECT_EQ(coreProgram::GetLinks(), *links); });
    LoseGame(script);

    const int exitCode = app.Run([&script]
                                 { return script.Next(); },
                                 [](const sSoundPlay&) {});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(script.Finished()) << script.GetFailure();
}
