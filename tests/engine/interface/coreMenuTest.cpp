// Tests of menus: page changes at once and with cross-fades over simulated frame times, the
// alphas and drawing order of a fade, interrupted fades, the focus test from the topmost object
// down (hidden objects included), and objects added and removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/interface/coreButton.h"
#include "engine/interface/coreMenu.h"
#include "tests/engine/interface/coreWidgetTestSupport.h"

namespace
{
using coreMenuTest = coreWidgetTest;

// A 2D object that writes its name into a shared log when drawn and counts its moves.
class coreLoggedObject final : public coreObject2D
{
public:
    coreLoggedObject(char name, std::string* log)
        : m_name(name)
        , m_log(log)
    {
        SetSize(coreVector2(0.2f, 0.2f));
    }

    using coreObject2D::Render;
    void Render() override { m_log->push_back(m_name); }
    void Move() override
    {
        ++m_moves;
        coreObject2D::Move();
    }

    int GetMoves() const { return m_moves; }

private:
    char m_name;
    std::string* m_log;
    int m_moves = 0;
};

// A menu with its pages given as object names: {"lc", "ec"} puts the objects l and c on page 0
// and e and c on page 1, in that order. The objects belong to it and draw into its log.
class coreTestMenu final
{
public:
    coreTestMenu(std::initializer_list<const char*> pages, float alpha)
        : m_menu(static_cast<std::uint8_t>(pages.size()), 0u)
    {
        m_menu.SetAlpha(alpha);
        std::uint8_t surface = 0u;
        for (const char* page : pages)
        {
            for (const char* name = page; *name; ++name) m_menu.AddObject(surface, &Object(*name));
            ++surface;
        }
    }

    // Made on first use, and then not on any page.
    coreLoggedObject& Object(char name)
    {
        std::unique_ptr<coreLoggedObject>& object = m_objects[name];
        if (!object) object = std::make_unique<coreLoggedObject>(name, &m_log);
        return *object;
    }
    void Delete(char name) { m_objects.erase(name); }

    // One frame as the menu's owner runs it; returns what it drew.
    std::string Frame(float frameTime)
    {
        BeginFrame();
        m_menu.Move();
        m_log.clear();
        m_menu.Render();
        EndFrame(frameTime);
        return m_log;
    }
    const std::string& GetLog() const { return m_log; }

    coreMenu* operator->() { return &m_menu; }

private:
    coreMenu m_menu;
    std::string m_log;
    std::map<char, std::unique_ptr<coreLoggedObject>> m_objects;
};
}

TEST_F(coreMenuTest, ChangePageOnlyToAnotherValidSurface)
{
    coreMenu menu(3u, 1u);
    EXPECT_EQ(menu.GetNumSurfaces(), 3u);
    EXPECT_EQ(menu.GetCurSurface(), 1u);
    EXPECT_EQ(menu.GetOldSurface(), 1u);

    const struct
    {
        const char* name;
        std::uint8_t surface;
        float speed;
        bool changed;
        std::uint8_t current, previous;
    } cases[] = {
        {"the current surface", 1u, 0.0f, false, 1u, 1u},
        {"the current surface with a fade", 1u, 2.0f, false, 1u, 1u},
        {"the surface count", 3u, 0.0f, false, 1u, 1u},
        {"far beyond", 255u, 1.0f, false, 1u, 1u},
        {"at once", 0u, 0.0f, true, 0u, 1u},
        {"with a fade", 2u, 1.0f, true, 2u, 0u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(menu.ChangePage(row.surface, row.speed), row.changed);
        EXPECT_EQ(menu.GetCurSurface(), row.current);
        EXPECT_EQ(menu.GetOldSurface(), row.previous);
    }
    EXPECT_TRUE(menu.GetTransition().IsRunning());
}

// A menu started on a surface it does not have (or with none at all) moves and draws nothing
// until a valid page is chosen.
TEST_F(coreMenuTest, StartSurfaceBeyondTheCount)
{
    coreTestMenu menu({"a", "b"}, 1.0f);
    coreMenu beyond(2u, 5u);
    beyond.AddObject(0u, &menu.Object('a'));
    beyond.Move();
    beyond.Render();
    EXPECT_EQ(menu.Object('a').GetMoves(), 0);
    EXPECT_EQ(menu.GetLog(), "");
    EXPECT_TRUE(beyond.ChangePage(0u, 0.0f));
    EXPECT_EQ(menu.Object('a').GetMoves(), 1);

    coreMenu none(0u, 0u);
    EXPECT_FALSE(none.ChangePage(0u, 1.0f));
    none.AddObject(0u, &menu.Object('b'));
    none.RemoveObject(0u, &menu.Object('b'));
    none.Move();
    none.Render();
    EXPECT_EQ(menu.GetLog(), "");
}

TEST_F(coreMenuTest, AddedObjectsShowNothingUntilTheMenuMoves)
{
    coreTestMenu menu({"ab", "a"}, 0.7f);
    coreLoggedObject &a = menu.Object('a'), &b = menu.Object('b'), &stray = menu.Object('s');
    menu->AddObject(2u, &stray); // beyond the count: ignored
    EXPECT_EQ(a.GetAlpha(), 0.0f);
    EXPECT_EQ(stray.GetAlpha(), 1.0f);

    EXPECT_EQ(menu.Frame(0.01f), "ab");
    EXPECT_FLOAT_EQ(a.GetAlpha(), 0.7f);
    EXPECT_FLOAT_EQ(b.GetAlpha(), 0.7f);
    EXPECT_EQ(a.GetMoves(), 1);
    EXPECT_EQ(stray.GetMoves(), 0);
}

// A negative speed or NaN would start a fade that never ends; they change at once like 0.
TEST_F(coreMenuTest, InstantChangeHidesTheOldPageAndMovesTheNewOne)
{
    for (const float speed : {0.0f, -1.0f, -0.0f, std::nanf("")})
    {
        SCOPED_TRACE(speed);
        coreTestMenu menu({"ac", "cb"}, 0.9f);
        coreLoggedObject &a = menu.Object('a'), &both = menu.Object('c'), &b = menu.Object('b');
        menu.Frame(0.01f);
        a.SetFocused(true);

        ASSERT_TRUE(menu->ChangePage(1u, speed));
        EXPECT_EQ(a.GetAlpha(), 0.0f);
        EXPECT_FALSE(a.IsFocused());
        EXPECT_FLOAT_EQ(both.GetAlpha(), 0.9f);
        EXPECT_FLOAT_EQ(b.GetAlpha(), 0.9f);
        EXPECT_EQ(b.GetMoves(), 1);
        EXPECT_EQ(b.GetUpdate(), 0u);
        EXPECT_FALSE(menu->GetTransition().IsRunning());

        EXPECT_EQ(menu.Frame(0.01f), "cb");
        EXPECT_EQ(menu.Frame(0.01f), "cb");
    }
}

// Speed 2 fades over 0.5 s of frame time: the object on both pages keeps the menu's alpha, the
// leaving one fades out, the entering one fades in and is drawn on top.
TEST_F(coreMenuTest, FadeOverItsDuration)
{
    const float alpha = 0.8f;
    coreTestMenu menu({"lc", "ec"}, alpha);
    coreLoggedObject &common = menu.Object('c'), &leaving = menu.Object('l'), &entering = menu.Object('e');

    const float settled = coreSettleFrameTime(0.05f);
    ASSERT_GT(settled, 0.0f);
    menu.Frame(0.05f);
    leaving.SetFocused(true);

    ASSERT_TRUE(menu->ChangePage(1u, 2.0f));
    EXPECT_TRUE(menu->GetTransition().IsRunning());
    EXPECT_EQ(menu->GetTransition().GetValue(), 0.0f);

    int frames = 0;
    bool halfWay = false;
    while (menu->GetTransition().IsRunning() && frames < 100)
    {
        const std::string drawn = menu.Frame(0.05f);
        ++frames;
        const float t = menu->GetTransition().GetValue();
        EXPECT_EQ(drawn, "cle");
        EXPECT_EQ(menu->GetCurObject(), nullptr);
        EXPECT_FLOAT_EQ(common.GetAlpha(), alpha);
        EXPECT_FLOAT_EQ(leaving.GetAlpha(), (1.0f - t) * alpha);
        EXPECT_FLOAT_EQ(entering.GetAlpha(), t * alpha);
        EXPECT_NEAR(t, std::min(1.0f, 2.0f * static_cast<float>(frames) * settled), 1e-5f);
        if (std::abs(t - 0.5f) < 1e-4f)
        {
            halfWay = true;
            EXPECT_NEAR(leaving.GetAlpha(), 0.5f * alpha, 1e-4f);
            EXPECT_NEAR(entering.GetAlpha(), 0.5f * alpha, 1e-4f);
            // No focus test during the fade: flags stay as they were.
            EXPECT_TRUE(leaving.IsFocused());
        }
    }
    EXPECT_TRUE(halfWay);

    // It ran for 0.5 s of frame time; the frame in which it ended drew the lists at t = 1.
    EXPECT_GE(static_cast<float>(frames) * settled, 0.5f - 1e-4f);
    EXPECT_LT(static_cast<float>(frames) * settled, 0.5f + settled + 1e-4f);
    EXPECT_EQ(menu->GetTransition().GetValue(), 1.0f);
    EXPECT_EQ(menu.GetLog(), "cle");
    EXPECT_EQ(leaving.GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(entering.GetAlpha(), alpha);
    EXPECT_FALSE(leaving.IsFocused());

    // The next frame is the new page's, in the order its objects were added.
    EXPECT_EQ(menu.Frame(0.05f), "ec");
    EXPECT_EQ(leaving.GetAlpha(), 0.0f);
}

TEST_F(coreMenuTest, NewFadeDuringAFadeHidesTheInterruptedOldPage)
{
    coreTestMenu menu({"a", "b", "c"}, 1.0f);
    coreLoggedObject& a = menu.Object('a');
    coreSettleFrameTime(0.05f);
    menu.Frame(0.05f);

    menu->ChangePage(1u, 1.0f);
    for (int i = 0; i < 4; ++i) menu.Frame(0.05f);
    ASSERT_GT(a.GetAlpha(), 0.5f);
    a.SetFocused(true);

    menu->ChangePage(2u, 1.0f);
    EXPECT_EQ(a.GetAlpha(), 0.0f);
    EXPECT_FALSE(a.IsFocused());
    EXPECT_EQ(menu->GetTransition().GetValue(), 0.0f);
    // The new fade leaves the page the interrupted one was heading for.
    EXPECT_EQ(menu.Frame(0.05f), "bc");
}

TEST_F(coreMenuTest, InstantChangeDuringAFadeShowsAfterIt)
{
    coreTestMenu menu({"a", "b", "c"}, 1.0f);
    coreLoggedObject &b = menu.Object('b'), &c = menu.Object('c');
    const float settled = coreSettleFrameTime(0.05f);
    menu.Frame(0.05f);

    menu->ChangePage(1u, 2.0f);
    menu.Frame(0.05f);
    ASSERT_TRUE(menu->ChangePage(2u, 0.0f));
    EXPECT_EQ(menu->GetCurSurface(), 2u);
    EXPECT_EQ(menu->GetOldSurface(), 1u);
    EXPECT_EQ(c.GetAlpha(), 1.0f);
    EXPECT_EQ(c.GetMoves(), 1);

    // The fade runs to its end with its own lists.
    ASSERT_TRUE(menu->GetTransition().IsRunning());
    int frames = 1;
    while (menu->GetTransition().IsRunning() && frames < 100)
    {
        EXPECT_EQ(menu.Frame(0.05f), "ab");
        ++frames;
    }
    EXPECT_LT(static_cast<float>(frames) * settled, 0.5f + settled + 1e-4f);
    EXPECT_FLOAT_EQ(b.GetAlpha(), 1.0f);
    EXPECT_EQ(c.GetMoves(), 1);

    EXPECT_EQ(menu.Frame(0.05f), "c");
    EXPECT_EQ(c.GetMoves(), 2);
}

// "b" covers the window's middle, "f" overlaps it and is added later, so it lies on top.
TEST_F(coreMenuTest, FocusGoesToTheTopmostObjectUnderTheMouse)
{
    const struct
    {
        const char* name;
        float mouseX;
        bool frontHidden; // render bit off, menu alpha 0
        float frontScale; // focus scale of the front object
        char winner;      // 0 for none
    } cases[] = {
        {"overlap: the last added", 0.05f, false, 1.0f, 'f'},
        {"only the back one", -0.1f, false, 1.0f, 'b'},
        {"hidden objects take the focus too", 0.05f, true, 1.0f, 'f'},
        {"an unfocusable front object lets it through", 0.05f, false, 0.0f, 'b'},
        {"nothing under the mouse", 0.4f, false, 1.0f, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreTestMenu menu({"bf"}, row.frontHidden ? 0.0f : 1.0f);
        coreLoggedObject &back = menu.Object('b'), &front = menu.Object('f');
        back.SetSize(coreVector2(0.3f, 0.3f));
        front.SetPosition(coreVector2(0.1f, 0.0f));
        front.SetFocusScale(row.frontScale);
        if (row.frontHidden) front.SetEnable(CORE_OBJECT_ENABLE_MOVE);
        menu.Frame(0.01f);

        // Both start focused, so the flags show who was cleared.
        back.SetFocused(true);
        front.SetFocused(true);
        PushMouseTo(row.mouseX * Shorter(), 3.0f);
        menu.Frame(0.01f);

        EXPECT_EQ(menu->GetCurObject(), row.winner ? &menu.Object(row.winner) : nullptr);
        EXPECT_EQ(back.IsFocused(), row.winner == 'b');
        EXPECT_EQ(front.IsFocused(), row.winner == 'f');
    }
}

// Two overlapping buttons on one page: only the one added last is busy and takes the click.
TEST_F(coreMenuTest, OnlyTheTopmostOfTwoOverlappingButtonsIsBusyAndClicked)
{
    coreMenu menu(1u, 0u);
    coreButton lower("idle.png", "busy.png"), upper("idle.png", "busy.png");
    lower.SetSize(coreVector2(0.3f, 0.1f));
    upper.SetSize(coreVector2(0.3f, 0.1f));
    upper.SetPosition(coreVector2(0.1f, 0.0f));
    menu.AddObject(0u, &lower);
    menu.AddObject(0u, &upper);
    BeginFrame();
    menu.Move();
    EndFrame(0.01f);

    PushMouseTo(0.05f * Shorter(), 3.0f);
    PushMouseButton(true);
    BeginFrame();
    menu.Move();
    EXPECT_EQ(menu.GetCurObject(), &upper);
    EXPECT_EQ(upper.GetStatus(), 1u);
    EXPECT_EQ(lower.GetStatus(), 0u);
    EXPECT_TRUE(upper.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS));
    EXPECT_FALSE(lower.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS));
    EndFrame(0.01f);
    PushMouseButton(false);

    // Where only the lower one lies, it is busy and the upper one idle again.
    PushMouseTo(-0.1f * Shorter(), 3.0f);
    BeginFrame();
    menu.Move();
    EndFrame(0.01f);
    EXPECT_EQ(menu.GetCurObject(), &lower);
    EXPECT_EQ(upper.GetStatus(), 0u);
    EXPECT_EQ(lower.GetStatus(), 1u);
}

TEST_F(coreMenuTest, RemovedObjectsLeaveTheMenu)
{
    coreTestMenu menu({"kgt", "gt"}, 1.0f);
    coreLoggedObject *twice = &menu.Object('t'), *going = &menu.Object('g');
    going->SetSize(coreVector2(0.5f, 0.5f));

    // The focus test uses the placement of the last Move: the first frame only moves.
    PushMouseTo(3.0f, 3.0f);
    menu.Frame(0.01f);
    menu.Frame(0.01f);
    ASSERT_EQ(menu->GetCurObject(), twice);

    // Removed from one surface it stays on the other.
    menu->RemoveObject(0u, twice);
    menu->RemoveObject(0u, twice); // not there any more: nothing happens
    EXPECT_EQ(menu.Frame(0.01f), "kg");
    menu->ChangePage(1u, 0.0f);
    EXPECT_EQ(menu.Frame(0.01f), "gt");
    EXPECT_EQ(menu->GetCurObject(), twice);
    menu->RemoveObject(1u, twice);
    EXPECT_EQ(menu->GetCurObject(), nullptr);
    menu.Delete('t');

    // Removed from every surface during a fade, an object can be deleted at once.
    menu->ChangePage(0u, 1.0f);
    EXPECT_EQ(menu.Frame(0.01f), "gk");
    menu->RemoveObject(0u, going);
    EXPECT_EQ(menu.Frame(0.01f), "gk");
    menu->RemoveObject(1u, going);
    menu.Delete('g');
    EXPECT_EQ(menu.Frame(0.01f), "k");
}
