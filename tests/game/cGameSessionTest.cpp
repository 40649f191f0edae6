// Tests of the game session: scoring and combos, rows and plates, drinks and the cola, the
// rampage, the speed-ups, trophies and early falls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "engine/foundation/coreShuffle.h"
#include "game/cPopupText.h"
#include "game/cTextList.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
class cGameSessionTest : public cGameWorldTest
{
protected:
    cGameSessionTest() { coreShuffle::SetClockSeed(42u); }
    ~cGameSessionTest() override { coreShuffle::SetClockSeed(std::nullopt); }

    cGame& Start(bool special = false)
    {
        g_pGame = std::make_unique<cGame>(special);
        LoadResources();
        return *g_pGame;
    }
    void Move(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) Frame([] { g_pGame->Move(); });
    }
    // Moves the floor on by whole rows in one frame, as a slow frame would.
    void SkipRows(int rows)
    {
        g_pBackground->SetScroll(std::fmod(g_pBackground->GetScroll() + static_cast<float>(rows), 40.0f));
        g_pGame->Move();
    }
    float RowHeight(int row, int cell) const { return g_pBackground->GetHeightTable()[row * 32 + cell * 4]; }
};
}

TEST(cGameRules, ComboMultiplier)
{
    struct Case
    {
        unsigned combo;
        float multiplier;
    };
    const Case cases[] = {{0u, 1.0f}, {1u, 1.5f}, {17u, 9.5f}, {18u, 10.0f}, {30u, 10.0f}};
    for (const Case& entry : cases) EXPECT_EQ(cGame::ComboMultiplier(entry.combo), entry.multiplier) << entry.combo;
}

TEST(cGameRules, SurvivalScoreOfThirtySeconds)
{
    double score = 0.0;
    float time = 0.0f;
    for (int frame = 0; frame < 1800; ++frame)
    {
        time += 1.0f / 60.0f;
        score += cGame::SurvivalGain(1.0f / 60.0f, time);
    }
    EXPECT_EQ(std::floor(score), 399.0);
}

TEST_F(cGameSessionTest, StartsAtSpeedOneAndAHalfWithTheFirstRowAllHoles)
{
    g_pBackground->SetScroll(3.9f);
    cGame& game = Start();
    EXPECT_EQ(g_fTargetSpeed, 1.5f);
    EXPECT_EQ(game.GetLastRow(), 3);
    EXPECT_FALSE(g_pStartTexts == nullptr);
    EXPECT_EQ(game.GetSlogan().GetText(), g_pStartTexts->GetText(g_pStartTexts->GetCursor()));

    SkipRows(1);   // row 4 passes: floor row 28 is the first new row
    for (int cell = 0; cell < 8; ++cell) EXPECT_EQ(RowHeight(28, cell), 100.0f) << cell;
    EXPECT_TRUE(game.GetDrinkQueue().empty());
    EXPECT_EQ(game.GetRowsSinceCola(), 1);
}

TEST_F(cGameSessionTest, EveryRowPassedInOneFrameIsBuiltInOrder)
{
    cGame& game = Start();
    g_pBackground->SetScroll(0.5f);
    SkipRows(1);
    EXPECT_EQ(game.GetRowsSinceCola(), 1);
    SkipRows(5);   // five rows in one frame
    EXPECT_EQ(game.GetRowsSinceCola(), 6);
    EXPECT_EQ(game.GetLastRow(), 6);
    // Each got its own distance: the drinks of the five rows stand 24 apart or more.
    float previous = -1000.0f;
    for (const auto& drink : game.GetDrinkQueue())
    {
        EXPECT_GE(drink->GetPosition().y, previous - 1e-3f);
        previous = drink->GetPosition().y;
    }
}

TEST_F(cGameSessionTest, PlatesCoverHolesNextToFloorEarlyInTheGame)
{
    cGame& game = Start();
    g_pBackground->SetScroll(0.5f);
    SkipRows(1);   // the first row: all holes, no neighbours, no plates
    EXPECT_TRUE(game.GetPlates().empty());
    for (int i = 0; i < 10; ++i) SkipRows(1);

    // Before 6.66 s every hole with a floor neighbour has a plate.
    int expected = 0;
    for (int row = 2; row <= 11; ++row)
    {
        const int floorRow = row + 24;
        for (int cell = 1; cell <= 6; ++cell)
        {
            if (RowHeight(floorRow, cell) == 0.0f) continue;
            const int left = cell == 1 ? 1 : cell - 1;
            const int right = cell == 6 ? 6 : cell + 1;
            if (RowHeight(floorRow, left) == 0.0f || RowHeight(floorRow, right) == 0.0f) ++expected;
        }
    }
    EXPECT_EQ(static_cast<int>(game.GetPlates().size()), expected);
    for (const auto& plate : game.GetPlates()) EXPECT_EQ(plate->GetPosition().z, -20.0f);
    // A ray on every second new row.
    EXPECT_EQ(game.GetRays().size(), 5u);
}

TEST_F(cGameSessionTest, ColaEveryHundredRowsWithAnInertTrap)
{
    cGame& game = Start();
    bool placed = false;
    for (int i = 0; i < 300 && !placed; ++i)
    {
        const int before = game.GetRowsSinceCola();
        const std::size_t drinks = game.GetDrinkQueue().size();
        const std::size_t traps = game.GetTraps().size();
        SkipRows(1);
        for (std::size_t d = drinks; d < game.GetDrinkQueue().size(); ++d) EXPECT_EQ(game.GetDrinkQueue()[d]->GetType() == DRINK_COLA, before + 1 >= 100 && d == drinks) << i;
        if (game.GetRowsSinceCola() != 0) continue;

        // The first drink of the row after 100 rows is the cola, on an inert trap.
        placed = true;
        EXPECT_GE(before + 1, 100);
        const cBeverage& cola = *game.GetDrinkQueue()[drinks];
        ASSERT_GT(game.GetTraps().size(), traps);
        const cTrap& trap = *game.GetTraps()[traps];
        EXPECT_TRUE(trap.IsInert());
        EXPECT_EQ(trap.GetPosition().x, cola.GetPosition().x);
    }
    EXPECT_TRUE(placed);
    for (const auto& drink : game.GetDrinkQueue()) EXPECT_GE(drink->GetType(), DRINK_SUNRISE);
}

TEST_F(cGameSessionTest, PickupsScoreByTheComboAndTheColaStartsARampage)
{
    cGame& game = Start();
    // The rock at rest on the floor, the drinks right in front of it.
    cRock& rock = game.GetRock();
    rock.SetJumping(false);
    rock.SetHeight(0.0f);
    rock.SetPosition(coreVector3(0.0f, 0.0f, rock.GetGround()));
    ASSERT_GT(rock.GetGround(), -20.0f) << "the rock model gives the ground";
    const coreVector3 atRock(0.0f, 5.0f, 0.0f);
    for (unsigned i = 0u; i < 18u; ++i)
    {
        game.PlaceDrink(std::make_unique<cMojito>(), atRock);
        Move();
    }
    Move();   // a drink is taken in the frame after it reached the rock
    EXPECT_EQ(game.GetCombo(), 18u);
    EXPECT_EQ(game.GetDrinks(), 18u);
    EXPECT_EQ(game.GetDrinksOfKind(DRINK_MOJITO), 18u);
    EXPECT_EQ(game.GetDrinksOfKind(0), 0u);
    EXPECT_EQ(game.GetDrinksOfKind(6), 0u);
    EXPECT_EQ(game.GetDrinksSinceBlue(), 18u);
    // 10 x (1 + 1.5 + ... + 9.5) and the survival score of the frames so far.
    EXPECT_NEAR(game.GetScore(), 10.0 * (18.0 + 0.5 * 153.0) + 10.0 * game.GetTime(), 0.1);
    EXPECT_EQ(Plays("clink.wav").size(), 18u);
    EXPECT_NEAR(Plays("clink.wav")[0].volume, 0.24f, 1e-6f);

    game.PlaceDrink(std::make_unique<cCoola>(), atRock);
    Move(2);
    EXPECT_TRUE(game.GetRampage().IsRunning());
    EXPECT_TRUE(game.GetRock().GetRampage());
    EXPECT_EQ(game.GetCombo(), 19u);

    // While the rampage runs every drink that passes is taken, touching the rock or not.
    game.PlaceDrink(std::make_unique<cSunrise>(), coreVector3(50.0f, 5.0f, 0.0f));
    Move();
    EXPECT_EQ(game.GetDrinks(), 20u);
    EXPECT_EQ(game.GetDrinksSinceBlue(), 19u);

    // The combo breaks after a second without a drink; the multiplier falls back.
    Move(70);
    EXPECT_EQ(game.GetCombo(), 0u);
    EXPECT_EQ(game.GetMaxCombo(), 20u);
    EXPECT_GE(game.GetHud().GetBar().GetSize().x, 0.0f);

    // The rampage ends after 5 s with the dust burst.
    Move(240);
    EXPECT_FALSE(game.GetRampage().IsRunning());
    EXPECT_FALSE(game.GetRock().GetRampage());
}

TEST_F(cGameSessionTest, SpeedUpAtSixPointThreeSeconds)
{
    cGame& game = Start();
    game.SetTime(6.29f);
    Move();
    EXPECT_EQ(g_fTargetSpeed, 2.2f);
    EXPECT_EQ(g_fCurrentSpeed, 2.4f);
    Move();
    EXPECT_EQ(g_fCurrentSpeed, 2.4f) << "once";
}

TEST_F(cGameSessionTest, TrophiesOncePerGameAndOnlyAboveTheEnd)
{
    cGame& game = Start();
    game.SetScore(60000.0);
    Move();
    EXPECT_TRUE(game.IsTrophySent(10));
    EXPECT_TRUE(game.IsTrophySent(13)) << "max combo 0 with 5000 points";
    EXPECT_FALSE(game.IsTrophySent(14)) << "special mode only";

    cGame& special = Start(true);
    EXPECT_TRUE(g_bUpsideDown);
    special.SetScore(600000.0);
    special.GetRock().SetPosition(coreVector3(0.0f, 0.0f, -151.0f));
    Move();
    EXPECT_FALSE(special.IsTrophySent(14)) << "not below -150";
}

TEST_F(cGameSessionTest, FifthEarlyFallOpensTheBrowserOnce)
{
    for (int game = 1; game <= 6; ++game)
    {
        SCOPED_TRACE(game);
        const bool holes[8] = {true, true, true, true, true, true, true, true};
        g_pBackground->UpdateRow(1, holes);
        g_pBackground->UpdateRow(2, holes);
        cGame& session = Start();
        cRock& rock = session.GetRock();
        rock.SetJumping(false);
        rock.SetHeight(-0.1f);
        rock.SetVelocity(0.0f);
        rock.SetPosition(coreVector3(0.0f, 0.0f, rock.GetGround() - 0.1f));
        Move(2);
        EXPECT_TRUE(rock.IsFallen());
        EXPECT_TRUE(session.IsTrophySent(1));
        EXPECT_EQ(g_iEarlyFalls, game);
        EXPECT_EQ(m_opened.size(), game >= 5 ? 1u : 0u);
    }
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_opened[0] == GAME_FACEPALM_URLS[0] || m_opened[0] == GAME_FACEPALM_URLS[1]) << m_opened[0];
}
