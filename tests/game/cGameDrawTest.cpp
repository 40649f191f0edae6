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
