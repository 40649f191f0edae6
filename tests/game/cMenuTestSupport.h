// The menu's test fixture: the game's world with the menu, frames with injected keys and
// clicks and the application's reaction to the menu's command.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

#include <SDL2/SDL_events.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "game/cRock.h"
#include "tests/game/cGameTestSupport.h"

class cMenuTest : public cGameWorldTest
{
protected:
    cMenu& Menu() { return *g_pMenu; }

    // One frame of the menu with the application's reaction to its command.
    void MenuFrame(std::initializer_list<SDL_Event> events = {}, float frameTime = 1.0f / 60.0f)
    {
        Frame([this]() { MoveFrame(); }, frameTime, events);
        AfterFrame();
    }
    // Inside the frame: the menu and the application's reaction to its command.
    virtual void MoveFrame()
    {
        g_pMenu->Move();
        ReactToMenu();
    }
    void ReactToMenu()
    {
        if (g_pMenu->GetStatus() == 1) g_pGame = std::make_unique<cGame>(false);
        if (g_pMenu->GetStatus() == 2) g_pGame.reset();
        m_lastStatus = g_pMenu->GetStatus();
    }
    // After the frame, for fixtures that run more of the application.
    virtual void AfterFrame() {}
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) MenuFrame();
    }
    void PressKey(SDL_Scancode key)
    {
        MenuFrame({Key(key, true)});
        MenuFrame({Key(key, false)});
    }
    // Moves onto the object for a frame (focus), presses and releases mouse button 1.
    void Click(const coreObject2D& object)
    {
        MenuFrame({MouseAt(object)});
        MenuFrame({MouseButton(true)});
        MenuFrame({MouseButton(false)});
    }
    // Past the intro and its fade, on the title page.
    void ToTitle()
    {
        MenuFrame();
        PressKey(SDL_SCANCODE_ESCAPE);
        Frames(70);
        ASSERT_EQ(Menu().GetCurSurface(), MENU_TITLE);
    }
    // A game started from the title (reached first when the menu is elsewhere), past its fade.
    void ToGame()
    {
        if (Menu().GetCurSurface() != MENU_TITLE) ToTitle();
        Click(Menu().m_start);
        ASSERT_TRUE(g_pGame);
        Frames(70);
        ASSERT_EQ(Menu().GetCurSurface(), MENU_GAME);
    }
    // The game's rock falls out after the given game time and score.
    void Fall(float time, double score)
    {
        g_pGame->SetTime(time);
        g_pGame->SetScore(score);
        g_pGame->GetRock().SetPosition(coreVector3(0.0f, 0.0f, -200.0f));
        MenuFrame();
        Frames(70);
    }
    std::size_t Clicks() const { return Plays("menu.wav").size(); }

    int m_lastStatus = 0;
};
