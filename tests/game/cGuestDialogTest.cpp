// Tests of the guest-name dialog of the results page against the stand-in service, with nobody
// logged in: SUBMIT opens it, cancel goes back, its log-in button leads to the login page and
// back, and a typed name goes out with the result to both tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL2/SDL_events.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "game/Globals.h"
#include "game/cMenu.h"
#include "tests/game/cMenuOnlineTestSupport.h"

namespace
{
class cGuestDialogTest : public cMenuOnlineTest
{
protected:
    // One character typed into the box that takes the input, one frame each.
    void Type(const std::string& text)
    {
        for (char character : text)
        {
            SDL_Event event = {};
            event.type = SDL_TEXTINPUT;
            event.text.text[0] = character;
            MenuFrame({event});
        }
    }
    // The dialog's page over the results page, once its fade has run.
    void ExpectPages(std::uint8_t page, std::uint8_t loginPage)
    {
        Frames(20);
        EXPECT_EQ(Menu().GetCurSurface(), page);
        EXPECT_EQ(Menu().GetLoginMenu().GetCurSurface(), loginPage);
    }
};
}

TEST_F(cGuestDialogTest, AGuestNameGoesOutWithTheResult)
{
    Core::Config->SetString("Game", "Guest", "");
    MakeOnline();
    Menu().m_guestNameBox.SetText("");
    ToGame();
    Fall(42.5f, 1234.8);
    ASSERT_TRUE(Drain());
    ASSERT_FALSE(Api()->IsConnected());
    ASSERT_FALSE(Menu().GetNoSubmit());

    // SUBMIT with nobody logged in: the guest page, its box ready for a name.
    m_sounds.clear();
    Click(Menu().m_submit);
    EXPECT_EQ(Clicks(), 1u);
    ExpectPages(MENU_LOGIN_RESULTS, LOGIN_GUEST);
    EXPECT_EQ(Menu().m_dialogMessage.GetText(), "YOUR TOKEN IS NOT YOUR PASSWORD");
    EXPECT_TRUE(Menu().m_guestNameBox.IsActive());

    // Cancel: back to the results.
    Click(Menu().m_dialogCancel);
    ExpectPages(MENU_RESULTS, LOGIN_GUEST);

    // The log-in button leads to the login page; its cancel leads back to the guest page.
    Click(Menu().m_submit);
    ExpectPages(MENU_LOGIN_RESULTS, LOGIN_GUEST);
    Click(Menu().m_dialogLogin);
    ExpectPages(MENU_LOGIN_RESULTS, LOGIN_PAGE);
    EXPECT_TRUE(Menu().m_userNameBox.IsActive());
    Click(Menu().m_dialogCancel);
    ExpectPages(MENU_LOGIN_RESULTS, LOGIN_GUEST);
    Click(Menu().m_dialogCancel);
    ExpectPages(MENU_RESULTS, LOGIN_GUEST); // from the guest page cancel closes the dialog

    // OK without a name does nothing.
    Click(Menu().m_submit);
    ExpectPages(MENU_LOGIN_RESULTS, LOGIN_GUEST);
    Click(Menu().m_dialogOk);
    ExpectPages(MENU_LOGIN_RESULTS, LOGIN_GUEST);
    EXPECT_TRUE(Requests("/scores/add/").empty());

    // A name typed and OK: the result goes to both tables under it, and the dialog closes.
    Click(Menu().m_guestNameBox);
    Type("Guest Name");
    EXPECT_EQ(Menu().m_guestNameBox.GetText(), "Guest Name");
    Click(Menu().m_dialogOk);
    ExpectPages(MENU_RESULTS, LOGIN_GUEST);
    EXPECT_EQ(Core::Config->GetString("Game", "Guest", ""), "Guest Name");
    ASSERT_TRUE(Drain());
    const auto adds = Requests("/scores/add/");
    ASSERT_EQ(adds.size(), 2u);
    std::vector<std::string> tables;
    for (const auto& request : adds)
    {
        EXPECT_EQ(Param(request.m_query, "guest"), "Guest%20Name");
        EXPECT_EQ(Param(request.m_query, "username"), "");
        tables.push_back(Param(request.m_query, "table_id"));
    }
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"19508", "19695"}));

    // Submitted: SUBMIT dims and the mark shows.
    Frames(20);
    EXPECT_TRUE(Menu().GetNoSubmit());
    EXPECT_EQ(Menu().m_submitted.GetAlpha(), 1.0f);
}
