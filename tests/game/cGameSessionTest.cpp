// Tests of the game session: scoring and combos, rows and plates, drinks and the cola, the
// rampage, the speed-ups, trophies and early falls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreRand.h"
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
        for (int i = 0; i < frames; ++i) Frame([]
                                               { g_pGame->Move(); });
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
    const Case cases[] = {{0u, 1.0f}, {1u, 1.5f}, {17u, 9.5f}, {18u, 10.0f}, {19u, 10.0f}, {30u, 10.0f}};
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

    SkipRows(1); // row 4 passes: floor row 28 is the first new row
    for (int cell = 0; cell < 8; ++cell) EXPECT_EQ(RowHeight(28, cell), 100.0f) << cell;
    EXPECT_TRUE(game.GetDrinkQueue().empty());
    EXPECT_EQ(game.GetRowsSinceCola(), 1);
}

// Rows 2 to 6 passed in one frame, each built as in a frame of its own: pattern 12 first puts one
// drink on each, and each stands on the middle of its floor row r + 24, (r + 22.5) x 24 from the
// floor's position, which stands at the scroll 6.5: rows 2 to 6 at 432 to 528, 24 apart.
TEST_F(cGameSessionTest, EveryRowPassedInOneFrameIsBuiltInOrder)
{
    cGame& game = Start();
    std::vector<std::uint8_t> order = {12u};
    for (std::uint8_t pattern = 0u; pattern < GAME_PATTERNS; ++pattern)
        if (pattern != 12u) order.push_back(pattern);
    game.SetPatternOrder(order);
    g_pBackground->SetScroll(0.5f);
    SkipRows(1);
    EXPECT_EQ(game.GetRowsSinceCola(), 1);
    SkipRows(5); // five rows in one frame
    EXPECT_EQ(game.GetRowsSinceCola(), 6);
    EXPECT_EQ(game.GetLastRow(), 6);
    ASSERT_EQ(game.GetDrinkQueue().size(), 5u);
    for (int row = 2; row <= 6; ++row) EXPECT_NEAR(game.GetDrinkQueue()[row - 2]->GetPosition().y, (static_cast<float>(row) + 22.5f - 6.5f) * 24.0f, 1e-3f) << row;
}

TEST_F(cGameSessionTest, PlatesCoverHolesNextToFloorEarlyInTheGame)
{
    cGame& game = Start();
    g_pBackground->SetScroll(0.5f);
    SkipRows(1); // the first row: all holes, no neighbours, no plates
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
    for (const auto& drink : game.GetDrinkQueue()) EXPECT_NE(drink->GetType(), DRINK_BEAR) << "the generator never places a bear";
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
    Move(); // a drink is taken in the frame after it reached the rock
    EXPECT_EQ(game.GetCombo(), 18u);
    EXPECT_EQ(game.GetDrinks(), 18u);
    EXPECT_EQ(game.GetDrinksOfKind(DRINK_MOJITO), 18u);
    EXPECT_EQ(game.GetDrinksOfKind(0), 0u);
    EXPECT_EQ(game.GetDrinksOfKind(6), 0u);
    EXPECT_EQ(game.GetDrinksSinceBlue(), 18u);
    // 10 x (1 + 1.5 + ... + 9.5) and the survival score of the frames so far.
    EXPECT_NEAR(game.GetScore(), 10.0 * (18.0 + 0.5 * 153.0) + 10.0 * game.GetTime(), 0.1);
    ASSERT_EQ(Plays("clink.wav").size(), 18u);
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

    // The combo breaks after a second without a drink; the multiplier falls back, and the bar
    // follows the timer below 0.
    Move(70);
    EXPECT_EQ(game.GetCombo(), 0u);
    EXPECT_EQ(game.GetMaxCombo(), 20u);
    ASSERT_LT(game.GetComboTimer(), 0.0f);
    EXPECT_NEAR(game.GetHud().GetBar().GetSize().x, 0.5f * 1.4286f * game.GetComboTimer(), 1e-5f);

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

// The fifth fall within 10 s of a game opens an image search for the word facepalm, once: one
// service's when the next random value is even, the other's when it is odd. A table of a single
// value gives only that value: 38 from seed 0, 41 from seed 1.
TEST_F(cGameSessionTest, FifthEarlyFallOpensTheBrowserOnce)
{
    const struct
    {
        std::uint32_t seed;
        const char* search;
    } cases[] = {{0u, "/search?q=facepalm&tbm=isch"}, {1u, "/search/images?p=facepalm"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.search);
        g_iEarlyFalls = 0;
        m_opened.clear();
        delete Core::Rand;
        Core::Rand = new coreRand(1u, entry.seed);
        for (int game = 1; game <= 6; ++game)
        {
            SCOPED_TRACE(game);
            const bool holes[8] = {true, true, true, true, true, true, true, true};
            g_pBackground->UpdateRow(1, holes);
            g_pBackground->UpdateRow(2, holes);
            g_pBackground->SetScroll(0.0f); // the rock over rows 1 and 2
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
        const std::string& opened = m_opened[0];
        const std::string tail = entry.search;
        EXPECT_TRUE(opened.size() > tail.size() && opened.compare(opened.size() - tail.size(), tail.size(), tail) == 0) << opened;
    }
}

namespace
{
// A game whose floor, drinks, traps and rock stand still (time channels 0 and 1 at speed 0), so
// that only the tests of the frame act: the rock at rest on the floor at x, or at a height.
class cGameStillTest : public cGameSessionTest
{
protected:
    cGame& StartStill(float rockX, float height = 0.0f, bool jumping = false)
    {
        cGame& game = Start();
        Core::System->SetTimeSpeed(0, 0.0f);
        Core::System->SetTimeSpeed(1, 0.0f);
        coreRunFrame(1.0f / 60.0f);
        cRock& rock = game.GetRock();
        rock.SetJumping(jumping);
        rock.SetHeight(height);
        rock.SetVelocity(0.0f);
        rock.SetPosition(coreVector3(rockX, 0.0f, rock.GetGround() + height));
        return game;
    }
    static float Radius(const coreObject3D& object) { return object.GetModel()->GetRadius(); }
    // How far beside the resting rock an object whose centre stands at the height z still
    // touches it, the spheres' radii being the rock's and the given one.
    static float SideReach(float radius, float z)
    {
        cRock probe;
        LoadResources();
        const float reach = Radius(probe) * 5.0f + radius;
        const float dz = z - (Radius(probe) * 5.0f - 20.0f);
        return std::sqrt(reach * reach - dz * dz);
    }
};

// Lane 2's centre.
constexpr float LANE_2 = -0.5f * 21.84f;
}

// A drink is taken only where it touches the rock: sphere radii from the models times the sizes
// (rock 5, mojito 3 with the collision scale 1.3), below the line y = 10.
TEST_F(cGameStillTest, DrinksAreTakenOnlyInTheRocksLaneAndReach)
{
    cMojito mojito;
    LoadResources();
    ASSERT_GT(Radius(mojito), 0.0f);
    // A standing mojito's centre: its model's radius times its size, 0.2 below, on the floor.
    const float drinkZ = Radius(mojito) * 3.0f - 0.2f - 20.0f;
    const float side = SideReach(Radius(mojito) * 3.0f * 1.3f, drinkZ);
    ASSERT_LT(side, 21.84f) << "the next lane lies beyond the reach";

    const struct
    {
        const char* what;
        float dx, y, height;
        bool taken;
    } cases[] = {
        {"in the lane", 0.0f, 5.0f, 0.0f, true},
        {"in the next lane", 21.84f, 0.0f, 0.0f, false},
        {"in the next lane the other way", -21.84f, 0.0f, 0.0f, false},
        {"just inside the reach", side - 0.05f, 0.0f, 0.0f, true},
        {"just outside the reach", side + 0.05f, 0.0f, 0.0f, false},
        {"under the rock in the air", 0.0f, 0.0f, 20.0f, false},
        {"behind the rock", 0.0f, -4.0f, 0.0f, true},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        cGame& game = StartStill(LANE_2, entry.height);
        game.PlaceDrink(std::make_unique<cMojito>(), coreVector3(LANE_2 + entry.dx, entry.y, drinkZ));
        Move();
        EXPECT_EQ(game.GetDrinks(), entry.taken ? 1u : 0u);
        EXPECT_EQ(game.GetCollectedQueue().size(), entry.taken ? 1u : 0u);
        EXPECT_EQ(game.GetDrinkQueue().size(), entry.taken ? 0u : 1u);
    }
}

// While the rampage runs every drink below the line is taken in any lane; one at the line stays,
// one at the removal line goes without being taken.
TEST_F(cGameStillTest, TheRampageTakesEveryDrinkBelowTheLine)
{
    cGame& game = StartStill(LANE_2);
    game.PlaceDrink(std::make_unique<cCoola>(), coreVector3(LANE_2, 0.0f, -15.0f));
    Move();
    ASSERT_TRUE(game.GetRampage().IsRunning());
    ASSERT_EQ(game.GetDrinks(), 1u);

    const struct
    {
        float x, y;
        bool taken, stays;
    } cases[] = {
        {50.0f, 9.99f, true, false},
        {-50.0f, 10.0f, false, true},
        {50.0f, -51.9f, true, false},
        {50.0f, -52.0f, false, false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.y);
        const unsigned drinks = game.GetDrinks();
        game.PlaceDrink(std::make_unique<cSunrise>(), coreVector3(entry.x, entry.y, -15.0f));
        Move();
        EXPECT_EQ(game.GetDrinks(), drinks + (entry.taken ? 1u : 0u));
        ASSERT_EQ(game.GetDrinkQueue().size(), entry.stays ? 1u : 0u);
        if (entry.stays)
        {
            EXPECT_EQ(game.GetDrinkQueue().front()->GetPosition().y, 10.0f);
            // Out of the way of the next case: past the removal line.
            game.GetDrinkQueue().front()->SetPosition(coreVector3(0.0f, -60.0f, 0.0f));
            Move();
        }
    }
}

// A live trap throws the rock with force 10 only where it touches the rock (the cube's radius
// times the trap's largest side 21.6 and its collision scale 0.42), below the line, while the
// rock is not in the air from a jump; an inert trap never does.
TEST_F(cGameStillTest, LiveTrapsLaunchOnlyInTheRocksLaneAndReach)
{
    cTrap cube;
    LoadResources();
    ASSERT_GT(Radius(cube), 0.0f);
    // AddTrap stands the block on the floor: 0.51 x its height 10, less 20.
    const float trapZ = 0.51f * 10.0f - 20.0f;
    const float side = SideReach(Radius(cube) * 21.6f * 0.42f, trapZ);
    ASSERT_LT(side, 21.84f) << "the next lane lies beyond the reach";

    const struct
    {
        const char* what;
        float dx, y, height;
        bool jumping, inert, launch;
    } cases[] = {
        {"in the lane", 0.0f, 5.0f, 0.0f, false, false, true},
        {"in the next lane", 21.84f, 0.0f, 0.0f, false, false, false},
        {"just inside the reach", side - 0.05f, 0.0f, 0.0f, false, false, true},
        {"just outside the reach", -side - 0.05f, 0.0f, 0.0f, false, false, false},
        {"at the line", 0.0f, 10.0f, 0.0f, false, false, false},
        {"just below the line", 0.0f, 9.99f, 0.0f, false, false, true},
        {"under a jumping rock", 0.0f, 0.0f, 1.0f, true, false, false},
        {"far under the rock", 0.0f, 0.0f, 40.0f, false, false, false},
        {"inert", 0.0f, 0.0f, 0.0f, false, true, false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        cGame& game = StartStill(LANE_2, entry.height, entry.jumping);
        cGame::cRow row = {};
        game.AddTrap(entry.y, 2, row);
        cTrap& trap = *game.GetTraps().back();
        trap.SetPosition(coreVector3(LANE_2 + entry.dx, entry.y, trapZ));
        trap.SetInert(entry.inert);
        m_sounds.clear();
        Move();
        const cRock& rock = game.GetRock();
        EXPECT_EQ(game.GetLaunches(), entry.launch ? 1u : 0u);
        // Stops here rather than read a sound that was never played.
        ASSERT_EQ(Plays("trap.wav").size(), entry.launch ? 1u : 0u);
        if (!entry.launch) continue;
        EXPECT_EQ(rock.GetVelocity(), 10.0f) << "the launch force";
        EXPECT_EQ(rock.GetWaveParameter(0), 100.0f) << "10 x the force";
        EXPECT_TRUE(rock.IsJumping());
        EXPECT_FLOAT_EQ(game.GetComboTimer(), 1.1f - Core::System->GetTime(-1)) << "1.1 s, less this frame's time";
        EXPECT_EQ(game.GetCombo(), 0u) << "a launch does not raise the combo";
        EXPECT_EQ(Plays("trap.wav")[0].volume, 0.3f);
        EXPECT_EQ(Plays("trap.wav")[0].pitch, 1.1f);
    }
}

// A new row's objects stand on the middle of the floor row written for them, row int(scroll) +
// 24, which spans (row - 2) x 24 to (row - 1) x 24 from the floor's position: once the frame has
// moved them they are 540 ahead less 24 times the scroll's fraction. Drinks stand on floor,
// plates over holes; a row above 15 is written a second time 40 rows lower (row 16, the first,
// at row 40 and at row 0).
TEST_F(cGameSessionTest, NewRowsStandOnTheirFloorRow)
{
    for (int lastRow : {2, 14, 18})
    {
        SCOPED_TRACE(lastRow);
        g_pBackground->SetScroll(static_cast<float>(lastRow) + 0.9f);
        cGame& game = Start();
        std::vector<std::uint8_t> order = {12u};
        for (std::uint8_t pattern = 0u; pattern < GAME_PATTERNS; ++pattern)
            if (pattern != 12u) order.push_back(pattern);
        game.SetPatternOrder(order);
        SetChannelTime(0, 0.1f); // a quarter of a row per frame
        Move();                  // the first new row: all holes
        g_pBackground->SetScroll(static_cast<float>(lastRow) + 1.9f);
        Move(); // pattern 12's first row: floor on lanes 0, 1, 4 and 5, a drink on lane 4
        const int row = lastRow + 2;
        ASSERT_EQ(game.GetLastRow(), row);

        const float scroll = g_pBackground->GetScroll();
        const float floorY = g_pBackground->GetPosition().y;
        EXPECT_NEAR(floorY, -scroll * 24.0f, 1e-3f);
        const float middle = (static_cast<float>(row + 24) - 1.5f) * 24.0f + floorY;
        EXPECT_NEAR(middle, 540.0f - (scroll - std::floor(scroll)) * 24.0f, 1e-3f);

        ASSERT_EQ(game.GetDrinkQueue().size(), 1u);
        const cBeverage& drink = *game.GetDrinkQueue().front();
        EXPECT_NEAR(drink.GetPosition().y, middle, 1e-3f);
        EXPECT_NEAR(drink.GetPosition().x, 1.5f * 21.84f, 1e-4f);
        EXPECT_EQ(g_pBackground->GetHeight(drink.GetPosition().xy(), g_pBackground->GetPosition().xy()), 0.0f);
        ASSERT_EQ(game.GetPlates().size(), 2u) << "the two holes between floor";
        for (const auto& plate : game.GetPlates())
        {
            EXPECT_NEAR(plate->GetPosition().y, middle, 1e-3f);
            EXPECT_EQ(g_pBackground->GetHeight(plate->GetPosition().xy(), g_pBackground->GetPosition().xy()), 100.0f);
        }
        ASSERT_EQ(game.GetRays().size(), 1u) << "a ray on the second new row";
        EXPECT_NEAR(game.GetRays().front()->GetPosition().y, middle, 1e-3f);

        const float* table = g_pBackground->GetHeightTable();
        const bool holes[8] = {true, false, false, true, true, false, false, true};
        for (int cell = 0; cell < 8; ++cell) EXPECT_EQ(table[(row + 24) * 32 + cell * 4], holes[cell] ? 100.0f : 0.0f) << cell;
        for (int i = 0; i < 32 && row > 15; ++i) EXPECT_EQ(table[((row + 24) % 40) * 32 + i], table[(row + 24) * 32 + i]) << i;
    }
}

// Taken drinks fly towards the camera at 3 rows (72 units) per second of plain frame time,
// whatever the game speed, while the floor moves at 2.5 rows per second of game-speed time.
TEST_F(cGameStillTest, CollectedDrinksFlyAtThreeRowsASecondWhateverTheSpeed)
{
    cGame& game = StartStill(LANE_2);
    game.PlaceDrink(std::make_unique<cMojito>(), coreVector3(LANE_2, 0.0f, -20.0f));
    Move();
    ASSERT_EQ(game.GetCollectedQueue().size(), 1u);
    for (float speed : {0.0f, 2.0f})
    {
        SCOPED_TRACE(speed);
        Core::System->SetTimeSpeed(0, speed);
        coreRunFrame(1.0f / 60.0f);
        const float frameTime = Core::System->GetTime(-1);
        const float y = game.GetCollectedQueue().front()->GetPosition().y;
        Move();
        EXPECT_NEAR(y - game.GetCollectedQueue().front()->GetPosition().y, 72.0f * frameTime, 1e-4f);
    }
}

// Drinks go the frame they reach y -52; traps and rays ask to go then and leave their queues in
// the next frame; a plate goes only at the end of its lift, wherever it is.
TEST_F(cGameStillTest, ObjectsLeaveTheirQueuesAtTheRemovalLine)
{
    cGame& game = StartStill(LANE_2);
    cGame::cRow row = {};
    for (float y : {-51.99f, -52.0f})
    {
        game.PlaceDrink(std::make_unique<cSunrise>(), coreVector3(50.0f, y, -15.0f));
        game.AddTrap(y, 5, row);
        game.AddRay(y);
    }
    game.AddPlate(-60.0f, 6);
    Move();
    EXPECT_EQ(game.GetDrinkQueue().size(), 1u);
    EXPECT_EQ(game.GetDrinks(), 0u) << "gone, not taken";
    EXPECT_EQ(game.GetTraps().size(), 2u);
    EXPECT_EQ(game.GetTraps()[1]->GetStatus(), 1);
    EXPECT_EQ(game.GetRays()[1]->GetStatus(), 1);
    Move();
    ASSERT_EQ(game.GetTraps().size(), 1u);
    EXPECT_EQ(game.GetTraps()[0]->GetPosition().y, -51.99f);
    ASSERT_EQ(game.GetRays().size(), 1u);
    EXPECT_EQ(game.GetRays()[0]->GetPosition().y, -51.99f);
    ASSERT_EQ(game.GetPlates().size(), 1u);
    EXPECT_TRUE(game.GetPlates()[0]->GetLiftTimer().IsRunning());
}

// From 9 s on three holes in ten that lie next to floor get a plate: (1 - t / 10) x 3 until
// then, 0.3 from there on. Pattern 12's first row holds holes on lanes 2 and 3 (cells 3 and 4)
// between floor; the first new row of the game is all holes and draws for its six cells.
// With seed 367 the table gives, after those six: 6551 (the drink: a mojito), 8124 for cell 3
// (0.248), and, when cell 3 got its plate, 2495 (its reveal distance), 17108, 11498 and 32414
// (its lift speed, colour and brightness), then 10703 for cell 4 (0.327).
TEST_F(cGameSessionTest, PlatesAfterNineSecondsCoverThreeHolesInTen)
{
    const struct
    {
        float time;
        bool cell3, cell4;
    } cases[] = {{8.5f, true, true}, {9.5f, true, false}, {30.0f, true, false}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.time);
        g_pBackground->SetScroll(6.5f);
        cGame& game = Start();
        std::vector<std::uint8_t> order = {12u};
        for (std::uint8_t pattern = 0u; pattern < GAME_PATTERNS; ++pattern)
            if (pattern != 12u) order.push_back(pattern);
        game.SetPatternOrder(order);
        game.SetTime(entry.time);
        SeedRandom(367u);
        {
            coreRand table(*Core::Rand);
            for (int i = 0; i < 6; ++i) table.Raw();
            for (int value : {6551, 8124, 2495, 17108, 11498, 32414, 10703}) ASSERT_EQ(table.Raw(), value);
        }
        SkipRows(2);
        ASSERT_EQ(game.GetPlates().size(), (entry.cell3 ? 1u : 0u) + (entry.cell4 ? 1u : 0u));
        const cPlate& plate = *game.GetPlates().front();
        EXPECT_NEAR(plate.GetPosition().x, -0.5f * 21.84f, 1e-4f) << "cell 3";
        EXPECT_NEAR(plate.GetRevealDistance(), 90.0f + 120.0f * 2495.0f / 32767.0f, 1e-3f);
        EXPECT_EQ(plate.GetPlateOffset(), coreVector2(3.0f, -8.0f)) << "the cell and the floor's whole rows";
        EXPECT_NEAR(plate.GetLiftTimer().GetSpeed(), 0.45f + 0.1f * 17108.0f / 32767.0f, 1e-6f);
        EXPECT_EQ(plate.GetColor3(), coreVector3(1.0f, 0.275f, 0.275f)) << "11498 mod 6 = 2";
        EXPECT_NEAR(plate.GetAlpha(), (0.9f + 0.1f * 32414.0f / 32767.0f) * 0.83f, 1e-6f);
        if (entry.cell4)
        {
            EXPECT_NEAR(game.GetPlates()[1]->GetPosition().x, 0.5f * 21.84f, 1e-4f);
        }
        else
        {
            // The ray of the row draws next: 5829 gives c = 4 x 0.17789 - 2 = -1.28843.
            ASSERT_EQ(game.GetRays().size(), 1u);
            EXPECT_NEAR(game.GetRays().front()->GetOrigin().x, -71.0982f, 1e-3f);
            EXPECT_NEAR(game.GetRays().front()->GetOrigin().z, 55.1820f, 1e-3f);
        }
    }
}

// What the game feeds the HUD: the multiplier (half a point per drink in a row, 10 above a combo
// of 17), the bar (the combo window left, x 1.4286 below 0.7 s, else full), and the popups of a
// pickup: its gain, "+MAXIMUM" at the 18th drink in a row; and "-COMBO" when the combo breaks. A mojito is worth 10: the 18th earns
// 9.5 times that, the 19th and 20th 10 times.
TEST_F(cGameStillTest, TheHudShowsTheMultiplierTheBarAndTheMaximum)
{
    cGame& game = StartStill(LANE_2);
    const struct
    {
        unsigned combo;
        const char* shown;
        const char* gain;
        bool maximum;
    } steps[] = {{1u, "x1.5", "10", false}, {2u, "x2.0", "15", false}, {17u, "x9.5", "90", false}, {18u, "x10.0", "95", true}, {19u, "x10.0", "100", false}, {20u, "x10.0", "100", false}};
    std::size_t step = 0u;
    for (unsigned combo = 1u; combo <= 20u; ++combo)
    {
        game.PlaceDrink(std::make_unique<cMojito>(), coreVector3(LANE_2, 0.0f, -20.0f));
        g_pPopupText->Clear();
        game.Move();
        coreRunFrame(1.0f / 60.0f);
        ASSERT_EQ(game.GetCombo(), combo);
        if (steps[step].combo != combo) continue;
        SCOPED_TRACE(combo);
        EXPECT_EQ(game.GetHud().GetComboCaption().GetText(), "COMBO");
        EXPECT_EQ(game.GetHud().GetComboValue().GetText(), steps[step].shown);
        EXPECT_NEAR(game.GetHud().GetBar().GetSize().x, 0.5f * 1.00002f, 1e-6f) << "a full window";
        const auto& queue = g_pPopupText->GetQueue();
        ASSERT_EQ(queue.size(), steps[step].maximum ? 2u : 1u);
        EXPECT_EQ(queue[0].text, steps[step].gain);
        if (steps[step].maximum)
        {
            EXPECT_EQ(queue[1].text, "+MAXIMUM");
            EXPECT_EQ(queue[1].color, coreVector4(1.0f, 0.443f, 0.227f, 1.0f));
        }
        ++step;
    }
    ASSERT_EQ(step, std::size(steps));

    // The window runs out: full down to 0.7 s, then 1.4286 times what is left.
    while (game.GetComboTimer() > 0.05f)
    {
        game.Move();
        coreRunFrame(1.0f / 60.0f);
        const float left = game.GetComboTimer();
        EXPECT_NEAR(game.GetHud().GetBar().GetSize().x, 0.5f * (left < 0.7f ? left * 1.4286f : 1.00002f), 1e-5f) << left;
    }
    g_pPopupText->Clear();
    while (game.GetCombo() != 0u)
    {
        game.Move();
        coreRunFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(game.GetHud().GetComboValue().GetText(), "") << "a multiplier of 1 shows nothing";
    // The break shouts "-COMBO" in red.
    const auto& queue = g_pPopupText->GetQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].text, "-COMBO");
    EXPECT_EQ(queue[0].color, coreVector4(1.0f, 0.275f, 0.275f, 1.0f));
}

// Until 100 s of play the points of a sunrise, mojito or blue drink rise in its colour, fading
// from 20 s on (alpha 1.2 - 0.008 t); from 100 s on they show no more. A cola always shows.
TEST_F(cGameStillTest, PointPopupsEndAfterAHundredSecondsButForTheCola)
{
    const struct
    {
        float time;
        bool cola;
        float alpha; // 0: no popup
    } cases[] = {{10.0f, false, 1.0f}, {50.0f, false, 0.8f}, {99.0f, false, 0.408f}, {100.0f, false, 0.0f}, {150.0f, false, 0.0f}, {100.0f, true, 1.0f}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.time);
        cGame& game = StartStill(LANE_2);
        game.SetTime(entry.time);
        Move(); // past the speed-up and its shout
        if (entry.cola)
            game.PlaceDrink(std::make_unique<cCoola>(), coreVector3(LANE_2, 0.0f, -20.0f));
        else
            game.PlaceDrink(std::make_unique<cBlue>(), coreVector3(LANE_2, 0.0f, -20.0f));
        g_pPopupText->Clear();
        game.Move();
        ASSERT_EQ(game.GetDrinks(), 1u);
        const auto& queue = g_pPopupText->GetQueue();
        ASSERT_EQ(queue.size(), entry.alpha > 0.0f ? 1u : 0u);
        if (queue.empty()) continue;
        EXPECT_EQ(queue[0].text, entry.cola ? "200" : "30");
        EXPECT_EQ(queue[0].color.xyz(), entry.cola ? coreVector3(0.71f, 0.333f, 1.0f) : coreVector3(0.102f, 0.702f, 1.0f));
        EXPECT_NEAR(queue[0].color.w, entry.alpha, 2e-3f);
    }
}
