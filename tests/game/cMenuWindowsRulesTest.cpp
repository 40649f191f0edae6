// The Windows build's rule for short games, tested in the Windows build's own test program
// (under Wine) and in a Linux program that compiles the menu's flow with that build's rules
// (VELLUNOR_WINDOWS_RULES): a game whose time is below 10 s when the rock falls ends at once,
// like a special-mode game, without results page or records.
#include <gtest/gtest.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "tests/game/cMenuTestSupport.h"

namespace
{
class cMenuWindowsRulesTest : public cMenuTest
{
protected:
    void StartGame()
    {
        g_pGame.reset();
        g_pMenu = std::make_unique<cMenu>();
        Core::Config->SetInt("Game", "Score", 0);
        Core::Config->SetInt("Game", "Time", 0);
        ToGame();
    }
};
}

TEST_F(cMenuWindowsRulesTest, AGameBelowTenSecondsEndsAtOnceWithoutRecords)
{
    for (float time : {0.5f, 9.99f})
    {
        StartGame();
        g_pGame->SetTime(time);
        g_pGame->SetScore(800.0);
        g_pGame->GetRock().SetPosition(coreVector3(0.0f, 0.0f, -200.0f));
        MenuFrame();
        // The menu ended the game in the frame the rock fell (the fixture deletes it on 2).
        EXPECT_EQ(m_lastStatus, 2) << time;
        EXPECT_FALSE(g_pGame) << time;
        Frames(70);
        EXPECT_EQ(Menu().GetCurSurface(), MENU_TITLE) << time;
        EXPECT_EQ(Core::Config->GetInt("Game", "Score", 0), 0) << time;
        EXPECT_EQ(Core::Config->GetInt("Game", "Time", 0), 0) << time;
        EXPECT_TRUE(Menu().m_tableLabels[54].GetText().empty()) << time;
        EXPECT_TRUE(Menu().m_tableLabels[55].GetText().empty()) << time;
        EXPECT_EQ(Menu().GetRefillMask(), 0) << time;
    }
}

// Ten seconds is not below ten: the results page as in the Linux build, with the records.
TEST_F(cMenuWindowsRulesTest, TenSecondsAndMoreReachTheResultsPage)
{
    StartGame();
    Fall(10.0f, 800.0);
    EXPECT_TRUE(g_pGame);
    EXPECT_EQ(Menu().GetCurSurface(), MENU_RESULTS);
    EXPECT_TRUE(Menu().GetNoSubmit());

    StartGame();
    Fall(12.5f, 800.0);
    EXPECT_EQ(Menu().GetCurSurface(), MENU_RESULTS);
    EXPECT_EQ(Core::Config->GetInt("Game", "Score", 0), 800);
    EXPECT_EQ(Core::Config->GetInt("Game", "Time", 0), 1250);
    EXPECT_EQ(Menu().m_resultLabels[3].GetText(), "012.5");
}
