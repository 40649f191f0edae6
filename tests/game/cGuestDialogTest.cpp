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
#include "tests/game/cTestEvents.h"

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
    // The login dialog over the title, its user-name box taking the input.
    void OpenEmptyLoginDialog()
    {
        ASSERT_NO_FATAL_FAILURE(OpenLoginDialog());
        ASSERT_TRUE(Menu().m_userNameBox.IsActive());
        // The dialog takes no key while a request (the title's fetches) is on its way.
        ASSERT_TRUE(Drain());
    }
    // One frame whose events came in all at once, as on a slow frame.
    void BusyFrame(const std::vector<SDL_Event>& events)
    {
        for (const SDL_Event& event : events) Core::Input->ProcessEvent(event);
        MenuFrame();
    }
    static SDL_Event TextEvent(const std::string& text)
    {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        text.copy(event.text.text, sizeof(event.text.text) - 1u);
        return event;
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
    // A submission sent all the same would still be on its way.
    ASSERT_TRUE(Drain());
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

// On a slow frame several letters arrive at once: every one reaches the box, in order, within
// its length. Return moves the input on to the token box, which takes what was typed after it.
TEST_F(cGuestDialogTest, LettersTypedFasterThanTheFramesAllReachTheLoginBoxes)
{
    MakeOnline();
    Menu().m_userNameBox.SetText("");
    Menu().m_tokenBox.SetText("");
    ASSERT_NO_FATAL_FAILURE(OpenEmptyLoginDialog());

    std::vector<SDL_Event> events;
    for (const char* letter : {"t", "e", "s", "t", "e", "r"}) events.push_back(TextEvent(letter));
    BusyFrame(events);
    EXPECT_EQ(Menu().m_userNameBox.GetText(), "tester");
    EXPECT_EQ(Menu().m_userNameBox.GetCaption()->GetText().rfind("tester", 0u), 0u);

    MenuFrame({TextEvent("s"), KeyEvent(SDL_SCANCODE_RETURN, true), TextEvent("t"), TextEvent("o"), KeyEvent(SDL_SCANCODE_RETURN, false), TextEvent("k")});
    EXPECT_EQ(Menu().m_userNameBox.GetText(), "testers");
    EXPECT_FALSE(Menu().m_userNameBox.IsActive());
    EXPECT_TRUE(Menu().m_tokenBox.IsActive());
    MenuFrame();
    EXPECT_EQ(Menu().m_tokenBox.GetText(), "tok");

    // The user-name box holds 31 characters.
    Menu().m_tokenBox.SetInput(false);
    Menu().m_userNameBox.SetText("");
    Menu().m_userNameBox.SetInput(true);
    const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789";
    events.clear();
    for (const char letter : typed) events.push_back(TextEvent(std::string(1u, letter)));
    BusyFrame(events);
    EXPECT_EQ(Menu().m_userNameBox.GetText(), typed.substr(0u, 31u));
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(Requests("/users/auth/").empty());
}

// Return held down repeats as the desktop's key repeat sends it; one press is one login, also
// when the refusal of the first has come back while the key is still held.
TEST_F(cGuestDialogTest, AHeldReturnLogsInOnce)
{
    m_service.SetReply("/users/auth/", gjReplyBody({{"success", "false"}, {"message", "No such user"}}));
    MakeOnline();
    Menu().m_userNameBox.SetText("");
    ASSERT_NO_FATAL_FAILURE(OpenEmptyLoginDialog());
    Menu().m_userNameBox.SetInput(false);
    Menu().m_userNameBox.SetText("Rock Star");
    Menu().m_tokenBox.SetText("token-1");
    ASSERT_TRUE(Drain());

    SDL_Event repeat = KeyEvent(SDL_SCANCODE_RETURN, true);
    repeat.key.repeat = 1;
    MenuFrame({KeyEvent(SDL_SCANCODE_RETURN, true)});
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Drain());
        EXPECT_EQ(Menu().m_dialogMessage.GetText(), "WRONG USER NAME OR TOKEN");
        MenuFrame({repeat});
        MenuFrame({repeat, repeat});
    }
    MenuFrame({KeyEvent(SDL_SCANCODE_RETURN, false)});
    ASSERT_TRUE(Drain());
    EXPECT_EQ(Requests("/users/auth/").size(), 1u);

    // The next press logs in again.
    MenuFrame({KeyEvent(SDL_SCANCODE_RETURN, true)});
    MenuFrame({KeyEvent(SDL_SCANCODE_RETURN, false)});
    ASSERT_TRUE(Drain());
    EXPECT_EQ(Requests("/users/auth/").size(), 2u);
}
