// Tests of the game's trophies against the stand-in service with a user logged in: each trophy's
// condition is met in a game of its own and the service is asked to award the trophy's id; the
// thresholds of the time at the maximum combo, the jumps and the hole jumps at and beside their
// edges. The ids are the service's, written here, not taken from the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGame.h"
#include "game/cOnline.h"
#include "tests/game/cMenuOnlineTestSupport.h"
#include "tests/game/cServiceTrophies.h"

namespace
{
// Lane 2's centre.
constexpr float LANE_2 = -0.5f * 21.84f;

// Brings the smoothed frame time (0.85 of the last plus 0.15 of the new frame's) to exactly the
// given time, where frames of that time then keep it: settling alone stops an ulp or two short.
void ExactFrameTime(float time)
{
    coreSettleFrameTime(time);
    for (int i = 0; i < 20 && Core::System->GetTime(-1) != time; ++i) coreRunFrame((time - 0.85f * Core::System->GetTime(-1)) / 0.15f);
    coreRunFrame(time);
}

class cGameTrophyTest : public cMenuOnlineTest
{
protected:
    cGameTrophyTest()
    {
        MakeOnline();
        LogIn();
    }
    ~cGameTrophyTest() override { Floor(); }

    // A game whose floor and objects stand still (time channels 0 and 1 at speed 0), with the
    // rock at rest on the floor of lane 2.
    cGame& NewGame(bool special = false)
    {
        Floor();
        g_pBackground->SetScroll(0.0f);
        g_pGame = std::make_unique<cGame>(special);
        LoadResources();
        Core::System->SetTimeSpeed(0, 0.0f);
        Core::System->SetTimeSpeed(1, 0.0f);
        coreRunFrame(1.0f / 60.0f);
        Rest(0.0f, 0.0f);
        m_awardsBefore = Requests("/trophies/add-achieved/").size();
        return *g_pGame;
    }
    // The rock at a height above its ground (below it: about to land or fall), not jumping.
    static void Rest(float height, float velocity)
    {
        cRock& rock = g_pGame->GetRock();
        rock.SetJumping(false);
        rock.SetHeight(height);
        rock.SetVelocity(velocity);
        rock.SetPosition(coreVector3(LANE_2, 0.0f, rock.GetGround() + height));
    }
    // A game frame as the application runs it: the game, then the client.
    void Play(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            Frame([]
                  {
                g_pGame->Move();
                g_pOnline->Update(); });
    }
    void Take(std::unique_ptr<cBeverage> drink)
    {
        g_pGame->PlaceDrink(std::move(drink), coreVector3(LANE_2, 0.0f, -20.0f));
        Play();
    }
    // Holes under the rock (floor rows 1 and 2 at scroll 0), or floor again.
    static void Holes()
    {
        const bool holes[8] = {true, true, true, true, true, true, true, true};
        g_pBackground->UpdateRow(1, holes);
        g_pBackground->UpdateRow(2, holes);
    }
    static void Floor()
    {
        const bool floor[8] = {};
        g_pBackground->UpdateRow(1, floor);
        g_pBackground->UpdateRow(2, floor);
    }
    // The rock over holes, just below its ground: it falls in the next frame.
    void Fall()
    {
        Holes();
        cRock& rock = g_pGame->GetRock();
        rock.SetHeight(-0.1f);
        rock.SetVelocity(0.0f);
        rock.SetPosition(coreVector3(LANE_2, 0.0f, rock.GetGround() - 0.1f));
        Play();
        ASSERT_TRUE(rock.IsFallen());
    }
    // Jumps made between frames, over floor or over holes.
    void Jumps(int count, bool overHoles)
    {
        if (overHoles) Holes();
        for (int i = 0; i < count; ++i)
        {
            g_pGame->GetRock().SetJumping(false);
            ASSERT_TRUE(g_pGame->GetRock().Jump(6.0f));
        }
        Rest(0.0f, 0.0f);
        Floor();
    }
    // The trophy ids the service was asked to award since the game began.
    std::vector<int> Awarded()
    {
        EXPECT_TRUE(Drain());
        std::vector<int> ids;
        const auto requests = Requests("/trophies/add-achieved/");
        for (std::size_t i = m_awardsBefore; i < requests.size(); ++i) ids.push_back(std::stoi(Param(requests[i].m_query, "trophy_id")));
        return ids;
    }
    // The game handled exactly these trophies, and the service was asked for the ids of those
    // the user had not won yet (the client does not ask again for one it knows is won).
    void ExpectTrophies(const std::vector<int>& indices)
    {
        std::vector<int> sent, ids;
        for (int index = 0; index < 15; ++index)
            if (g_pGame->IsTrophySent(index)) sent.push_back(index);
        EXPECT_EQ(sent, indices);
        for (int index : indices)
            if (m_won.insert(SERVICE_TROPHY_IDS[index]).second) ids.push_back(SERVICE_TROPHY_IDS[index]);
        std::vector<int> awarded = Awarded();
        std::sort(ids.begin(), ids.end());
        std::sort(awarded.begin(), awarded.end());
        EXPECT_EQ(awarded, ids);
    }

    std::size_t m_awardsBefore = 0u;
    std::set<int> m_won;
};
}

// Each condition in a game of its own; trophy 4 (8326, a submitted score) is the menu's. Three
// colas and a hundred drinks without a blue one win nothing in special mode; a fall counts as
// early only before 10 s (a frame of 1/8 s from 9.875 s reaches 10 s exactly).
TEST_F(cGameTrophyTest, EachTrophyIsAwardedUnderItsServiceId)
{
    const auto threeColas = [this]
    {
        for (int i = 0; i < 2; ++i) Take(std::make_unique<cCoola>());
        ASSERT_FALSE(g_pGame->IsTrophySent(6)) << "two are not enough";
        Take(std::make_unique<cCoola>());
    };
    const auto hundredWithoutBlue = [this]
    {
        Take(std::make_unique<cBlue>());
        for (int i = 0; i < 99; ++i)
        {
            if (i % 2)
                Take(std::make_unique<cSunrise>());
            else
                Take(std::make_unique<cMojito>());
        }
        ASSERT_FALSE(g_pGame->IsTrophySent(7)) << "99 are not enough";
        Take(std::make_unique<cMojito>());
    };
    const struct
    {
        const char* what;
        bool special;
        std::function<void()> play;
        std::vector<int> trophies;
    } cases[] = {
        {"a jump between the first two landings", false, [this]
         {
             Rest(-0.1f, -2.0f);
             Play();
             ASSERT_TRUE(g_pGame->GetRock().HasLanded());
             ASSERT_TRUE(g_pGame->GetRock().Jump(6.0f));
             Play();
         },
         {0}},
        {"a fall within 10 s", false, [this]
         { Fall(); },
         {1}},
        {"a fall in the air from a trap", false, [this]
         {
             g_pGame->SetTime(12.0f);
             cGame::cRow row = {};
             g_pGame->AddTrap(0.0f, 2, row);
             Play();
             ASSERT_EQ(g_pGame->GetLaunches(), 1u);
             Fall();
         },
         {2}},
        {"a fall in the rampage", false, [this]
         {
             g_pGame->SetTime(12.0f);
             Take(std::make_unique<cCoola>());
             ASSERT_TRUE(g_pGame->GetRampage().IsRunning());
             Fall();
         },
         {3}},
        {"three colas", false, threeColas, {6}},
        {"three colas in special mode", true, threeColas, {}},
        {"a hundred drinks without a blue one", false, hundredWithoutBlue, {7}},
        {"a hundred drinks without a blue one in special mode", true, hundredWithoutBlue, {}},
        {"30 s below 1000 points", false, [this]
         {
             g_pGame->SetTime(29.9f);
             Play();
             ASSERT_FALSE(g_pGame->IsTrophySent(9));
             g_pGame->SetTime(30.0f);
             Play();
         },
         {9}},
        {"5000 points without a combo above 17", false, [this]
         {
             g_pGame->SetScore(4999.0);
             Play();
             ASSERT_FALSE(g_pGame->IsTrophySent(13));
             g_pGame->SetScore(5000.0);
             Play();
         },
         {13}},
        {"50000 points", false, [this]
         {
             g_pGame->SetScore(50000.0);
             Play();
         },
         {10, 13}},
        {"a pass through the 20 patterns", false, [this]
         {
             cGame::cRow row = {};
             for (int rows = 0; rows < 1200 && !g_pGame->IsTrophySent(12); ++rows) g_pGame->GenerateRow(300.0f, row);
             Play();
         },
         {12}},
        {"500000 points in special mode", true, [this]
         {
             g_pGame->SetScore(500000.0);
             Play();
         },
         {14}},
        // Last: it leaves frames of about 1/8 s behind, too long for the cases that need short ones.
        {"a fall at 10 s", false, [this]
         {
             ExactFrameTime(0.125f);
             g_pGame->SetTime(9.875f);
             Fall();
             ASSERT_EQ(g_pGame->GetTime(), 10.0f);
         },
         {}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        NewGame(entry.special);
        entry.play();
        ExpectTrophies(entry.trophies);
    }
}

// The jumps above 149 and the hole jumps above 9, each at and beside its edge.
TEST_F(cGameTrophyTest, JumpsAndHoleJumpsAtTheirEdges)
{
    const struct
    {
        int jumps, holeJumps;
        std::vector<int> trophies;
    } cases[] = {{149, 0, {}}, {150, 0, {8}}, {140, 9, {}}, {0, 10, {11}}, {140, 10, {8, 11}}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(std::to_string(entry.jumps) + " and " + std::to_string(entry.holeJumps));
        NewGame();
        Jumps(entry.jumps, false);
        Jumps(entry.holeJumps, true);
        ASSERT_EQ(g_pGame->GetRock().GetJumps(), entry.jumps + entry.holeJumps);
        ASSERT_EQ(g_pGame->GetRock().GetHoleJumps(), entry.holeJumps);
        Play();
        ExpectTrophies(entry.trophies);
    }
}

// 20 s with a combo above 17: the time counts from the 18th drink while the combo holds, and
// the trophy comes in the frame it reaches 20 s, not the one before; a break starts it anew.
// Frames of 1/8 s add up to 20 s exactly, so the frame of the edge is the 160th at the maximum.
TEST_F(cGameTrophyTest, TwentySecondsAtTheMaximumCombo)
{
    cGame& game = NewGame();
    const float frameTime = 0.125f;
    ExactFrameTime(frameTime);
    ASSERT_EQ(Core::System->GetTime(-1), frameTime);
    float atMax = 0.0f;
    int frame = 0;
    const auto step = [&](bool drink)
    {
        if (drink) game.PlaceDrink(std::make_unique<cSunrise>(), coreVector3(LANE_2, 0.0f, -20.0f));
        Frame([]
              {
            g_pGame->Move();
            g_pOnline->Update(); },
              frameTime);
        ASSERT_EQ(Core::System->GetTime(-1), frameTime);
        ++frame;
        if (game.GetCombo() > 17u && game.GetComboTimer() > 0.0f) atMax += frameTime;
        if (game.GetCombo() == 0u) atMax = 0.0f;
    };

    // 17 drinks, then a break: the time at the maximum was never counted.
    for (int i = 0; i < 17; ++i) step(true);
    while (game.GetCombo() != 0u) step(false);
    EXPECT_EQ(game.GetTimeAtMax(), 0.0f);

    // 18 drinks, then a break: the time counted at the maximum goes with the combo.
    for (int i = 0; i < 18; ++i) step(true);
    ASSERT_GT(game.GetTimeAtMax(), 0.0f);
    while (game.GetCombo() != 0u) step(false);
    EXPECT_EQ(game.GetTimeAtMax(), 0.0f) << "a break starts it anew";

    // 18 drinks in a row, then one every fifth frame (0.625 s) so that the combo holds.
    for (int i = 0; i < 18; ++i) step(true);
    ASSERT_EQ(game.GetCombo(), 18u);
    ASSERT_GT(atMax, 0.0f);
    while (atMax < 20.0f && frame < 1000)
    {
        EXPECT_FALSE(game.IsTrophySent(5)) << atMax;
        step(frame % 5 == 0);
    }
    ASSERT_EQ(atMax, 20.0f);
    EXPECT_TRUE(game.IsTrophySent(5)) << "in the frame of 20 s";
    ExpectTrophies({5});
}
