// The menu drawn as the application draws it, read back from the real window: the boxes keep
// their own colour whatever the game drew before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cBeverage.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "game/cPopupText.h"
#include "tests/game/cMenuTestSupport.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
class cMenuDrawTest : public cMenuTest
{
protected:
    // The game plays on in every frame that is not paused, as in the application: rows come
    // with their drinks, and after the fall the HUD fades out and stops drawing.
    void MoveFrame() override
    {
        cMenuTest::MoveFrame();
        if (g_pGame && !g_bPause) g_pGame->Move();
    }

    // Drinks of every kind standing in view at the distance, their textures drawn before the
    // menu.
    void PlaceDrinks(float y)
    {
        std::vector<std::unique_ptr<cBeverage>> drinks;
        drinks.push_back(std::make_unique<cSunrise>());
        drinks.push_back(std::make_unique<cMojito>());
        drinks.push_back(std::make_unique<cBlue>());
        drinks.push_back(std::make_unique<cCoola>());
        drinks.push_back(std::make_unique<cTulvar>());
        float x = -43.68f;
        for (std::unique_ptr<cBeverage>& drink : drinks)
        {
            drink->SetPosition(coreVector3(x, y, 0.0f));
            drink->Move();
            g_pGame->PlaceDrink(std::move(drink), coreVector3(x, y, 0.0f));
            x += 21.84f;
        }
        LoadResources();
    }

    // A frame drawn as the application draws it: the game, the floor, the popups, then the
    // menu. The window is cleared to black just before the menu, so that only the menu's own
    // pixels show, while every binding the game left stays.
    static void Draw() { DrawAfterTheGame(*g_pMenu); }
    // The same frame with only the given object in the menu's place.
    static void DrawAfterTheGame(coreObject2D& object)
    {
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        if (g_pGame) g_pGame->RenderSolid();
        g_pBackground->Render();
        if (g_pGame) g_pGame->Render();
        glDisable(GL_DEPTH_TEST);
        g_pPopupText->Render();
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        object.Render();
        glEnable(GL_DEPTH_TEST);
    }

    // The colour met most often on a grid of points over the object's inner four fifths (its
    // edge and the edge's glow left out): texts and buttons on it cover fewer points than the
    // box's own, evenly coloured inside.
    static coreTestPixel CommonColorInside(const coreObject2D& object)
    {
        const float shorter = Core::System->GetResolution().Min();
        const float x = object.GetScreenMatrix().m[2][0], y = object.GetScreenMatrix().m[2][1];
        const coreVector2 half = object.GetSize() * shorter * 0.4f;
        std::map<std::array<int, 3>, int> counts;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j)
            {
                const coreTestPixel pixel = coreReadCenterPixel(x + half.x * (0.1f * static_cast<float>(i) - 1.0f), y + half.y * (0.1f * static_cast<float>(j) - 1.0f));
                ++counts[{pixel.r, pixel.g, pixel.b}];
            }
        const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b)
                                           { return a.second < b.second; });
        return coreTestPixel{most->first[0], most->first[1], most->first[2], 255};
    }

    // Grey 0.05 drawn over black at any alpha up to 1 is at most 13 of 255 in each channel, and
    // the same in all three; the boxes draw at about 0.7 (0.8 from the menu, 0.88 inside), so 9.
    static void ExpectDarkGrey(const coreObject2D& box, const char* name)
    {
        const coreTestPixel inside = CommonColorInside(box);
        EXPECT_GE(inside.r, 5) << name << " " << testing::PrintToString(inside);
        EXPECT_LE(inside.r, 13) << name << " " << testing::PrintToString(inside);
        EXPECT_NEAR(inside.g, inside.r, 1) << name << " " << testing::PrintToString(inside);
        EXPECT_NEAR(inside.b, inside.r, 1) << name << " " << testing::PrintToString(inside);
    }
};
}

TEST_F(cMenuDrawTest, BoxesStayDarkGreyAfterAGameWithDrinks)
{
    ToGame();
    PlaceDrinks(60.0f);
    ASSERT_GE(g_pGame->GetDrinkQueue().size(), 5u);

    // The pause page.
    PressKey(SDL_SCANCODE_ESCAPE);
    Frames(3);
    ASSERT_EQ(Menu().GetCurSurface(), MENU_PAUSE);
    Draw();
    ExpectDarkGrey(Menu().m_leftBox, "pause, left box");
    ExpectDarkGrey(Menu().m_rightBox, "pause, right box");
    PressKey(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(Menu().GetCurSurface(), MENU_GAME);

    // The results page of a game of 12 s. The speed-up comes first, while the rock still rolls,
    // so that its wave has run out before the fall.
    g_pGame->SetTime(6.5f);
    Frames(90);
    Fall(12.0f, 1234.0);
    ASSERT_EQ(Menu().GetCurSurface(), MENU_RESULTS);
    // Once the start slogan has gone (4 s into the game), the game's objects are all that
    // draws before the menu: drinks stand near, and in this frame no trap's sparks fly (their
    // texture is black at the corner the boxes' texture coordinates lie in).
    Frames(180);
    PlaceDrinks(60.0f);
    g_pParticleSystem->ClearAll();
    Draw();
    ExpectDarkGrey(Menu().m_leftBox, "results, left box");
    ExpectDarkGrey(Menu().m_rightBox, "results, right box");

    // SUBMIT without a user: the guest dialog over the results page. Its box lies over the dim
    // and the page's own boxes, none above 13 of 255, so its inside keeps within the same bounds.
    Click(Menu().m_submit);
    Frames(20);
    ASSERT_EQ(Menu().GetCurSurface(), MENU_LOGIN_RESULTS);
    ASSERT_EQ(Menu().GetLoginMenu().GetCurSurface(), LOGIN_GUEST);
    PlaceDrinks(60.0f);
    g_pParticleSystem->ClearAll();
    Draw();
    ExpectDarkGrey(Menu().m_loginBox, "guest dialog, login box");
    // In the menu the login box follows the page's texts and icons, whose textures are all black
    // where the box's texture coordinates lie; drawn straight after the game's drinks it keeps
    // its colour all the same.
    DrawAfterTheGame(Menu().m_loginBox);
    ExpectDarkGrey(Menu().m_loginBox, "login box after the game's objects");
}
