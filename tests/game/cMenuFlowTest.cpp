// Tests of the menu's flow around a game: a lost special-mode game goes back to the title, the
// music plays at half its volume while paused and on the results page, the submitted mark
// shows only for a submitted result, and the corner texts follow the login.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <SDL2/SDL_scancode.h>

#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "tests/game/cGameTestSupport.h"
#include "tests/game/cMenuOnlineTestSupport.h"
#include "tests/game/cMenuTestSupport.h"

namespace
{
using cMenuFlowTest = cMenuTest;
using cMenuCornerTest = cMenuOnlineTest;
}

// A special-mode game that is lost ends at once: the flash, then the title; no results page,
// no result and no record.
TEST_F(cMenuFlowTest, ALostSpecialGameGoesBackToTheTitle)
{
    Core::Config->SetInt("Game", "Score", 0);
    Core::Config->SetInt("Game", "Time", 0);
    ToTitle();
    Click(Menu().m_start);
    ASSERT_TRUE(g_pGame);
    g_pGame = std::make_unique<cGame>(true); // started with C held
    Frames(70);
    ASSERT_EQ(Menu().GetCurSurface(), MENU_GAME);

    g_pGame->SetTime(42.5f);
    g_pGame->SetScore(1234.8);
    g_pGame->GetRock().SetPosition(coreVector3(0.0f, 0.0f, -200.0f));
    MenuFrame();
    EXPECT_EQ(m_lastStatus, 2) << "the game ends in that frame";
    EXPECT_FALSE(g_pGame);
    EXPECT_EQ(Menu().GetCurSurface(), MENU_TITLE) << "the flash fades into the title";
    Frames(70);
    EXPECT_EQ(Menu().GetCurSurface(), MENU_TITLE);
    EXPECT_EQ(Menu().GetResultScore(), 0.0f);
    EXPECT_EQ(Menu().m_resultLabels[2].GetText(), "-");
    EXPECT_EQ(Core::Config->GetInt("Game", "Score", -1), 0);
    EXPECT_EQ(Core::Config->GetInt("Game", "Time", -1), 0);
}

// The track plays at the music volume, at half of it while paused and on the results page.
TEST_F(cMenuFlowTest, MusicAtHalfItsVolumeWhilePausedAndOnTheResults)
{
    const cMusicFixture music;
    ASSERT_EQ(g_pMusicPlayer->GetCurrentMusic()->Play(), CORE_OK);
    Core::Config->SetFloat("Audio", "MusicVolume", 0.49f);
    ToGame();
    const struct
    {
        const char* what;
        std::function<void()> step;
        float gain;
    } steps[] = {
        {"pause", [this]
         { PressKey(SDL_SCANCODE_ESCAPE); },
         0.245f},
        {"resume", [this]
         { PressKey(SDL_SCANCODE_ESCAPE); },
         0.49f},
        {"pause again", [this]
         { PressKey(SDL_SCANCODE_ESCAPE); },
         0.245f},
        {"abort", [this]
         {
             Click(Menu().m_abort);
             Frames(20);
             Click(Menu().m_questionOk);
         },
         0.49f},
        {"a lost game", [this]
         {
             Frames(70);
             ToGame();
             Fall(42.5f, 1234.8);
         },
         0.245f},
        {"back from the results", [this]
         { Click(Menu().m_return); },
         0.49f},
    };
    for (const auto& step : steps)
    {
        step.step();
        EXPECT_NEAR(cMusicFixture::CurrentGain(), step.gain, 1e-6f) << step.what;
    }
}

// The submitted mark shows only once a result of 10 s or more has gone out: not for a short
// game, not for a result still to submit.
TEST_F(cMenuFlowTest, NoSubmittedMarkForAShortGameOrAnOpenResult)
{
    for (float time : {5.0f, 42.5f})
    {
        SCOPED_TRACE(time);
        g_pGame.reset();
        g_pMenu = std::make_unique<cMenu>();
        ToGame();
        Fall(time, 1234.8);
        ASSERT_EQ(Menu().GetCurSurface(), MENU_RESULTS);
        EXPECT_EQ(Menu().GetNoSubmit(), time < 10.0f);
        EXPECT_EQ(Menu().m_submitted.GetAlpha(), 0.0f);
    }
}

// Nobody logged in: the composer's line shows, the logged-in line and the service's icon do not;
// logged in, the other way round.
TEST_F(cMenuCornerTest, CornerTextsFollowTheLogin)
{
    MakeOnline();
    ToTitle();
    EXPECT_EQ(Menu().m_composer.GetAlpha(), 1.0f);
    EXPECT_EQ(Menu().m_loggedIn.GetAlpha(), 0.0f);
    EXPECT_EQ(Menu().m_serviceIcon.GetAlpha(), 0.0f);

    LogIn();
    Frames(2);
    EXPECT_EQ(Menu().m_loggedIn.GetText(), "LOGGED IN AS ROCK STAR");
    EXPECT_EQ(Menu().m_composer.GetAlpha(), 0.0f);
    EXPECT_EQ(Menu().m_loggedIn.GetAlpha(), 1.0f);
    EXPECT_EQ(Menu().m_serviceIcon.GetAlpha(), 1.0f);

    // On the pause and results pages they follow it too.
    ToGame();
    PressKey(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Menu().m_loggedIn.GetAlpha(), 1.0f);
    EXPECT_EQ(Menu().m_serviceIcon.GetAlpha(), 1.0f);
    Menu().Logout();
    Frames(2);
    EXPECT_EQ(Menu().m_loggedIn.GetAlpha(), 0.0f);
    EXPECT_EQ(Menu().m_serviceIcon.GetAlpha(), 0.0f);
}
