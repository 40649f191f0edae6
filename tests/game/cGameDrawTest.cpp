// The play field drawn as the application draws it, read back whole from the real window: the
// drinks drawn in batches give the very picture of drawing them one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreInstanceQueue.h"
#include "engine/objects/coreInstanceRing.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cBeverage.h"
#include "game/cGame.h"
#include "game/cGameFlow.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
class cGameDrawTest : public cGameWorldTest
{
protected:
    cGameDrawTest()
    {
        Core::Graphics->SetView(Core::System->GetResolution(), GAME_FIELD_OF_VIEW, GAME_NEAR_CLIP, GAME_FAR_CLIP);
        g_pGame = std::make_unique<cGame>(false);
        LoadResources();
    }
    ~cGameDrawTest() override { coreInstanceQueue::SetInstancing(true); }

    // The window after one frame drawn as the application draws the game and the floor.
    static std::vector<std::uint8_t> Draw(bool instancing)
    {
        coreInstanceQueue::SetInstancing(instancing);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g_pGame->RenderSolid();
        g_pBackground->Render();
        g_pGame->Render();
        // As the application's frame ends: the game's pass leaves the depth test off for the HUD.
        glEnable(GL_DEPTH_TEST);

        const int width = static_cast<int>(Core::System->GetResolution().x);
        const int height = static_cast<int>(Core::System->GetResolution().y);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static std::size_t CountDifferent(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        std::size_t count = 0u;
        for (std::size_t i = 0u; i < a.size(); i += 4u)
            if (a[i] != b[i] || a[i + 1u] != b[i + 1u] || a[i + 2u] != b[i + 2u]) ++count;
        return count;
    }

    template <typename T>
    static void Place(float x, float y)
    {
        auto drink = std::make_unique<T>();
        drink->SetPosition(coreVector3(x, y, 0.0f));
        drink->Move();
        g_pGame->PlaceDrink(std::move(drink), coreVector3(x, y, 0.0f));
    }
};
}

// Drinks of every kind, some apart and some one behind or beside another so that their
// glasses, bodies and shadows blend into each other: only the order of drawing decides those
// pixels, so a batch that puts one too early or too late shows.
TEST_F(cGameDrawTest, DrinksDrawnInBatchesLookAsDrawnOneByOne)
{
    if (!coreInstanceRing::IsSupported()) GTEST_SKIP() << "no instancing on this context";

    UpdateCamera();
    const std::vector<std::uint8_t> empty = Draw(false);

    for (float y : {40.0f, 70.0f, 110.0f})
    {
        Place<cSunrise>(-40.0f, y);
        Place<cMojito>(-20.0f, y);
        Place<cBlue>(0.0f, y);
        Place<cCoola>(20.0f, y);
        Place<cTulvar>(40.0f, y);
    }
    // Pairs that cover each other: the same kind close behind, another kind close beside, and
    // kinds taking turns in a tight row.
    Place<cSunrise>(-30.0f, 52.0f);
    Place<cSunrise>(-30.0f, 55.0f);
    Place<cBlue>(8.0f, 90.0f);
    Place<cMojito>(11.0f, 90.0f);
    for (int i = 0; i < 6; ++i)
    {
        if (i % 2)
            Place<cCoola>(-12.0f + 4.0f * static_cast<float>(i), 140.0f + static_cast<float>(i));
        else
            Place<cMojito>(-12.0f + 4.0f * static_cast<float>(i), 140.0f + static_cast<float>(i));
    }
    LoadResources();
    UpdateCamera();

    const std::vector<std::uint8_t> single = Draw(false);
    const std::vector<std::uint8_t> batched = Draw(true);

    // The drinks are in the picture at all (each covers hundreds of pixels of the window).
    EXPECT_GT(CountDifferent(empty, single), 5000u);
    EXPECT_EQ(CountDifferent(single, batched), 0u);
}

// Plates side by side and one behind another, traps in neighbouring lanes and rows (their
// see-through faces blend, drawn twice), and rays that cross in front of each other: each kind
// goes in one draw, which must give the picture of drawing its objects one by one.
TEST_F(cGameDrawTest, PlatesTrapsAndRaysDrawnInBatchesLookAsDrawnOneByOne)
{
    if (!coreInstanceRing::IsSupported()) GTEST_SKIP() << "no instancing on this context";

    UpdateCamera();
    const std::vector<std::uint8_t> empty = Draw(false);

    cGame::cRow row = {};
    for (int cell = 1; cell <= 6; ++cell)
    {
        g_pGame->AddPlate(230.0f, cell);
        if (cell % 2) g_pGame->AddPlate(254.0f, cell);
    }
    for (int lane = 0; lane < 6; ++lane) g_pGame->AddTrap(130.0f + 6.0f * static_cast<float>(lane % 2), lane, row);
    g_pGame->AddTrap(150.0f, 2, row);
    g_pGame->GetTraps().back()->SetInert(true);
    for (float y : {40.0f, 45.0f, 90.0f, 95.0f, 160.0f}) g_pGame->AddRay(y);
    LoadResources();
    UpdateCamera();
    // Raised, as if lifting off (too far from the rock to start lifting): over a whole floor a
    // resting plate would lie in its tile's place.
    for (const auto& plate : g_pGame->GetPlates())
    {
        plate->SetPosition(plate->GetPosition() + coreVector3(0.0f, 0.0f, 12.0f));
        plate->Move();
    }
    for (const auto& trap : g_pGame->GetTraps()) trap->Move();
    for (const auto& ray : g_pGame->GetRays()) ray->Move();

    const std::vector<std::uint8_t> single = Draw(false);
    const std::vector<std::uint8_t> batched = Draw(true);

    EXPECT_GT(CountDifferent(empty, single), 5000u);
    EXPECT_EQ(CountDifferent(single, batched), 0u);
}
