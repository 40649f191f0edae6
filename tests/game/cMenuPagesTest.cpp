// The menu's pages: what each one shows and in which order its objects take the focus, the fades
// between pages, the trophy wall and the score tables, the options reloading the programs, the
// dialog's keys, the menu's end, and the options writing settings beside the resource thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL_events.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"
#include "engine/interface/coreLabel.h"
#include "game/Globals.h"
#include "game/InitResources.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "tests/game/cMenuTestSupport.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
// The expected colours, with each component as a fraction of one. GOLD is used twice, for the
// trophy wall and for the first three names of a score table.
const coreVector3 GOLD(1.0f, 0.824f, 0.392f);
const coreVector3 ORANGE(1.0f, 0.443f, 0.227f);
const coreVector3 RED(1.0f, 0.275f, 0.275f);
const coreVector3 PURPLE(0.71f, 0.333f, 1.0f);
const coreVector3 BLUE(0.102f, 0.702f, 1.0f);
const coreVector3 GREEN(0.118f, 0.745f, 0.353f);

// The checks are non-fatal, so one wrong component does not hide the others, and the tolerance
// absorbs the rounding of computed values. The text names the object, since the failure's line is
// the same for every caller.
void ExpectColor(const coreVector3& actual, const coreVector3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}
void ExpectVector(const coreVector2& actual, const coreVector2& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

using ObjectList = std::vector<coreObject2D*>;

class cMenuPagesTest : public cMenuTest
{
protected:
    // A test that replaces g_pMenu has to fetch the menu and its members again: pointers taken
    // before the replacement lead to a destroyed object.
    cMenu& M() { return Menu(); }

    // Every object of the main menu's own pages (not those inside the two nested menus).
    ObjectList MainObjects()
    {
        // These are the candidates CheckPage tests for being visible on the wrong page. An object
        // left out here can show where it should not without any test failing. The order does not
        // matter, as only the alpha of each one is read.
        ObjectList all = {&M().m_madeBy, &M().m_for, &M().m_makerLogo, &M().m_serviceLogoIntro, &M().m_bigLogo, &M().m_blackCover, &M().m_whiteFlash,
                          &M().m_leftBox, &M().m_rightBox, &M().m_smallLogo, &M().m_pauseLabel, &M().m_start, &M().m_exit, &M().m_resume, &M().m_abort,
                          &M().m_submit, &M().m_return, &M().m_sideScore, &M().m_sideTime, &M().m_sideTrophy, &M().m_sideConfig, &M().m_speedIcon,
                          &M().m_frameRate, &M().m_frameRateTenths, &M().m_credit, &M().m_composer, &M().m_loggedIn, &M().m_serviceIcon,
                          &M().m_questionDim, &M().m_questionLabel, &M().m_questionOk, &M().m_questionCancel, &M().m_loginDim, &M().m_submitted,
                          &M().GetSideMenu(), &M().GetLoginMenu()};
        // The arrays are added by loops, so the list follows their size.
        for (coreLabel& label : M().m_resultLabels) all.push_back(&label);
        return all;
    }
    ObjectList SideObjects()
    {
        // The same kind of candidate list for the side menu: the order is free, but a missing
        // entry is never tested for showing on a foreign page.
        ObjectList all = {&M().m_videoLabel, &M().m_low, &M().m_mid, &M().m_high, &M().m_audioLabel, &M().m_volumeFill, &M().m_volumeBar, &M().m_loudIcon,
                          &M().m_quietIcon, &M().m_volumeHandle, &M().m_loginLabelOptions, &M().m_serviceLogoOptions, &M().m_loginButtonOptions,
                          &M().m_scroll, &M().m_trophiesLabel, &M().m_trophyTitle, &M().m_loadingIcon};
        for (coreLabel& label : M().m_tableLabels) all.push_back(&label);
        for (coreObject2D& icon : M().m_trophyIcons) all.push_back(&icon);
        for (coreObject2D& mark : M().m_achievedMarks) all.push_back(&mark);
        for (coreLabel& mark : M().m_secretMarks) all.push_back(&mark);
        for (coreLabel& line : M().m_trophyDescription) all.push_back(&line);
        for (coreLabel& line : M().m_tableMessages) all.push_back(&line);
        return all;
    }
    ObjectList LoginObjects()
    {
        return {&M().m_loginBox, &M().m_loginTitle, &M().m_guestTitle, &M().m_userNameLabel, &M().m_tokenLabel, &M().m_nameLabel, &M().m_userNameBox,
                &M().m_tokenBox, &M().m_guestNameBox, &M().m_dialogOk, &M().m_dialogCancel, &M().m_dialogMessage, &M().m_orLogIn,
                &M().m_serviceLogoDialog, &M().m_dialogLogin};
    }

    // The objects of each page in the order they are added (a later one lies on top).
    ObjectList TitlePage()
    {
        // The order is part of the expectation. CheckPage takes the last focused entry as the
        // topmost one, so moving an entry changes which object must win the mouse where two
        // overlap.
        return {&M().m_leftBox, &M().m_rightBox, &M().m_smallLogo, &M().m_start, &M().m_exit, &M().m_sideScore, &M().m_sideTime, &M().m_sideTrophy,
                &M().m_sideConfig, &M().m_speedIcon, &M().m_frameRate, &M().m_frameRateTenths, &M().m_credit, &M().m_composer, &M().m_serviceIcon,
                &M().m_loggedIn, &M().GetSideMenu()};
    }
    ObjectList PausePage()
    {
        return {&M().m_blackCover, &M().m_leftBox, &M().m_rightBox, &M().m_pauseLabel, &M().m_resume, &M().m_abort, &M().m_sideTrophy, &M().m_sideConfig,
                &M().m_speedIcon, &M().m_frameRate, &M().m_frameRateTenths, &M().m_serviceIcon, &M().m_loggedIn, &M().GetSideMenu()};
    }
    ObjectList ResultsPage()
    {
        // The result labels go in with the even indices first and then the odd ones, not in index
        // order.
        ObjectList page = {&M().m_blackCover, &M().m_leftBox, &M().m_rightBox};
        for (int j : {0, 2, 4, 1, 3, 5}) page.push_back(&M().m_resultLabels[j]);
        // The temporary list stays alive for the whole loop, because the range-based for binds it
        // to a reference.
        for (coreObject2D* object : ObjectList{&M().m_submit, &M().m_return, &M().m_sideScore, &M().m_sideTime, &M().m_sideTrophy, &M().m_sideConfig,
                                               &M().m_speedIcon, &M().m_frameRate, &M().m_frameRateTenths, &M().m_serviceIcon, &M().m_loggedIn,
                                               &M().m_submitted, &M().GetSideMenu()})
            page.push_back(object);
        return page;
    }
    // The page is taken by value, so the caller's list is untouched. The additions go to the end,
    // which places them above everything on the page in the topmost rule of CheckPage.
    static ObjectList Plus(ObjectList page, const ObjectList& more)
    {
        page.insert(page.end(), more.begin(), more.end());
        return page;
    }
    // The dim comes first, so the label and the two buttons win the mouse wherever they overlap
    // it.
    ObjectList Question() { return {&M().m_questionDim, &M().m_questionLabel, &M().m_questionOk, &M().m_questionCancel}; }
    ObjectList Dialog() { return {&M().m_loginDim, &M().GetLoginMenu()}; }

    ObjectList MainPage(std::uint8_t page)
    {
        // From page 6 on the numbers form three groups: 6 to 8, 11 to 13 and 14 to 16. Each group
        // holds a base page, then that page with the question over it, then that page with the
        // login dialog over it.
        switch (page)
        {
        case 0:
            return {&M().m_blackCover};
        case 1:
            return {&M().m_blackCover, &M().m_madeBy, &M().m_for, &M().m_makerLogo, &M().m_serviceLogoIntro};
        case 3:
            return {&M().m_bigLogo};
        case 5:
            return {&M().m_whiteFlash};
        case 6:
            return TitlePage();
        case 7:
            return Plus(TitlePage(), Question());
        case 8:
            return Plus(TitlePage(), Dialog());
        case 11:
            return PausePage();
        case 12:
            return Plus(PausePage(), Question());
        case 13:
            return Plus(PausePage(), Dialog());
        case 14:
            return ResultsPage();
        case 15:
            return Plus(ResultsPage(), Question());
        case 16:
            return Plus(ResultsPage(), Dialog());
        default:
            // Pages 2, 4, 9 and 10 end up here and are expected to show nothing. The test relies
            // on 4 and 9 being empty, as it starts its page changes from them.
            return {};
        }
    }
    ObjectList SidePage(std::uint8_t page)
    {
        ObjectList list;
        if (page <= 1u)
        {
            // The labels of both tables share one array: two headings, then 24 row labels for each
            // table, then four pairs of single labels. Page 1 therefore takes label 1, labels 26
            // to 49, and labels 51, 53, 55 and 57.
            list.push_back(&M().m_tableLabels[page]);
            for (int i = 0; i < 24; ++i) list.push_back(&M().m_tableLabels[2 + 24 * page + i]);
            for (int base : {50, 52, 54, 56}) list.push_back(&M().m_tableLabels[base + page]);
            // The messages, the loading icon and the scroll button belong to both table pages, so
            // they are added without an index that depends on the page.
            for (coreLabel& line : M().m_tableMessages) list.push_back(&line);
            list.push_back(&M().m_loadingIcon);
            list.push_back(&M().m_scroll);
        }
        else if (page == 4u)
        {
            list.push_back(&M().m_trophiesLabel);
            // Each mark follows its own icon directly and so lies above it. The secret marks come
            // only after the last pair.
            for (int k = 0; k < MENU_TROPHIES; ++k)
            {
                list.push_back(&M().m_trophyIcons[k]);
                list.push_back(&M().m_achievedMarks[k]);
            }
            for (coreLabel& mark : M().m_secretMarks) list.push_back(&mark);
            list.push_back(&M().m_trophyTitle);
            for (coreLabel& line : M().m_trophyDescription) list.push_back(&line);
            list.push_back(&M().m_loadingIcon);
        }
        else if (page == 5u)
            list = {&M().m_videoLabel, &M().m_low, &M().m_mid, &M().m_high, &M().m_audioLabel, &M().m_volumeBar, &M().m_volumeFill, &M().m_loudIcon,
                    &M().m_quietIcon, &M().m_volumeHandle, &M().m_serviceLogoOptions, &M().m_loginButtonOptions, &M().m_loginLabelOptions, &M().m_loadingIcon};
        // Pages 2 and 3 match no branch and return an empty list, which is what lets the test use
        // them as the empty starting page.
        return list;
    }
    ObjectList LoginPage(std::uint8_t page)
    {
        // The two dialog pages have the box, OK and cancel in common; the other objects belong to
        // one page alone.
        if (page == 0u)
            return {&M().m_loginBox, &M().m_loginTitle, &M().m_userNameLabel, &M().m_tokenLabel, &M().m_userNameBox, &M().m_tokenBox, &M().m_dialogOk,
                    &M().m_dialogCancel, &M().m_dialogMessage};
        if (page == 1u)
            return {&M().m_loginBox, &M().m_guestTitle, &M().m_nameLabel, &M().m_guestNameBox, &M().m_dialogOk, &M().m_dialogCancel, &M().m_orLogIn,
                    &M().m_serviceLogoDialog, &M().m_dialogLogin};
        return {};
    }

    // Compares addresses, so it finds the very object and not one that looks the same.
    static bool Contains(const ObjectList& list, const coreObject2D* object) { return std::find(list.begin(), list.end(), object) != list.end(); }

    // Shows the page of the menu at once, from an empty page, with only the menu's own moves
    // (no page handler), and checks that exactly the page's objects show and that the mouse
    // over each of them finds the object added last among those under it.
    void CheckPage(coreMenu& menu, std::uint8_t emptyPage, std::uint8_t page, const ObjectList& expected, const ObjectList& candidates, const std::string& what)
    {
        // The objects are shown with the menu's alpha, so a nested menu left transparent by an
        // earlier step would make its page look empty.
        menu.SetAlpha(1.0f);
        // Going through an empty page first keeps objects of the previously tested page from being
        // taken for objects of this one. The duration of zero avoids a fade.
        menu.ChangePage(emptyPage, 0.0f);
        menu.ChangePage(page, 0.0f);
        // The qualified call skips the overriding Move of the derived menu, so its page logic can
        // neither change the page nor the alphas under test.
        Frame([&]()
              { menu.coreMenu::Move(); });
        // Tested in both directions: an expected object that is hidden fails, and so does a
        // visible one that is not expected.
        for (std::size_t i = 0u; i < candidates.size(); ++i)
            EXPECT_EQ(candidates[i]->GetAlpha() > 0.0f, Contains(expected, candidates[i])) << what << " object " << i;

        for (std::size_t i = 0u; i < expected.size(); ++i)
        {
            coreObject2D* object = expected[i];
            // The mouse cannot be over an object without an area, so there is nothing to compare.
            if (object->GetSize().x <= 0.0f || object->GetSize().y <= 0.0f) continue;
            Frame([&]()
                  { menu.coreMenu::Move(); },
                  1.0f / 60.0f, {MouseAt(*object)});
            // Read before the loop below, which computes the focus of each object again.
            coreObject2D* focused = menu.GetCurObject();
            coreObject2D* topmost = nullptr;
            // The list runs from bottom to top, so the last hit remains. With the mouse over
            // entries 0, 5 and 9 the result is entry 9.
            for (coreObject2D* other : expected)
            {
                other->CheckFocus();
                if (other->IsFocused()) topmost = other;
            }
            // The object the mouse was moved to must at least be hit itself. A failed ASSERT
            // leaves only this function, so the calling loop goes on with the next page.
            ASSERT_NE(topmost, nullptr) << what << " object " << i;
            EXPECT_EQ(focused, topmost) << what << " mouse on object " << i;
        }
    }

    // Drives the main menu from its title page to the options and opens the login dialog.
    void OpenLoginDialog()
    {
        ToTitle();
        Click(M().m_sideConfig);
        // The frames let the page change settle, so that the next click meets a button that is
        // already shown.
        Frames(20);
        Click(M().m_loginButtonOptions);
        Frames(20);
        // A failure here returns to the test without ending it, so the test's own checks then run
        // on whatever page is open.
        ASSERT_EQ(M().GetCurSurface(), MENU_LOGIN_TITLE);
        ASSERT_EQ(M().GetLoginMenu().GetCurSurface(), LOGIN_PAGE);
    }
};

TEST_F(cMenuPagesTest, EveryPageShowsItsObjectsInItsOrder)
{
    for (std::uint8_t page = 0u; page < MENU_PAGES; ++page)
    {
        // Page 9 is empty, page 4 too (for when the page itself is 9).
        CheckPage(M(), (page == 9u) ? 4u : 9u, page, MainPage(page), MainObjects(), "main page " + std::to_string(page));
    }
    // The starting page has to differ from the tested one, or there would be no change of page.
    // Page 5 is reached from 2, while page 2 itself is reached from 3.
    for (std::uint8_t page = 0u; page < SIDE_PAGES; ++page) CheckPage(M().GetSideMenu(), (page == 2u) ? 3u : 2u, page, SidePage(page), SideObjects(), "side page " + std::to_string(page));
    for (std::uint8_t page = 0u; page < LOGIN_PAGES; ++page) CheckPage(M().GetLoginMenu(), (page == 2u) ? 3u : 2u, page, LoginPage(page), LoginObjects(), "login page " + std::to_string(page));
}

// Half way through a fade the objects on both pages keep the menu's alpha; only the others
// fade in or out.
TEST_F(cMenuPagesTest, SharedObjectsKeepFullAlphaThroughAFade)
{
    // The main menu's pairs are a base page and the same page with the question or the dialog over
    // it, in some cases in both directions. The last two entries switch between the two login
    // pages.
    const struct
    {
        int menu; // 0 main, 2 login
        std::uint8_t from, to;
    } fades[] = {{0, 6, 7}, {0, 7, 6}, {0, 6, 8}, {0, 11, 12}, {0, 11, 13}, {0, 14, 15}, {0, 14, 16}, {0, 16, 14}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& fade : fades)
    {
        // The cast gives both branches a common base type, so the result is a reference to the
        // real menu and not a copy.
        coreMenu& menu = fade.menu ? M().GetLoginMenu() : static_cast<coreMenu&>(M());
        const ObjectList from = fade.menu ? LoginPage(fade.from) : MainPage(fade.from);
        const ObjectList to = fade.menu ? LoginPage(fade.to) : MainPage(fade.to);
        const std::string what = std::to_string(fade.menu) + ": " + std::to_string(fade.from) + " -> " + std::to_string(fade.to);

        menu.SetAlpha(1.0f);
        // The first page is shown in full, with one frame to apply its alphas, before the fade
        // starts from it.
        menu.ChangePage(fade.from, 0.0f);
        Frame([&]()
              { menu.coreMenu::Move(); });
        ASSERT_TRUE(menu.ChangePage(fade.to, 1.0f)) << what;
        while (menu.GetTransition().GetValue() < 0.4f) Frame([&]()
                                                             { menu.coreMenu::Move(); });
        // The value has to lie between 0.4 and 0.8 for the comparison to mean something. Close to
        // either end a fading object would be hard to tell from one that keeps its alpha.
        ASSERT_TRUE(menu.GetTransition().IsRunning()) << what;
        const float t = menu.GetTransition().GetValue();
        ASSERT_LT(t, 0.8f) << what;

        int shared = 0;
        for (coreObject2D* object : to)
        {
            // At a transition value of 0.4 an object on both pages has alpha 1, a new one 0.4 and
            // a leaving one 0.6. A shared object that was faded like the others would flicker
            // during the change.
            if (Contains(from, object))
            {
                ++shared;
                EXPECT_FLOAT_EQ(object->GetAlpha(), 1.0f) << what;
            }
            else
                EXPECT_NEAR(object->GetAlpha(), t, 1e-5f) << what;
        }
        for (coreObject2D* object : from)
        {
            // Objects on both pages were already checked in the loop above.
            if (Contains(to, object)) continue;
            EXPECT_NEAR(object->GetAlpha(), 1.0f - t, 1e-5f) << what;
        }
        // Guards against a list that makes the check empty. Three is the smallest case: the two
        // login pages share just the box, OK and cancel.
        EXPECT_GE(shared, 3) << what;
        // The fade is run to its end, so the next entry does not begin in the middle of this one.
        while (menu.GetTransition().IsRunning()) Frame([&]()
                                                       { menu.coreMenu::Move(); });
    }
}

TEST_F(cMenuPagesTest, TrophyWallPositionsAndColours)
{
    const coreVector3 grey(0.9f, 0.9f, 0.9f);
    // Seven colours repeat in order. With fifteen trophies that makes two full rounds and one
    // more, so trophy 14 is grey again like 0 and 7.
    const coreVector3 colors[MENU_TROPHIES] = {grey, GOLD, ORANGE, RED, PURPLE, BLUE, GREEN, grey, GOLD, ORANGE, RED, PURPLE, BLUE, GREEN, grey};
    // Three rows of five, with a step of 0.105 both ways. Trophy 7 has column 7 % 5 = 2 and row 7
    // / 5 = 1, so it sits at (0.46, 0.03).
    const float rows[] = {0.135f, 0.03f, -0.075f};
    const float columns[] = {0.25f, 0.355f, 0.46f, 0.565f, 0.67f};
    for (int k = 0; k < MENU_TROPHIES; ++k)
    {
        const std::string what = "trophy " + std::to_string(k);
        const coreVector2 position(columns[k % 5], rows[k / 5]);
        ExpectVector(M().m_trophyIcons[k].GetPosition(), position, what);
        ExpectVector(M().m_trophyIcons[k].GetSize(), coreVector2(0.09f, 0.09f), what);
        ExpectVector(M().m_trophyIcons[k].GetCenter(), coreVector2(-0.5f, 0.0f), what);
        ExpectColor(M().m_trophyIcons[k].GetColor3(), colors[k], what);
        // Fatal, because the next line reads the name through this handle.
        ASSERT_TRUE(M().m_trophyIcons[k].GetTexture(0u).GetHandle()) << what;
        EXPECT_NE(M().m_trophyIcons[k].GetTexture(0u).GetHandle()->name.find((k == 14) ? "trophy_2.png" : "trophy_1.png"), std::string::npos) << what;

        ExpectVector(M().m_achievedMarks[k].GetPosition(), position, what);
        ExpectVector(M().m_achievedMarks[k].GetSize(), coreVector2(0.06f, 0.06f), what);
        // A mark has the same position as its icon and lies above it, hence the check that its
        // focus area is scaled to nothing.
        EXPECT_EQ(M().m_achievedMarks[k].GetFocusScale(), 0.0f) << what;
        // Only the first four trophies are secret and have a question mark.
        if (k < 4)
        {
            ExpectVector(M().m_secretMarks[k].GetPosition(), position, what);
            EXPECT_EQ(M().m_secretMarks[k].GetText(), "?") << what;
        }
    }

    // The wall on the title page: achieved trophies carry their mark, a found secret loses its
    // "?", and the first trophy is selected (dimmed) at once.
    M().SetAchievedMask((1u << 1) | (1u << 14));
    ToTitle();
    Click(M().m_sideTrophy);
    Frames(20);
    ASSERT_EQ(M().GetSideMenu().GetCurSurface(), SIDE_TROPHIES);
    // The mouse in the top left corner, on none of them.
    SDL_Event corner = {};
    corner.type = SDL_MOUSEMOTION;
    corner.motion.x = 2;
    corner.motion.y = 2;
    MenuFrame({corner});
    // With the mouse on no icon, the selection must stay on the first trophy instead of becoming
    // empty.
    EXPECT_EQ(M().GetSelectedTrophy(), 0);
    for (int k = 0; k < MENU_TROPHIES; ++k)
    {
        // The two set bits cover both kinds of achieved trophy: 1 is one of the four secrets, 14
        // is not. So the question mark of 1 must be gone while those of 0, 2 and 3 remain.
        const bool achieved = (k == 1 || k == 14);
        EXPECT_EQ(M().m_achievedMarks[k].GetAlpha() > 0.0f, achieved) << k;
        EXPECT_NEAR(M().m_trophyIcons[k].GetAlpha(), (k == 0) ? 0.5f : 1.0f, 1e-5f) << k;
        if (k < 4)
        {
            EXPECT_EQ(M().m_secretMarks[k].GetAlpha() > 0.0f, !achieved) << k;
        }
    }

    // The mouse on another trophy selects it.
    MenuFrame({MouseAt(M().m_trophyIcons[7])});
    // One more frame without input, so that the selection and the dimming are read once they have
    // settled.
    MenuFrame();
    EXPECT_EQ(M().GetSelectedTrophy(), 7);
    EXPECT_NEAR(M().m_trophyIcons[7].GetAlpha(), 0.5f, 1e-5f);
    EXPECT_NEAR(M().m_trophyIcons[0].GetAlpha(), 1.0f, 1e-5f);
}

TEST_F(cMenuPagesTest, TableLabelRows)
{
    const coreVector3 value(0.75f, 0.75f, 0.75f);
    const coreVector3 white(1.0f, 1.0f, 1.0f);
    // The expected heights come from labels built here with the same font and sizes, so the test
    // contains no pixel counts: 23 for the rows, 45 for the heading and 29 for the best value.
    const std::int32_t row = coreLabel("fendrel_rocks.ttf", 23, 0u).GetPixelHeight();
    const std::int32_t title = coreLabel("fendrel_rocks.ttf", 45, 0u).GetPixelHeight();
    const std::int32_t best = coreLabel("fendrel_rocks.ttf", 29, 0u).GetPixelHeight();
    for (int t = 0; t < 2; ++t)
    {
        const coreLabel& heading = M().m_tableLabels[t];
        EXPECT_EQ(heading.GetText(), t ? "TIME" : "SCORE");
        EXPECT_EQ(heading.GetPixelHeight(), title);
        ExpectVector(heading.GetPosition(), coreVector2(0.46f, 0.235f), "title");
        for (int r = 0; r < 8; ++r)
        {
            const std::string what = "table " + std::to_string(t) + " row " + std::to_string(r);
            // The rows go down in steps of 0.04, from 0.16 for the first to -0.12 for the eighth.
            const float y = 0.16f - 0.04f * static_cast<float>(r);
            // Each row takes three labels in a row: rank, name and score. In table 1 the third row
            // (r = 2) uses 2 + 24 + 6 = 32 for the rank, 33 for the name and 34 for the score.
            const coreLabel& rank = M().m_tableLabels[2 + 24 * t + 3 * r];
            const coreLabel& name = M().m_tableLabels[3 + 24 * t + 3 * r];
            const coreLabel& score = M().m_tableLabels[4 + 24 * t + 3 * r];
            EXPECT_EQ(rank.GetText(), std::to_string(r + 1) + ".") << what;
            EXPECT_EQ(name.GetText(), "-") << what;
            EXPECT_EQ(score.GetText(), "-") << what;
            ExpectVector(rank.GetPosition(), coreVector2(0.252f, y), what);
            ExpectVector(name.GetPosition(), coreVector2(0.26534f, y), what);
            ExpectVector(score.GetPosition(), coreVector2(0.692f, y), what);
            // Rank and name stand only 0.01334 apart and have opposite alignments, so their texts
            // run in opposite directions from there.
            ExpectVector(rank.GetAlignment(), coreVector2(-1.0f, 0.0f), what);
            ExpectVector(name.GetAlignment(), coreVector2(1.0f, 0.0f), what);
            ExpectVector(score.GetAlignment(), coreVector2(-1.0f, 0.0f), what);
            ExpectColor(rank.GetColor3(), value, what);
            ExpectColor(name.GetColor3(), (r < 3) ? GOLD : white, what);
            ExpectColor(score.GetColor3(), value, what);
            for (const coreLabel* label : {&rank, &name, &score})
            {
                EXPECT_EQ(label->GetPixelHeight(), row) << what;
                ExpectVector(label->GetCenter(), coreVector2(-0.5f, 0.0f), what);
            }
        }
        // From index 50 on the labels come in pairs, one for each table: the title, the best
        // value, the record mark and one more label. The last two pairs hold no text in a new
        // menu.
        EXPECT_EQ(M().m_tableLabels[50 + t].GetText(), "YOUR BEST");
        ExpectVector(M().m_tableLabels[50 + t].GetPosition(), coreVector2(0.46f, -0.195f), "best title");
        EXPECT_EQ(M().m_tableLabels[52 + t].GetText(), "-");
        EXPECT_EQ(M().m_tableLabels[52 + t].GetPixelHeight(), best);
        ExpectVector(M().m_tableLabels[52 + t].GetPosition(), coreVector2(0.46f, -0.24167f), "best value");
        EXPECT_TRUE(M().m_tableLabels[54 + t].GetText().empty());
        ExpectVector(M().m_tableLabels[54 + t].GetPosition(), coreVector2(0.28f, -0.24167f), "record mark");
        EXPECT_TRUE(M().m_tableLabels[56 + t].GetText().empty());
    }
}

// The scroll button steps both tables through five blocks of eight entries and back.
TEST_F(cMenuPagesTest, ScrollCycle)
{
    ToTitle();
    Frames(10);
    ASSERT_EQ(M().GetSideMenu().GetCurSurface(), SIDE_POINTS);
    // Five blocks of eight cover the ranks 1 to 40. The list starts with the block after the first
    // click; the fifth click wraps to rank 1, and the sixth shows that the cycle goes on from
    // there.
    const int firstRanks[] = {9, 17, 25, 33, 1, 9};
    for (int i = 0; i < 6; ++i)
    {
        // Cleared before each click, so the count below belongs to this click alone.
        m_sounds.clear();
        Click(M().m_scroll);
        EXPECT_EQ(M().GetScrollIndex(), (i + 1) % 5) << i;
        EXPECT_EQ(Clicks(), 1u) << i;
        for (int t = 0; t < 2; ++t)
        {
            EXPECT_EQ(M().m_tableLabels[2 + 24 * t].GetText(), std::to_string(firstRanks[i]) + ".") << i;
            // The rank of the eighth row lies 3 * 7 = 21 labels after the first one and is higher
            // by seven.
            EXPECT_EQ(M().m_tableLabels[2 + 24 * t + 21].GetText(), std::to_string(firstRanks[i] + 7) + ".") << i;
        }
    }

    // On the trophy wall the button is not shown and does nothing.
    Click(M().m_sideTrophy);
    Frames(20);
    Click(M().m_scroll);
    // The index is still 1, where the sixth click left it.
    EXPECT_EQ(M().GetScrollIndex(), 1);
}

// The three programs that take the quality setting are compiled again with the new define.
TEST_F(cMenuPagesTest, QualityChangeReloadsTheFourPrograms)
{
    Core::Config->SetInt("Graphics", "Quality", 2);
    std::vector<coreResourcePtr<coreProgram>> programs;
    // A game's plates draw with the instanced program; the options page is open during a pause.
    for (const char* name : {"fill_program", "floor_program", "floor_plate_program", "floor_plate_instanced_program"})
    {
        programs.emplace_back(Core::ResourceManager->Load<coreProgram>(name, true, nullptr));
        ASSERT_TRUE(coreLoadUntilUsable(programs.back())) << name;
    }
    // The quality define each program's shaders were compiled with.
    const auto qualities = [&programs]()
    {
        // Reads the define back from the source held by GL, so the test sees what was really
        // compiled and not what the configuration says.
        std::vector<std::string> found;
        for (const coreResourcePtr<coreProgram>& program : programs)
        {
            GLuint shaders[4] = {};
            GLsizei count = 0;
            glGetAttachedShaders(program->GetProgram(), 4, &count, shaders);
            std::string defines;
            for (GLsizei i = 0; i < count; ++i)
            {
                // GL cuts a longer source to fit the buffer, so the define is found only if it
                // stands within the first 4095 characters.
                char source[4096] = {};
                glGetShaderSource(shaders[i], sizeof(source), nullptr, source);
                const char* define = std::strstr(source, "_CORE_QUALITY_ (");
                // The 18 characters are the 16 searched for, one digit and the closing bracket, so
                // a quality of two digits would be cut. A shader without the define adds "none",
                // which makes the failure readable.
                defines += define ? std::string(define, 18) : std::string("none");
            }
            found.push_back(defines);
        }
        return found;
    };
    // The fixture's floor loaded the first two before the setting changed.
    // A reload skips a program whose fence has not passed yet, so each waits until usable.
    const auto loadAll = [&programs]()
    {
        // The ASSERT leaves just the lambda; the comparison after each call then reports the
        // program that is not ready.
        for (const coreResourcePtr<coreProgram>& program : programs) ASSERT_TRUE(coreLoadUntilUsable(program));
    };
    ReloadQualityPrograms();
    loadAll();
    // Each program has a vertex and a fragment shader, so the define is expected twice.
    const std::string high = "_CORE_QUALITY_ (2)_CORE_QUALITY_ (2)";
    ASSERT_EQ(qualities(), std::vector<std::string>(4u, high));

    // The new menu is built with quality 2 already in the configuration. It is constructed before
    // the assignment destroys the previous one, so anything taken from the old menu is invalid
    // from here on.
    g_pMenu = std::make_unique<cMenu>();
    ToTitle();
    Click(M().m_sideConfig);
    Frames(20);
    // Choosing the quality that is already set must leave the programs usable and their define
    // unchanged.
    Click(M().m_high);
    loadAll();
    EXPECT_EQ(qualities(), std::vector<std::string>(4u, high));

    const struct
    {
        coreButton* button;
        int quality;
    } steps[] = {{&M().m_low, 0}, {&M().m_mid, 1}, {&M().m_high, 2}};
    // All three values are visited, and each step starts from another quality, so a reload that
    // did nothing would leave the old define and fail.
    for (const auto& step : steps)
    {
        Click(*step.button);
        loadAll();
        const std::string define = "_CORE_QUALITY_ (" + std::to_string(step.quality) + ")";
        EXPECT_EQ(qualities(), std::vector<std::string>(4u, define + define)) << step.quality;
        for (const coreResourcePtr<coreProgram>& program : programs) EXPECT_TRUE(program.IsUsable()) << step.quality;
    }
}

// Return (or the keypad's Enter, character 13) moves the input to the first empty box and logs
// in when both are filled; Tab swaps the two boxes. While a request is pending the dialog
// ignores its keys, OK, cancel and Back.
TEST_F(cMenuPagesTest, DialogKeysAndTheirGuard)
{
    OpenLoginDialog();
    // The references stay valid through the whole test, as it replaces the online client but never
    // the menu.
    coreTextBox& name = M().m_userNameBox;
    coreTextBox& token = M().m_tokenBox;
    EXPECT_TRUE(name.IsActive());
    EXPECT_FALSE(token.IsActive());

    // Two presses, so the input goes to the token and comes back to the name, where the next part
    // expects it.
    for (SDL_Scancode tab : {SDL_SCANCODE_TAB, SDL_SCANCODE_TAB})
    {
        const bool wasName = name.IsActive();
        PressKey(tab);
        EXPECT_EQ(name.IsActive(), !wasName);
        EXPECT_EQ(token.IsActive(), wasName);
    }
    ASSERT_TRUE(name.IsActive());

    for (SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER})
    {
        const std::string what = std::to_string(enter);
        // Each key starts with both boxes empty and inactive, so an active box afterwards can only
        // be the work of the key press.
        name.SetInput(false);
        token.SetInput(false);
        name.SetText("");
        token.SetText("");
        MenuFrame();
        PressKey(enter);
        EXPECT_TRUE(name.IsActive()) << what;

        // Now the name is filled and the token is not, so the first empty box is the second one.
        name.SetInput(false);
        name.SetText("Rock Star");
        MenuFrame();
        PressKey(enter);
        EXPECT_TRUE(token.IsActive()) << what;
        EXPECT_FALSE(name.IsActive()) << what;

        // Both filled: the login is sent, heard as the OK click.
        token.SetInput(false);
        token.SetText("token-1");
        MenuFrame();
        m_sounds.clear();
        PressKey(enter);
        EXPECT_EQ(Clicks(), 1u) << what;
        EXPECT_FALSE(name.IsActive()) << what;
        EXPECT_FALSE(token.IsActive()) << what;
        // Sending the login does not close the dialog by itself.
        EXPECT_EQ(M().GetCurSurface(), MENU_LOGIN_TITLE) << what;
    }

    // A pending request: the client's first score-table fetch, never answered here.
    gjConnection connection;
    // A local port on which nothing listens, with the test's own timeouts, so no real service is
    // contacted.
    connection.m_serviceRoot = "http://127.0.0.1:" + std::to_string(gjStandInService::ClosedPort());
    connection.m_connectTimeoutMs = GJ_TEST_CONNECT_MS;
    connection.m_transferTimeoutMs = GJ_TEST_TRANSFER_MS;
    g_pOnline = std::make_unique<cOnline>(GJ_TEST_KEY, connection);
    // The part below means nothing without a pending request, so its absence ends the test here.
    ASSERT_GT(g_pOnline->GetAPI()->Network()->PendingCount(), 0);

    // Set up so that a key that got through would show: Tab would move the input to the token.
    name.SetText("");
    token.SetText("");
    name.SetInput(true);
    token.SetInput(false);
    MenuFrame();
    // Not cleared again until the end, so the zero count below covers Tab, Return, cancel and Back
    // together.
    m_sounds.clear();
    PressKey(SDL_SCANCODE_TAB);
    EXPECT_TRUE(name.IsActive());
    EXPECT_FALSE(token.IsActive());
    // With the name empty and inactive, a Return that was not ignored would activate it, as seen
    // above.
    name.SetInput(false);
    PressKey(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(name.IsActive());
    Click(M().m_dialogCancel);
    PressKey(SDL_SCANCODE_AC_BACK);
    // Enough frames for a page change to show, had the cancel or Back started one.
    Frames(20);
    EXPECT_EQ(M().GetCurSurface(), MENU_LOGIN_TITLE);
    EXPECT_EQ(Clicks(), 0u);

    // Nothing pending: the cancel closes the dialog.
    g_pOnline.reset();
    // The same click as before now works, which shows that the pending request was what held it
    // back.
    Click(M().m_dialogCancel);
    Frames(20);
    EXPECT_EQ(M().GetCurSurface(), MENU_TITLE);
    EXPECT_EQ(Clicks(), 1u);
}

// The menu goes with its objects while pages fade, a game runs, the results wait and the record
// sound is still queued: it deletes none of its objects itself, and the queued sound finds no
// menu and stays silent.
TEST_F(cMenuPagesTest, DestroyedWithPagesChangedAndAGameStarted)
{
    // With the stored bests at zero, the results set below count as a new record, which is needed
    // to queue the record sound.
    Core::Config->SetInt("Game", "Score", 0);
    Core::Config->SetInt("Game", "Time", 0);
    ToGame();
    PressKey(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(M().GetCurSurface(), MENU_PAUSE);
    // The second press leaves the pause, so the game runs on and can reach its results.
    PressKey(SDL_SCANCODE_ESCAPE);
    Frames(5);

    // Time and score are set before the rock is moved, because the next menu frame already turns
    // them into results.
    g_pGame->SetTime(42.5f);
    g_pGame->SetScore(1234.8);
    g_pGame->GetRock().SetPosition(coreVector3(0.0f, 0.0f, -200.0f));
    MenuFrame();
    ASSERT_EQ(M().GetCurSurface(), MENU_RESULTS);
    // The fade must still be running, otherwise the menu would not be destroyed in the middle of
    // one.
    ASSERT_TRUE(M().GetTransition().IsRunning());
    ASSERT_EQ(M().m_tableLabels[54].GetText(), "NEW RECORD");

    g_pMenu.reset();
    g_pGame.reset();
    // The frames give the queued sound its turn after the menu is gone. UpdateFunctions is called
    // in each of them; if the queue were never worked off, the missing sound would prove nothing.
    for (int i = 0; i < 120; ++i)
    {
        Frame(nullptr);
        Core::ResourceManager->UpdateFunctions();
    }
    EXPECT_TRUE(Plays("record.wav").empty());

    // A new menu works as the first did.
    g_pMenu = std::make_unique<cMenu>();
    ToGame();
    g_pMenu.reset();
    g_pGame.reset();
}

// The quality buttons and the volume slider write the configuration while the resource thread
// compiles shaders, which read the quality setting; ThreadSanitizer watches both. The handles
// are registered while the thread is stopped: the handle table's lock is SDL's spin lock, which
// the sanitizer cannot see.
TEST(cMenuThreads, OptionsWriteTheSettingsWhileTheResourceThreadCompilesShaders)
{
    // This test has no fixture, because it needs an engine with its own configuration.
    // ResourceContext is set to true to get a resource thread, and the ASSERT below ends the test
    // if loading runs on the main thread.
    coreTestEngine::Options options = coreRenderOptions();
    options.config = "[Graphics]\nAntiAliasing = 0\nResourceContext = true\nQuality = 2\n";
    coreTestEngine engine(options);
    ASSERT_FALSE(Core::ResourceManager->RunsOnMainThread());
    // The data paths are relative, so the working directory is changed and put back at the end.
    // After the change only EXPECT is used, so a failed check does not skip the restoring.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(VELLUNOR_GAME_DIR);
    std::vector<sSoundPlay> sounds;
    // The recorder holds a reference to a local list, so it has to be removed before the function
    // returns.
    SetSoundRecorder([&sounds](const sSoundPlay& play)
                     { sounds.push_back(play); });

    Core::ResourceManager->Reset(false);
    InitResources();
    g_pMenu = std::make_unique<cMenu>();
    constexpr int COUNT = 24;
    std::vector<coreResourcePtr<coreShader>> shaders;
    for (int i = 0; i < COUNT; ++i)
    {
        // Every shader gets a name of its own although only two source files are used, so there
        // are 24 separate resources to compile. Index 3, for example, is threaded_floor_3.frag,
        // made from floor.frag.
        const std::string name = "threaded_floor_" + std::to_string(i) + ((i % 2) ? ".frag" : ".vert");
        shaders.emplace_back(Core::ResourceManager->Load<coreShader>(name.c_str(), true, (i % 2) ? "data/shaders/floor.frag" : "data/shaders/floor.vert"));
    }
    g_pMenu->ChangePage(MENU_TITLE, 0.0f);
    g_pMenu->GetSideMenu().ChangePage(SIDE_OPTIONS, 0.0f);
    Core::ResourceManager->Reset(true);

    // Builds one mouse event. With an object the mouse goes to its centre; without one it goes to
    // the given x at the height of the volume handle, so that a drag stays on the bar.
    const auto event = [](const coreObject2D* object, Uint32 type, int x)
    {
        const coreVector2& resolution = Core::System->GetResolution();
        SDL_Event result = {};
        result.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            // The screen matrix counts from the middle with y upwards, the mouse from the top left
            // corner with y downwards. At 800 by 600 an object at (100, 50) gives 400 + 100 + 1 =
            // 501 and 300 - 50 + 1 = 251.
            result.motion.x = object ? static_cast<int>(object->GetScreenMatrix().m[2][0] + resolution.x * 0.5f) + 1 : x;
            result.motion.y = static_cast<int>(resolution.y * 0.5f - (object ? object->GetScreenMatrix().m[2][1] : g_pMenu->m_volumeHandle.GetScreenMatrix().m[2][1])) + 1;
        }
        else
        {
            result.button.button = 1;
            result.button.state = (type == SDL_MOUSEBUTTONDOWN) ? SDL_PRESSED : SDL_RELEASED;
        }
        return result;
    };
    // One step a frame: a quality button, then a drag of the handle across the bar.
    int step = 0;
    int clicked = 0;
    const coreButton* buttons[] = {&g_pMenu->m_low, &g_pMenu->m_mid, &g_pMenu->m_high};
    const bool finished = coreRunUntil([&]()
                                       {
        bool all = true;
        // The status is read atomically, as the resource thread writes it while this loop runs.
        for (const coreResourcePtr<coreShader>& shader : shaders) all = all && shader.GetHandle()->status.load() == CORE_OK;
        // Requiring more than 40 steps keeps fast compiling from ending the test before the
        // options were used. Steps 0 to 40 contain four releases on a quality button, at 3, 13, 23
        // and 33.
        return all && step > 40; },
                                       [&]()
                                       {
        SDL_Event input = {};
        // Ten steps make one round: phases 0 to 3 click a quality button, 4 to 8 drag the volume
        // handle, and 1 and 9 send nothing. The button changes with each round: low, mid, high and
        // low again.
        const int phase = step % 10;
        const coreButton* button = buttons[(step / 10) % 3];
        if (phase == 0) input = event(button, SDL_MOUSEMOTION, 0);
        else if (phase == 2) input = event(nullptr, SDL_MOUSEBUTTONDOWN, 0);
        else if (phase == 3) { input = event(nullptr, SDL_MOUSEBUTTONUP, 0); ++clicked; }
        else if (phase == 4) input = event(&g_pMenu->m_volumeHandle, SDL_MOUSEMOTION, 0);
        else if (phase == 5) input = event(nullptr, SDL_MOUSEBUTTONDOWN, 0);
        else if (phase == 6 || phase == 7) input = event(nullptr, SDL_MOUSEMOTION, (step * 37) % static_cast<int>(Core::System->GetResolution().x));
        else if (phase == 8) input = event(nullptr, SDL_MOUSEBUTTONUP, 0);
        // A type of zero means that this phase has no event.
        if (input.type) Core::Input->ProcessEvent(input);
        // The order matters: the menu has to move after the new button states are worked out and
        // before they are cleared, or it would miss the press and the release.
        Core::Input->UpdateButtons();
        g_pMenu->Move();
        Core::Input->ClearButtons();
        coreRunFrame(1.0f / 60.0f);
        ++step; },
                                       120.0f);
    EXPECT_TRUE(finished);
    EXPECT_GT(clicked, 2);
    // The default of -1 lies outside the accepted range, so a setting that cannot be found fails
    // as well. The volume below is read in the same way.
    const int quality = Core::Config->GetInt("Graphics", "Quality", -1);
    EXPECT_TRUE(quality >= 0 && quality <= 2) << quality;
    const float volume = Core::Config->GetFloat("Audio", "SoundVolume", -1.0f);
    EXPECT_TRUE(volume >= 0.0f && volume <= 10.0f) << volume;
    // Proves that the input really reached the menu; without any sound the two settings could
    // still be the ones from the start.
    EXPECT_FALSE(sounds.empty());

    // The menu and the shader handles are released while the engine still exists, as it is
    // destroyed only when the function returns.
    g_pMenu.reset();
    shaders.clear();
    SetSoundRecorder(nullptr);
    std::filesystem::current_path(previous);
}
}
