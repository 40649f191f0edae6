// The menu's records and online pages on a real window, against the stand-in service: record
// formats, the table rows, the trophy descriptions, login and logout, submission and its
// failures, the end of a game, the lifetime of the shown entries and frames that never stall.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL_events.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cPopupText.h"
#include "game/cTokenStore.h"
#include "online/gjAPI.h"
#include "online/gjErrorLog.h"
#include "online/gjText.h"
#include "tests/game/cGameTestSupport.h"
#include "tests/game/cMenuOnlineTestSupport.h"
#include "tests/game/cMenuTestSupport.h"
#include "tests/game/cServiceTrophies.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
// Entries built as the client builds them, for the outputs called directly.
class cEntries
{
public:
    explicit cEntries(int tableId)
    {
        gjRecord table;
        table["id"] = std::to_string(tableId);
        m_table = std::make_unique<gjScoreTable>(table, nullptr);
    }
    void Add(const std::string& name, int sort)
    {
        gjRecord item;
        item["guest"] = name;
        item["sort"] = std::to_string(sort);
        m_scores.push_back(std::make_unique<gjScore>(item, m_table.get()));
        m_list.push_back(m_scores.back().get());
    }
    const std::vector<gjScore*>& List() const { return m_list; }

private:
    std::unique_ptr<gjScoreTable> m_table;
    std::vector<std::unique_ptr<gjScore>> m_scores;
    std::vector<gjScore*> m_list;
};
}

TEST_F(cMenuOnlineTest, RecordFormats)
{
    const struct
    {
        int score;
        int time;
        const char* scoreText;
        const char* timeText;
    } records[] = {{1234, 4250, "001234", "042.5"}, {0, 100, "000000", "001.0"}, {999999, 5, "999999", "000.0"}, {7, 12345, "000007", "123.4"}};
    for (const auto& record : records)
    {
        Core::Config->SetInt("Game", "Score", record.score);
        Core::Config->SetInt("Game", "Time", record.time);
        Menu().LoadRecords();
        EXPECT_EQ(Menu().m_tableLabels[52].GetText(), record.scoreText) << record.score;
        EXPECT_EQ(Menu().m_tableLabels[53].GetText(), record.timeText) << record.time;
    }

    const struct
    {
        const char* name;
        const char* shown;
    } names[] = {
        {"Seventeen Letter", "Seventeen Letter"},   // 16
        {"Seventeen Letters", "Seventeen Letter>"}, // 17
        {"", ""},
        {"aaaaaaaaaaaaaaa\xC3\xA9x", "aaaaaaaaaaaaaaa>"}, // a two-byte character across byte 16
        {"aaaaaaaaaaaaaa\xC3\xA9", "aaaaaaaaaaaaaa\xC3\xA9"},
        {"%s%n%d", "%s%n%d"},
    };
    for (const auto& entry : names) EXPECT_EQ(MenuTableName(entry.name), entry.shown) << entry.name;

    // Through the rows: ranks, names, values and the three gold rows.
    cEntries points(SCORE_TABLE_POINTS), time(SCORE_TABLE_TIME);
    points.Add("Seventeen Letters", 1234);
    points.Add("Seventeen Letter", 999);
    points.Add("%s%n", 5);
    points.Add("Fourth", 1);
    time.Add("Long Runner", 12345);
    Menu().OnScores(points.List(), nullptr);
    Menu().OnScores(time.List(), nullptr);
    EXPECT_EQ(RowName(0, 0), "Seventeen Letter>");
    EXPECT_EQ(RowValue(0, 0), "001234");
    EXPECT_EQ(RowName(0, 1), "Seventeen Letter");
    EXPECT_EQ(RowName(0, 2), "%s%n");
    EXPECT_EQ(RowValue(0, 2), "000005");
    EXPECT_EQ(RowName(0, 4), "-");
    EXPECT_EQ(RowValue(0, 4), "-");
    EXPECT_EQ(Menu().m_tableLabels[2 + 3 * 3].GetText(), "4.");
    EXPECT_FLOAT_EQ(Menu().m_tableLabels[3 + 2 * 3].GetColor3().y, 0.824f);
    EXPECT_FLOAT_EQ(Menu().m_tableLabels[3 + 3 * 3].GetColor3().y, 1.0f);
    EXPECT_EQ(RowName(1, 0), "Long Runner");
    EXPECT_EQ(RowValue(1, 0), "123.4");
    EXPECT_EQ(RowName(1, 1), "-");

    // The own best goes to the best-value label only.
    cEntries own(SCORE_TABLE_TIME);
    own.Add("Rock Star", 4250);
    Menu().OnScores(own.List(), reinterpret_cast<void*>(1));
    EXPECT_EQ(Menu().m_tableLabels[53].GetText(), "042.5");
    EXPECT_EQ(RowName(1, 0), "Long Runner");
}

TEST_F(cMenuOnlineTest, ShowTrophySplitsTheDescription)
{
    const struct
    {
        const char* description;
        bool secret;
        bool achieved;
        const char* line0;
        const char* line1;
    } cases[] = {
        {"abcdefghi jklmnopqr", false, false, "abcdefghi", " jklmnopqr"}, // 19, blank at 9
        {"abcdefghij", false, false, "", "abcdefghij"},                   // no blank
        {"ab cdefghij", false, false, "ab", " cdefghij"},                 // the blank before the middle
        {" abcdef", false, false, "", " abcdef"},                         // position 0 is not looked at
        {"", false, false, "", ""},
        {"a", false, false, "", "a"},
        {"Hidden thing", true, false, "", "???"},
        {"Hidden thing", true, true, "Hidden", " thing"},
        {"50% of %s", false, false, "50%", " of %s"},
    };
    for (const auto& entry : cases)
    {
        gjRecord item;
        item["id"] = "4666";
        item["title"] = "The Title";
        item["description"] = entry.description;
        gjTrophy trophy(item, nullptr);
        trophy.SetSecret(entry.secret);
        Menu().SetAchievedMask(entry.achieved ? 1u : 0u);
        Menu().ShowTrophy({&trophy}, 0);
        EXPECT_EQ(Menu().m_trophyTitle.GetText(), "The Title") << entry.description;
        EXPECT_EQ(Menu().m_trophyDescription[0].GetText(), entry.line0) << entry.description;
        EXPECT_EQ(Menu().m_trophyDescription[1].GetText(), entry.line1) << entry.description;
    }

    // The split looks at the first 255 bytes only, cut on a character boundary.
    const std::string blankAt150 = std::string(150u, 'a') + " " + std::string(149u, 'b');
    EXPECT_EQ(MenuDescriptionSplit(blankAt150), 150u);
    gjRecord item;
    item["description"] = blankAt150;
    gjTrophy longTrophy(item, nullptr);
    Menu().ShowTrophy({&longTrophy}, 0);
    EXPECT_EQ(Menu().m_trophyDescription[0].GetText(), "");
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += "\xC3\xA9";
    item["description"] = wide;
    gjTrophy wideTrophy(item, nullptr);
    Menu().ShowTrophy({&wideTrophy}, 0);
    const std::string& line = Menu().m_trophyDescription[1].GetText();
    EXPECT_EQ(line.size() % 2u, 0u);
    EXPECT_EQ(static_cast<unsigned char>(line.front()), 0xC3u);

    // An index past the list changes nothing.
    Menu().ShowTrophy({&wideTrophy}, 1);
    EXPECT_EQ(Menu().m_trophyDescription[1].GetText(), line);
}

// A full table asks before RETURN only for a result above its 40th entry.
TEST_F(cMenuOnlineTest, ScoresDecideWhetherReturnAsks)
{
    const struct
    {
        int entries;
        double score;
        float time;
        bool asks;
    } cases[] = {{40, 500.0, 12.0f, false}, {40, 501.0, 12.0f, true}, {39, 1.0, 12.0f, true}, {39, 900.0, 8.0f, false}};
    for (const auto& entry : cases)
    {
        g_pGame.reset();
        g_pMenu = std::make_unique<cMenu>();
        ToGame();
        Fall(entry.time, entry.score);
        ASSERT_FALSE(Menu().GetAskBeforeReturn());

        cEntries points(SCORE_TABLE_POINTS);
        for (int i = 0; i < entry.entries; ++i) points.Add("Player", 500 + (entry.entries - 1 - i) * 10);
        Menu().OnScores(points.List(), nullptr);
        EXPECT_EQ(Menu().GetAskBeforeReturn(), entry.asks) << entry.entries << " " << entry.score;
    }
}

TEST_F(cMenuOnlineTest, LoginResultsInTheDialog)
{
    gjStandInService::Script refused{gjReplyBody({{"success", "false"}, {"message", "No such user"}})};
    gjStandInService::Script dropped;
    dropped.m_action = gjStandInService::Action::Drop;
    const struct
    {
        gjStandInService::Script reply;
        int result;
        const char* message;
    } cases[] = {{gjStandInService::Script{gjReplyBody({{"success", "true"}})}, GJ_OK, "CONNECTING..."}, {refused, GJ_API_FAILED, "WRONG USER NAME OR TOKEN"}, {dropped, GJ_NO_NETWORK, "COULD NOT CONNECT TO GAME JOLT"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.result);
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        m_tokens = cRecordingTokenStore();
        // Answered late enough that the dialog is read while the login is surely on its way: a
        // dropped connection otherwise failed within the click's frames on a busy machine.
        gjStandInService::Script reply = entry.reply;
        reply.m_delayMs = 500;
        m_service.SetReply("/users/auth/", reply);
        MakeOnline();
        // The dialog takes no OK while a request is on its way: the client's first fetch ends.
        ASSERT_TRUE(Drain());
        LogInThroughTheDialog();
        EXPECT_EQ(Menu().m_dialogMessage.GetText(), "CONNECTING...");
        ASSERT_TRUE(PumpUntil([]
                              { return g_pOnline->GetAPI()->Network()->PendingCount() == 0; }));
        Frames(30);

        EXPECT_EQ(Menu().m_dialogMessage.GetText(), entry.message);
        EXPECT_EQ(Api()->IsConnected(), entry.result == GJ_OK);
        if (entry.result == GJ_OK)
        {
            EXPECT_EQ(Menu().GetCurSurface(), MENU_TITLE);
            EXPECT_EQ(Menu().m_loggedIn.GetText(), "LOGGED IN AS ROCK STAR");
            EXPECT_EQ(Menu().m_loginLabelOptions.GetText(), "LOG OUT OF");
            EXPECT_EQ(m_tokens.m_token, "token-1");
            // The name is saved at once; the token never reaches the file.
            const std::string file = ConfigFile();
            EXPECT_NE(file.find("Name = Rock Star"), std::string::npos) << file;
            EXPECT_EQ(file.find("token-1"), std::string::npos) << file;
            // The trophies of the login, the tables without a waiting result.
            EXPECT_FALSE(Requests("/trophies/").empty());
            EXPECT_EQ(Requests("/scores/").size(), 4u);
        }
        else
        {
            EXPECT_EQ(Menu().GetCurSurface(), MENU_LOGIN_TITLE);
            EXPECT_EQ(Menu().m_loginLabelOptions.GetText(), "LOG INTO");
            EXPECT_TRUE(m_tokens.m_calls.empty());
        }
        Drain();
        m_service.ClearRequests();
    }
}

TEST_F(cMenuOnlineTest, LoadRecordsFallsBackFromTheFileToTheSavedLoginToTheTables)
{
    const struct
    {
        const char* file; // null: no credentials file
        const char* savedName;
        const char* savedToken;
        int result;
        const char* user; // null: no login sent
        const char* token;
    } cases[] = {
        {"File Star\ntoken-f\n", "Saved Star", "token-s", GJ_OK, "File%20Star", "token-f"},
        {nullptr, "Saved Star", "token-s", GJ_OK, "Saved%20Star", "token-s"},
        {nullptr, "", "", GJ_FILE_MISSING, nullptr, nullptr},
        {nullptr, "Saved Star", "", GJ_BAD_ARGUMENT, nullptr, nullptr},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.result);
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        std::filesystem::remove(m_folder / "credentials.txt");
        if (entry.file) coreWriteText(m_folder / "credentials.txt", entry.file);
        Core::Config->SetString("Game", "Name", entry.savedName);
        m_tokens.m_token = entry.savedToken;
        m_service.ClearRequests();
        MakeOnline();

        EXPECT_EQ(Menu().LoadRecords(), entry.result);
        ASSERT_TRUE(Drain());
        const std::vector<gjStandInService::Request> logins = Requests("/users/auth/");
        if (entry.user)
        {
            ASSERT_EQ(logins.size(), 1u);
            EXPECT_EQ(Param(logins[0].m_query, "username"), entry.user);
            EXPECT_EQ(Param(logins[0].m_query, "user_token"), entry.token);
            EXPECT_TRUE(Api()->IsConnected());
        }
        else
        {
            EXPECT_TRUE(logins.empty());
            // Shown without a user: the scores of both tables.
            const std::vector<gjStandInService::Request> scores = Requests("/scores/");
            ASSERT_EQ(scores.size(), 2u);
            std::vector<std::string> tables = {Param(scores[0].m_query, "table_id"), Param(scores[1].m_query, "table_id")};
            std::sort(tables.begin(), tables.end());
            EXPECT_EQ(tables, (std::vector<std::string>{"19508", "19695"}));
            EXPECT_EQ(Param(scores[0].m_query, "limit"), "40");
        }
    }
}

TEST_F(cMenuOnlineTest, LoginSubmitsAWaitingResultToBothTablesOnce)
{
    MakeOnline();
    ASSERT_TRUE(Drain());
    ToGame();
    Fall(12.0f, 1234.8);
    ASSERT_FALSE(Menu().GetNoSubmit());
    ASSERT_TRUE(Drain());
    m_service.ClearRequests();

    ASSERT_EQ(Menu().Login("Rock Star", "token-1"), GJ_OK);
    ASSERT_TRUE(PumpUntil([this]
                          { return Requests("/scores/add/").size() >= 2u; }));
    const std::vector<gjStandInService::Request> adds = Requests("/scores/add/");
    ASSERT_EQ(adds.size(), 2u);
    const std::string extra = EscapeUrlText("1235 12.000 - " + std::to_string(g_pGame->GetMaxCombo()) + " - " + std::to_string(g_pGame->GetDrinks()) + " " +
                                            std::to_string(g_pGame->GetDrinksOfKind(1)) + " " + std::to_string(g_pGame->GetDrinksOfKind(2)) + " " +
                                            std::to_string(g_pGame->GetDrinksOfKind(3)) + " " + std::to_string(g_pGame->GetDrinksOfKind(4)));
    const struct
    {
        const char* table;
        const char* score;
        const char* sort;
    } expected[] = {{"19508", "1234 Points", "1234"}, {"19695", "12.0 Seconds", "1200"}};
    for (const auto& table : expected)
    {
        const auto found = std::find_if(adds.begin(), adds.end(), [&](const auto& request)
                                        { return Param(request.m_query, "table_id") == table.table; });
        ASSERT_NE(found, adds.end()) << table.table;
        EXPECT_EQ(Param(found->m_query, "score"), EscapeUrlText(table.score));
        EXPECT_EQ(Param(found->m_query, "sort"), table.sort);
        EXPECT_EQ(Param(found->m_query, "extra_data"), extra);
        EXPECT_EQ(Param(found->m_query, "username"), "Rock%20Star");
        EXPECT_EQ(Param(found->m_query, "guest"), "");
    }

    // The first stored score awards the trophy, marks the result submitted and RETURN asks no more.
    ASSERT_TRUE(PumpUntil([]
                          { return g_pMenu->GetNoSubmit(); }));
    EXPECT_TRUE(g_pGame->IsTrophySent(4));
    EXPECT_FALSE(Menu().GetAskBeforeReturn());
    ASSERT_TRUE(PumpUntil([this]
                          { return !Requests("/trophies/add-achieved/").empty(); }));
    ASSERT_TRUE(Drain());
    const std::vector<gjStandInService::Request> awards = Requests("/trophies/add-achieved/");
    ASSERT_EQ(awards.size(), 1u);
    EXPECT_EQ(Param(awards[0].m_query, "trophy_id"), "8326");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"", "", ""}));

    // Never sent twice: SUBMIT, a direct submission, a guest one.
    Click(Menu().m_submit);
    Menu().SubmitScore(nullptr);
    Menu().SubmitScore("Guest Name");
    Drain();
    EXPECT_EQ(Requests("/scores/add/").size(), 2u);
}

// A submission's trophy is the submitter's. User A's submissions, held back at the stand-in,
// are stored after A logged out and user B logged in: the result counts as submitted, and B is
// awarded nothing.
TEST_F(cMenuOnlineTest, LateSubmissionOfTheLastUserAwardsTheNextUserNothing)
{
    // However the case ends, A's answers are let go before the client is deleted.
    gjAnswerGate gate;
    m_service.SetResponder([hold = gate.Holder()](const gjStandInService::Request& request, gjStandInService::Script* script)
                           {
        if (request.m_path != "/scores/add/" || Param(request.m_query, "username") != "Rock%20Star") return false;
        hold();
        script->m_body = gjReplyBody({{"success", "true"}});
        return true; });
    // A's answers are held longer than the usual transfer limit may last on a busy machine.
    MakeOnline(GJ_TEST_WAIT_LIMIT_MS);
    ToTitle();
    LogIn();
    ToGame();
    Fall(12.0f, 1234.0);
    ASSERT_TRUE(PumpUntil([&]
                          { return gate.IsHolding(); }));
    Menu().Logout();
    m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "8"}, {"type", "User"}, {"username", "Second Player"}}));
    ASSERT_EQ(Menu().Login("Second Player", "token-2"), GJ_OK);
    ASSERT_TRUE(PumpUntil([this]
                          { return Api()->IsConnected(); }));

    gate.Release();
    ASSERT_TRUE(PumpUntil([]
                          { return g_pMenu->GetNoSubmit(); }));
    ASSERT_TRUE(Drain());
    Frames(2);
    EXPECT_TRUE(Menu().IsSubmitted());
    std::vector<std::string> awarded;
    for (const auto& request : Requests("/trophies/add-achieved/")) awarded.push_back(Param(request.m_query, "username") + " " + Param(request.m_query, "trophy_id"));
    EXPECT_TRUE(awarded.empty()) << ::testing::PrintToString(awarded);
    for (const auto& request : Requests("/scores/add/")) EXPECT_EQ(Param(request.m_query, "username"), "Rock%20Star");
    EXPECT_FALSE(g_pGame->IsTrophySent(4));
    m_service.SetResponder(nullptr);
}

// A guest submission on its way when a login ends is not sent again as the user's.
TEST_F(cMenuOnlineTest, GuestSubmissionOnItsWayIsNotRepeatedByALogin)
{
    MakeOnline();
    ASSERT_TRUE(Drain());
    ToGame();
    Fall(15.0f, 300.0);
    ASSERT_TRUE(Drain());
    m_service.SetReply("/scores/add/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 400});
    Menu().SubmitScore("Guest Name");
    ASSERT_EQ(Menu().Login("Rock Star", "token-1"), GJ_OK);
    ASSERT_TRUE(PumpUntil([]
                          { return g_pMenu->GetNoSubmit() && g_pOnline->GetAPI()->Network()->PendingCount() == 0; }));
    const std::vector<gjStandInService::Request> adds = Requests("/scores/add/");
    ASSERT_EQ(adds.size(), 2u);
    for (const auto& request : adds) EXPECT_EQ(Param(request.m_query, "guest"), "Guest%20Name");
    EXPECT_EQ(Core::Config->GetString("Game", "Guest", ""), "Guest Name");
}

TEST_F(cMenuOnlineTest, RefusedSubmissionStaysSubmittableAndIsSentAgain)
{
    MakeOnline();
    LogIn();
    m_service.SetReply("/scores/add/", gjReplyBody({{"success", "false"}, {"message", "Nope"}}));
    ToGame();
    Fall(12.0f, 1234.0);
    ASSERT_TRUE(PumpUntil([this]
                          { return Requests("/scores/add/").size() >= 2u && Api()->Network()->PendingCount() == 0; }));
    Frames(5);
    EXPECT_FALSE(Menu().GetNoSubmit());
    EXPECT_FALSE(g_pGame->IsTrophySent(4));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"SUBMISSION FAILED", "POINTS, TIME NOT STORED", "PLEASE SUBMIT AGAIN"}));

    // Sent again, once, when the service takes it.
    m_service.SetReply("/scores/add/", gjReplyBody({{"success", "true"}}));
    Click(Menu().m_submit);
    ASSERT_TRUE(PumpUntil([]
                          { return g_pMenu->GetNoSubmit(); }));
    Drain();
    EXPECT_EQ(Requests("/scores/add/").size(), 4u);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"", "", ""}));
    Click(Menu().m_submit);
    Drain();
    EXPECT_EQ(Requests("/scores/add/").size(), 4u);
}

// A table the client declines (not above the user's best) cannot succeed in this login: it is
// done like a stored one. With every table stored or declined the result is done: SUBMIT is dim
// and sends nothing, the submitted mark shows and RETURN asks nothing, also after the stored
// table's refetch shows the result would enter it.
TEST_F(cMenuOnlineTest, DeclinedTableIsDoneLikeAStoredOne)
{
    const struct
    {
        const char* name;
        int pointsBest; // the user's own bests in the service's tables
        int timeBest;   // in hundredths
        std::vector<std::string> stored;
        std::vector<std::string> message;
    } cases[] = {
        {"both declined", 900000, 900000, {}, {"SUBMISSION DECLINED", "POINTS, TIME NOT STORED", "NOT ABOVE YOUR BEST"}},
        {"points declined, time stored", 900000, 100, {"19695"}, {"SUBMISSION DECLINED", "POINTS NOT STORED", "NOT ABOVE YOUR BEST"}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        g_pGame.reset();
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        const int pointsBest = entry.pointsBest, timeBest = entry.timeBest;
        m_service.SetResponder([pointsBest, timeBest](const gjStandInService::Request& request, gjStandInService::Script* script)
                               {
            if (request.m_path != "/scores/") return false;
            const int best = (Param(request.m_query, "table_id") == "19508") ? pointsBest : timeBest;
            script->m_body = ScoresBody({{"Rock Star", best}, {"Rock Star", best / 2}}, true);
            return true; });
        MakeOnline();
        ToTitle();
        LogIn();
        m_service.ClearRequests();

        ToGame();
        Fall(12.0f, 1234.0);
        ASSERT_TRUE(Drain());
        Frames(5);
        std::vector<std::string> stored;
        for (const auto& request : Requests("/scores/add/")) stored.push_back(Param(request.m_query, "table_id"));
        EXPECT_EQ(stored, entry.stored);
        EXPECT_TRUE(Menu().GetNoSubmit());
        EXPECT_TRUE(Menu().IsSubmitted());
        EXPECT_FALSE(Menu().GetAskBeforeReturn());
        EXPECT_EQ(Messages(), entry.message);
        EXPECT_GT(Menu().m_submitted.GetAlpha(), 0.0f);

        // SUBMIT sends nothing more; RETURN ends the game without the question.
        Click(Menu().m_submit);
        Drain();
        EXPECT_EQ(Requests("/scores/add/").size(), entry.stored.size());
        Click(Menu().m_return);
        EXPECT_FALSE(g_pGame);
        EXPECT_NE(Menu().GetCurSurface(), MENU_RETURN_QUESTION);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"", "", ""}));
        Frames(70);
        m_service.SetResponder(nullptr);
    }
}

// A table is declined for the user logged in (not above that user's best): after a logout the
// result may still enter it under a guest name or for the next user, so it is submittable again,
// and the next login sends it as any login sends a waiting result.
TEST_F(cMenuOnlineTest, DeclinedTableOpensAgainAfterALogout)
{
    const struct
    {
        const char* name;
        const char* guest;    // a guest name typed after the logout, or none: another user logs in
        const char* username; // as the submissions name their sender
    } cases[] = {{"a guest", "Guest Name", ""}, {"another user", nullptr, "Second%20Player"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        g_pGame.reset();
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        // The first user's bests lie far above the result in both tables; the second user has none.
        m_service.SetResponder([](const gjStandInService::Request& request, gjStandInService::Script* script)
                               {
            if (request.m_path != "/scores/") return false;
            script->m_body = (Param(request.m_query, "username") == "Second%20Player") ? ScoresBody({}) : ScoresBody({{"Rock Star", 900000}, {"Rock Star", 450000}}, true);
            return true; });
        m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "7"}, {"type", "User"}, {"username", "Rock Star"}}));
        MakeOnline();
        ToTitle();
        LogIn();
        ToGame();
        Fall(12.0f, 1234.0);
        ASSERT_TRUE(Drain());
        Frames(5);
        ASSERT_TRUE(Requests("/scores/add/").empty());
        ASSERT_TRUE(Menu().IsSubmitted());

        // Logged out on the results page's options.
        Click(Menu().m_sideConfig);
        Frames(20);
        Click(Menu().m_loginButtonOptions);
        Frames(20);
        ASSERT_FALSE(Api()->IsConnected());
        EXPECT_FALSE(Menu().GetNoSubmit());
        EXPECT_FALSE(Menu().IsSubmitted());
        EXPECT_FLOAT_EQ(Menu().m_submitted.GetAlpha(), 0.0f);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"", "", ""}));
        // The dialog takes no OK while a request is on its way: the logout's session close ends.
        ASSERT_TRUE(Drain());

        if (entry.guest)
        {
            Click(Menu().m_submit);
            Frames(20);
            ASSERT_EQ(Menu().GetCurSurface(), MENU_LOGIN_RESULTS);
            Menu().m_guestNameBox.SetInput(false);
            Menu().m_guestNameBox.SetText(entry.guest);
            Click(Menu().m_dialogOk);
        }
        else
        {
            m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "8"}, {"type", "User"}, {"username", "Second Player"}}));
            ASSERT_EQ(Menu().Login("Second Player", "token-2"), GJ_OK);
        }
        ASSERT_TRUE(PumpUntil([]
                              { return g_pMenu->GetNoSubmit() && g_pOnline->GetAPI()->Network()->PendingCount() == 0; }));
        Frames(5);
        std::vector<std::string> tables;
        for (const auto& request : Requests("/scores/add/"))
        {
            tables.push_back(Param(request.m_query, "table_id"));
            EXPECT_EQ(Param(request.m_query, "username"), entry.username);
            EXPECT_EQ(Param(request.m_query, "guest"), entry.guest ? "Guest%20Name" : "");
        }
        std::sort(tables.begin(), tables.end());
        EXPECT_EQ(tables, (std::vector<std::string>{"19508", "19695"}));
        EXPECT_TRUE(Menu().IsSubmitted());
        EXPECT_EQ(Messages(), (std::vector<std::string>{"", "", ""}));

        Click(Menu().m_return);
        Frames(70);
        if (Api()->IsConnected()) Menu().Logout();
        m_service.SetResponder(nullptr);
        m_service.ClearRequests();
    }
}

// A submission that could not be sent at all (no key in the build) cannot work when sent
// again: the lines say why without asking for it, and the result is done but not marked as
// submitted. One refused by the service asks for it, and SUBMIT sends it again.
TEST_F(cMenuOnlineTest, SubmitAgainOnlyWhenItCanWork)
{
    const struct
    {
        const char* name;
        const char* key;
        bool refused; // the service refuses the scores
        bool submittable;
        std::vector<std::string> message;
    } cases[] = {
        {"no key in the build", "", false, false, {"SUBMISSION FAILED", "POINTS, TIME NOT STORED", "COULD NOT CONNECT"}},
        {"refused by the service", GJ_TEST_KEY, true, true, {"SUBMISSION FAILED", "POINTS, TIME NOT STORED", "PLEASE SUBMIT AGAIN"}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        g_pGame.reset();
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        m_service.SetReply("/scores/add/", entry.refused ? gjReplyBody({{"success", "false"}, {"message", "Nope"}}) : gjReplyBody({{"success", "true"}}));
        gjConnection connection;
        connection.m_serviceRoot = m_service.Root();
        connection.m_connectTimeoutMs = GJ_TEST_CONNECT_MS;
        connection.m_transferTimeoutMs = GJ_TEST_TRANSFER_MS;
        g_pOnline = std::make_unique<cOnline>(entry.key, connection);
        ASSERT_TRUE(Drain());
        ToGame();
        Fall(12.0f, 1234.0);
        ASSERT_TRUE(Drain());
        // As a guest: SUBMIT, a name, OK.
        Click(Menu().m_submit);
        Frames(20);
        ASSERT_EQ(Menu().GetCurSurface(), MENU_LOGIN_RESULTS);
        Menu().m_guestNameBox.SetInput(false);
        Menu().m_guestNameBox.SetText("Guest Name");
        Click(Menu().m_dialogOk);
        ASSERT_TRUE(Drain());
        Frames(20);

        EXPECT_EQ(Messages(), entry.message);
        EXPECT_EQ(Menu().GetNoSubmit(), !entry.submittable);
        EXPECT_FALSE(Menu().IsSubmitted());
        EXPECT_FLOAT_EQ(Menu().m_submitted.GetAlpha(), 0.0f);
        const std::size_t sent = Requests("/scores/add/").size();
        Click(Menu().m_submit);
        Frames(20);
        EXPECT_EQ(Menu().GetCurSurface(), entry.submittable ? MENU_LOGIN_RESULTS : MENU_RESULTS);
        if (Menu().GetCurSurface() == MENU_LOGIN_RESULTS) Click(Menu().m_dialogOk);
        ASSERT_TRUE(Drain());
        EXPECT_EQ(Requests("/scores/add/").size(), sent + (entry.submittable ? 2u : 0u));
        m_service.ClearRequests();
    }
}

// The message lines show where no table row lies under them: rows they would cover are hidden
// while they show, the others stay. Checked on the drawn labels' screen boxes.
TEST_F(cMenuOnlineTest, MessageLinesCoverNoTableRow)
{
    m_service.SetReply("/scores/", ScoresBody(NumberedEntries(12, 100)));
    m_service.SetReply("/scores/add/", gjReplyBody({{"success", "false"}, {"message", "Nope"}}));
    MakeOnline();
    ToTitle();
    LogIn();
    ToGame();
    Fall(12.0f, 5000.0);
    ASSERT_TRUE(Drain());
    Frames(30);
    ASSERT_EQ(Messages()[0], "SUBMISSION FAILED");
    for (int i = 0; i < 3; ++i) Menu().Render();

    const auto screenBox = [](const coreObject2D& object)
    {
        const float shorter = Core::System->GetResolution().Min();
        const coreVector2 centre(object.GetScreenMatrix().m[2][0], object.GetScreenMatrix().m[2][1]);
        return std::pair<coreVector2, coreVector2>(centre, object.GetSize() * shorter * 0.5f);
    };
    int shownRows = 0;
    for (const coreLabel& line : Menu().m_tableMessages)
    {
        ASSERT_FALSE(line.GetText().empty());
        const auto [lineCentre, lineHalf] = screenBox(line);
        for (int i = 2; i < 26; ++i)
        {
            const coreLabel& row = Menu().m_tableLabels[i];
            if (row.GetAlpha() <= 0.0f) continue;
            ++shownRows;
            const auto [rowCentre, rowHalf] = screenBox(row);
            const bool apart = std::fabs(rowCentre.x - lineCentre.x) >= rowHalf.x + lineHalf.x || std::fabs(rowCentre.y - lineCentre.y) >= rowHalf.y + lineHalf.y;
            EXPECT_TRUE(apart) << "\"" << line.GetText() << "\" over row label " << i << " \"" << row.GetText() << "\"";
        }
    }
    // The best entries still show.
    EXPECT_GT(shownRows, 0);
    EXPECT_GT(Menu().m_tableLabels[3].GetAlpha(), 0.0f);
    EXPECT_EQ(RowName(0, 0), "Player 01");
}

// A login that cannot even be sent says so in the dialog, as one without an answer does.
TEST_F(cMenuOnlineTest, LoginThatCannotBeSentSaysSo)
{
    const struct
    {
        const char* name;
        const char* key;
        const char* root; // null: the stand-in service
    } cases[] = {{"no key in the build", "", nullptr}, {"no transfer to a root without HTTPS", GJ_TEST_KEY, "http://example.invalid"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        gjConnection connection;
        connection.m_serviceRoot = entry.root ? entry.root : m_service.Root();
        g_pOnline = std::make_unique<cOnline>(entry.key, connection);
        LogInThroughTheDialog();
        Frames(5);
        EXPECT_EQ(Menu().m_dialogMessage.GetText(), "COULD NOT CONNECT TO GAME JOLT");
        EXPECT_FALSE(Api()->IsConnected());
        EXPECT_EQ(Menu().GetCurSurface(), MENU_LOGIN_TITLE);
    }
    EXPECT_TRUE(Requests("/users/auth/").empty());
}

// Without a user a won trophy is kept all the same: the sound, the bit in the menu's mask and in
// "Game"/"Trophy", the trophy wall's mark; the banner names the trophy when the cache file knows
// it and shows nothing otherwise (never the placeholder's "NOT FOUND").
TEST_F(cMenuOnlineTest, TrophyWonWithoutAUserIsKept)
{
    const struct
    {
        const char* name;
        bool online;    // an online holder exists (without a user)
        bool cacheFile; // it read the trophies from the cache file
        const char* banner;
    } cases[] = {{"nothing known", true, false, ""}, {"known from the cache file", true, true, "<< TROPHY 4665 >>"}, {"no online holder", false, false, ""}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        g_pGame.reset();
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        g_pPopupText = std::make_unique<cPopupText>();
        m_sounds.clear();
        std::filesystem::remove("data/gjapi_cache.dat");
        if (entry.cacheFile) coreWriteText("data/gjapi_cache.dat", "[TROPHY]\n" + gjTrophiesBody(std::vector<int>(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS))));
        Core::Config->SetInt("Game", "Trophy", 1 << 2);
        Menu().LoadRecords();
        if (entry.online) MakeOnline();
        ASSERT_TRUE(!g_pOnline || Drain());

        ToGame();
        // Trophy 5, id 4665: twenty seconds at the maximum combo.
        g_pGame->AchieveTrophy(4665, 5);
        g_pGame->AchieveTrophy(4665, 5);
        EXPECT_EQ(Plays("achieve.wav").size(), 1u);
        EXPECT_EQ(Menu().GetAchievedMask(), (1u << 2) | (1u << 5));
        EXPECT_EQ(Core::Config->GetInt("Game", "Trophy", 0), (1 << 2) | (1 << 5));
        EXPECT_EQ(g_pPopupText->GetTrophyTitle().GetText(), entry.banner);
        EXPECT_EQ(g_pPopupText->GetBannerTimer().IsRunning(), entry.banner[0] != '\0');
        EXPECT_EQ(Menu().GetSelectedTrophy(), -1);
        // An award sent all the same would still be on its way.
        ASSERT_TRUE(!g_pOnline || Drain());
        EXPECT_TRUE(Requests("/trophies/add-achieved/").empty());

        // Won again in the next game: no second sound, the bit stays.
        PressKey(SDL_SCANCODE_ESCAPE);
        Click(Menu().m_abort);
        Frames(20);
        Click(Menu().m_questionOk);
        Frames(70);
        ToGame();
        g_pGame->AchieveTrophy(4665, 5);
        EXPECT_EQ(Plays("achieve.wav").size(), 1u);
        EXPECT_EQ(Core::Config->GetInt("Game", "Trophy", 0), (1 << 2) | (1 << 5));

        // The trophy wall marks it as won, beside the one won before.
        PressKey(SDL_SCANCODE_ESCAPE);
        Frames(5);
        ASSERT_EQ(Menu().GetSideMenu().GetCurSurface(), SIDE_TROPHIES);
        for (int k = 0; k < MENU_TROPHIES; ++k) EXPECT_EQ(Menu().m_achievedMarks[k].GetAlpha() > 0.0f, k == 2 || k == 5) << k;
        Click(Menu().m_abort);
        Frames(20);
        Click(Menu().m_questionOk);
        Frames(70);
    }
}

// A logged-in player whose trophy fetch failed still reads the wall: a trophy shown with
// nothing cached fetches the trophies as the login does, once per hover (a failed fetch is not
// sent again while the same trophy stays hovered) and not again while one is on its way, and the
// answer shows the hovered trophy's title and description.
TEST_F(cMenuOnlineTest, HoveredTrophyFetchesTheTrophiesAFailedFetchLeftOut)
{
    gjStandInService::Script dropped;
    dropped.m_action = gjStandInService::Action::Drop;
    const struct
    {
        const char* name;
        gjStandInService::Script failure;
    } cases[] = {{"refused", gjStandInService::Script{gjReplyBody({{"success", "false"}, {"message", "Nope"}})}}, {"dropped", dropped}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        g_pGame.reset();
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        std::filesystem::remove("data/gjapi_cache.dat");
        m_service.ClearRequests();
        // The fetches of the login, of the wall's first trophy and of the first hover fail; the
        // next is answered late enough for hovers while it is on its way.
        for (int i = 0; i < 3; ++i) m_service.QueueReply("/trophies/", entry.failure);
        m_service.SetReply("/trophies/", gjStandInService::Script{gjTrophiesBody(std::vector<int>(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS))), 300});
        MakeOnline();
        ToTitle();
        LogIn();
        ASSERT_EQ(Requests("/trophies/").size(), 1u);

        // The wall opens with the first trophy selected, which asks once.
        Click(Menu().m_sideTrophy);
        Frames(20);
        ASSERT_EQ(Menu().GetSideMenu().GetCurSurface(), SIDE_TROPHIES);
        ASSERT_TRUE(Drain());
        // Frames in which nothing may ask again; what they sent is counted once it has arrived,
        // since a request still on its way is not the service's yet.
        Frames(60);
        ASSERT_TRUE(Drain());
        EXPECT_EQ(Requests("/trophies/").size(), 2u);

        // A hover asks once; its failure is not asked again while the trophy stays hovered.
        MenuFrame({MouseAt(Menu().m_trophyIcons[9])});
        ASSERT_TRUE(Drain());
        Frames(60);
        ASSERT_TRUE(Drain());
        EXPECT_EQ(Requests("/trophies/").size(), 3u);
        EXPECT_EQ(Menu().GetSelectedTrophy(), 9);
        EXPECT_EQ(Menu().m_trophyTitle.GetText(), "-");

        // The next hover asks again; the one after it joins that fetch.
        MenuFrame({MouseAt(Menu().m_trophyIcons[8])});
        MenuFrame({MouseAt(Menu().m_trophyIcons[7])});
        ASSERT_TRUE(Drain());
        Frames(60);
        ASSERT_TRUE(Drain());
        EXPECT_EQ(Requests("/trophies/").size(), 4u);
        EXPECT_EQ(Menu().GetSelectedTrophy(), 7);
        // Trophy 7 (id 8328) is not secret.
        EXPECT_EQ(Menu().m_trophyTitle.GetText(), "Trophy 8328");
        EXPECT_EQ(Menu().m_trophyDescription[0].GetText() + Menu().m_trophyDescription[1].GetText(), "Do thing 8328");
    }
}

TEST_F(cMenuOnlineTest, LogoutRestoresLocalBestsAndTrophyMask)
{
    Core::Config->SetInt("Game", "Score", 777);
    Core::Config->SetInt("Game", "Time", 4250);
    Core::Config->SetInt("Game", "Trophy", 5);
    m_service.SetReply("/scores/", ScoresBody({{"Rock Star", 900000}, {"Rock Star", 800000}}, true));
    m_service.SetReply("/trophies/", gjTrophiesBody(std::vector<int>(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS)), "8325"));
    MakeOnline();
    ToTitle();
    EXPECT_EQ(Menu().LoadRecords(), GJ_FILE_MISSING);
    EXPECT_EQ(Menu().m_tableLabels[52].GetText(), "000777");
    EXPECT_EQ(Menu().GetAchievedMask(), 5u);
    LogIn();
    EXPECT_EQ(Menu().m_tableLabels[52].GetText(), "900000");
    EXPECT_EQ(Menu().m_tableLabels[53].GetText(), "9000.0");
    EXPECT_EQ(Menu().GetAchievedMask(), 1u << 2);

    Click(Menu().m_sideConfig);
    Frames(20);
    Click(Menu().m_loginButtonOptions);
    Frames(2);
    EXPECT_FALSE(Api()->IsConnected());
    EXPECT_EQ(Menu().m_tableLabels[52].GetText(), "000777");
    EXPECT_EQ(Menu().m_tableLabels[53].GetText(), "042.5");
    EXPECT_EQ(Menu().GetAchievedMask(), 5u);
    EXPECT_EQ(Menu().m_loginLabelOptions.GetText(), "LOG INTO");
    EXPECT_EQ(m_tokens.m_calls.back(), "clear");
    EXPECT_EQ(Core::Config->GetString("Game", "Name", "?"), "");
    EXPECT_NE(ConfigFile().find("Name = \n"), std::string::npos) << ConfigFile();
    EXPECT_EQ(Menu().GetCurSurface(), MENU_TITLE);
}

// A secret trophy's text on the wall follows the achieved mask: the login brings the user's,
// the logout the one won here, and the trophy selected on the wall (the first or another) shows
// the text of the mask it is shown with as soon as the wall is back, not after another hover.
TEST_F(cMenuOnlineTest, TrophyTextFollowsTheMaskOfTheLoginAndTheLogout)
{
    const struct
    {
        const char* name;
        int trophy; // a secret one, hovered on the wall while logged in
        bool wonHere;
        bool wonByUser;
        const char* description;
    } cases[] = {
        {"first trophy, won here", 0, true, false, "Do thing 4666"},
        {"another trophy, won here", 3, true, false, "Do thing 8327"},
        {"first trophy, won by the user", 0, false, true, "Do thing 4666"},
        {"another trophy, won by the user", 1, false, true, "Do thing 4635"},
    };
    const auto shown = [this]
    { return Menu().m_trophyDescription[0].GetText() + Menu().m_trophyDescription[1].GetText(); };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        std::filesystem::remove("data/gjapi_cache.dat");
        const std::string id = std::to_string(SERVICE_TROPHY_IDS[entry.trophy]);
        m_service.SetReply("/trophies/", gjTrophiesBody(std::vector<int>(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS)), entry.wonByUser ? id : ""));
        Core::Config->SetInt("Game", "Trophy", entry.wonHere ? (1 << entry.trophy) : 0);
        MakeOnline();
        ToTitle();
        Menu().LoadRecords();
        LogIn();

        Click(Menu().m_sideTrophy);
        Frames(20);
        MenuFrame({MouseAt(Menu().m_trophyIcons[entry.trophy])});
        Frames(2);
        ASSERT_EQ(Menu().GetSelectedTrophy(), entry.trophy);
        EXPECT_EQ(Menu().m_trophyTitle.GetText(), "Trophy " + id);
        EXPECT_EQ(shown(), entry.wonByUser ? entry.description : "???");

        Click(Menu().m_sideConfig);
        Frames(20);
        Click(Menu().m_loginButtonOptions);
        ASSERT_FALSE(Api()->IsConnected());
        Click(Menu().m_sideTrophy);
        EXPECT_EQ(Menu().GetSelectedTrophy(), entry.trophy);
        EXPECT_EQ(shown(), entry.wonHere ? entry.description : "???");
        Frames(20);
        EXPECT_EQ(Menu().m_achievedMarks[entry.trophy].GetAlpha() > 0.0f, entry.wonHere);
        MenuFrame({MouseAt(Menu().m_trophyIcons[entry.trophy])});
        Frames(2);
        EXPECT_EQ(shown(), entry.wonHere ? entry.description : "???");

        // Logged in again, the user's view is back.
        LogIn();
        MenuFrame({MouseAt(Menu().m_trophyIcons[entry.trophy])});
        Frames(2);
        EXPECT_EQ(Menu().GetSelectedTrophy(), entry.trophy);
        EXPECT_EQ(shown(), entry.wonByUser ? entry.description : "???");
    }
}

// The login's trophies answer that arrives after the logout belongs to no one logged in: it
// changes nothing. The trophies won here stay marked, and the wall shows the first one's text.
TEST_F(cMenuOnlineTest, TrophiesAnswerAfterTheLogoutKeepsTheTrophiesWonHere)
{
    Core::Config->SetInt("Game", "Trophy", (1 << 0) | (1 << 2));
    m_service.SetReply("/trophies/", gjStandInService::Script{gjTrophiesBody(std::vector<int>(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS)), "8327"), 300});
    MakeOnline();
    ToTitle();
    Menu().LoadRecords();
    ASSERT_EQ(Menu().Login("Rock Star", "token-1"), GJ_OK);
    ASSERT_TRUE(PumpUntil([this]
                          { return Api()->IsConnected(); }));
    // The login's trophies fetch is on its way; its answer is read in a later frame.
    ASSERT_GT(Api()->Network()->PendingCount(), 0);
    ASSERT_NE(Api()->Trophies()->ReadCache(0, nullptr), GJ_OK);
    Menu().Logout();
    ASSERT_TRUE(Drain());
    Frames(2);

    // The answer came (the client holds its trophies now) and left the mask alone.
    ASSERT_EQ(Api()->Trophies()->ReadCache(0, nullptr), GJ_OK);
    EXPECT_EQ(Menu().GetAchievedMask(), (1u << 0) | (1u << 2));
    Click(Menu().m_sideTrophy);
    Frames(20);
    ASSERT_EQ(Menu().GetSideMenu().GetCurSurface(), SIDE_TROPHIES);
    for (int k = 0; k < MENU_TROPHIES; ++k) EXPECT_EQ(Menu().m_achievedMarks[k].GetAlpha() > 0.0f, k == 0 || k == 2) << k;
    EXPECT_EQ(Menu().GetSelectedTrophy(), 0);
    EXPECT_EQ(Menu().m_trophyTitle.GetText(), "Trophy 4666");
    EXPECT_EQ(Menu().m_trophyDescription[0].GetText() + Menu().m_trophyDescription[1].GetText(), "Do thing 4666");
}

// A trophies answer counts only for the login that asked for it. User A's answer, held back
// until A logged out, user B logged in and B's own answer came, changes neither B's mask (B won
// trophy 5, id 4665; A trophy 3, id 8327) nor the trophy the wall shows.
TEST_F(cMenuOnlineTest, LateTrophiesAnswerOfTheLastUserLeavesTheNextUsersAlone)
{
    const auto held = std::make_shared<std::atomic<bool>>(false);
    const auto release = std::make_shared<std::atomic<bool>>(false);
    // However the case ends, A's answer is let go, so the service's thread never waits for it.
    struct sRelease
    {
        std::shared_ptr<std::atomic<bool>> flag;
        ~sRelease() { flag->store(true); }
    } const releaseAtTheEnd{release};
    m_service.SetResponder([held, release](const gjStandInService::Request& request, gjStandInService::Script* script)
                           {
        if (request.m_path != "/trophies/") return false;
        const std::vector<int> ids(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS));
        if (Param(request.m_query, "username") == "Second%20Player")
        {
            script->m_body = gjTrophiesBody(ids, "4665");
            return true;
        }
        held->store(true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GJ_TEST_WAIT_LIMIT_MS);
        while (!release->load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        script->m_body = gjTrophiesBody(ids, "8327");
        return true; });
    Core::Config->SetInt("Game", "Trophy", 0);
    // A's answer is held longer than the usual transfer limit may last on a busy machine.
    MakeOnline(GJ_TEST_WAIT_LIMIT_MS);
    ToTitle();
    Menu().LoadRecords();
    ASSERT_TRUE(Drain());

    ASSERT_EQ(Menu().Login("Rock Star", "token-1"), GJ_OK);
    ASSERT_TRUE(PumpUntil([held]
                          { return held->load(); }));
    ASSERT_TRUE(Api()->IsConnected());
    Menu().Logout();
    m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "8"}, {"type", "User"}, {"username", "Second Player"}}));
    ASSERT_EQ(Menu().Login("Second Player", "token-2"), GJ_OK);
    ASSERT_TRUE(PumpUntil([this]
                          { return Api()->IsConnected() && Menu().GetAchievedMask() == (1u << 5); }));

    // B looks at trophy 5 on the wall, then moves off the icons: it stays selected.
    Click(Menu().m_sideTrophy);
    Frames(20);
    MenuFrame({MouseAt(Menu().m_trophyIcons[5])});
    MenuFrame({MouseAt(Menu().m_sideTrophy)});
    Frames(2);
    ASSERT_EQ(Menu().GetSelectedTrophy(), 5);
    ASSERT_EQ(Menu().m_trophyTitle.GetText(), "Trophy 4665");

    // A's answer comes now, whole: its transfer ends without a failure.
    release->store(true);
    ASSERT_TRUE(Drain());
    Frames(2);
    std::vector<std::string> users;
    for (const auto& request : Requests("/trophies/")) users.push_back(Param(request.m_query, "username"));
    std::sort(users.begin(), users.end());
    ASSERT_EQ(users, (std::vector<std::string>{"Rock%20Star", "Second%20Player"}));
    EXPECT_TRUE(ClientErrorList().empty()) << ::testing::PrintToString(ClientErrorList());

    EXPECT_EQ(Api()->UserName(), "Second Player");
    EXPECT_EQ(Menu().GetAchievedMask(), 1u << 5) << "user B's mask";
    EXPECT_EQ(Menu().GetSelectedTrophy(), 5);
    EXPECT_EQ(Menu().m_trophyTitle.GetText(), "Trophy 4665");
    EXPECT_EQ(Menu().m_trophyDescription[0].GetText() + Menu().m_trophyDescription[1].GetText(), "Do thing 4665");
}

// An own-best answer counts only for the login that asked for it. User A's best points
// (900000), held back at the stand-in, arrive after A logged out, or after user B logged in and
// B's own best (700000) came: the best-value label keeps the best won here, or B's.
TEST_F(cMenuOnlineTest, LateOwnBestOfTheLastUserLeavesTheBestLabelAlone)
{
    const struct
    {
        const char* name;
        bool nextUser;
        const char* shown;
    } cases[] = {{"after the logout", false, "000777"}, {"after B's own best", true, "700000"}};
    const auto userReply = [](const char* id, const char* name)
    { return gjReplyBody({{"success", "true"}, {"id", id}, {"type", "User"}, {"username", name}}); };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        std::filesystem::remove("data/gjapi_cache.dat");
        ClearClientErrorList();
        m_service.ClearRequests();
        Core::Config->SetInt("Game", "Score", 777);
        m_service.SetReply("/users/", userReply("7", "Rock Star"));
        // However the case ends, A's answer is let go before the client is deleted.
        gjAnswerGate gate;
        m_service.SetResponder([hold = gate.Holder()](const gjStandInService::Request& request, gjStandInService::Script* script)
                               {
            const std::string user = Param(request.m_query, "username");
            if (request.m_path != "/scores/" || user.empty()) return false;
            const bool first = user == "Rock%20Star";
            if (first && Param(request.m_query, "table_id") == std::to_string(SCORE_TABLE_POINTS)) hold();
            const std::string sort = first ? "900000" : "700000";
            script->m_body = "success:\"true\"\n" + gjReplyBody({{"score", sort + " Points"}, {"sort", sort}, {"extra_data", ""}, {"user", first ? "Rock Star" : "Second Player"},
                                                                {"user_id", first ? "7" : "8"}, {"guest", ""}, {"stored", "1 day ago"}});
            return true; });
        // A's answer is held longer than the usual transfer limit may last on a busy machine.
        MakeOnline(GJ_TEST_WAIT_LIMIT_MS);
        ToTitle();
        Menu().LoadRecords();
        ASSERT_TRUE(Drain());

        ASSERT_EQ(Menu().Login("Rock Star", "token-1"), GJ_OK);
        ASSERT_TRUE(PumpUntil([&]
                              { return Api()->IsConnected() && gate.IsHolding(); }));
        Menu().Logout();
        ASSERT_EQ(Menu().m_tableLabels[52].GetText(), "000777");
        if (entry.nextUser)
        {
            m_service.SetReply("/users/", userReply("8", "Second Player"));
            ASSERT_EQ(Menu().Login("Second Player", "token-2"), GJ_OK);
            ASSERT_TRUE(PumpUntil([this]
                                  { return Api()->IsConnected() && Menu().m_tableLabels[52].GetText() == "700000"; }));
        }

        // A's answer comes now, whole: its transfer ends without a failure.
        gate.Release();
        ASSERT_TRUE(Drain());
        Frames(2);
        EXPECT_TRUE(ClientErrorList().empty()) << ::testing::PrintToString(ClientErrorList());
        std::vector<std::string> tables;
        for (const auto& request : Requests("/scores/"))
        {
            if (Param(request.m_query, "username") == "Rock%20Star") tables.push_back(Param(request.m_query, "table_id"));
        }
        std::sort(tables.begin(), tables.end());
        ASSERT_EQ(tables, (std::vector<std::string>{std::to_string(SCORE_TABLE_POINTS), std::to_string(SCORE_TABLE_TIME)}));
        EXPECT_EQ(Menu().m_tableLabels[52].GetText(), entry.shown);
    }
}

TEST_F(cMenuOnlineTest, EndGameFetchesTablesAfterAnAbortedGameOfTenSeconds)
{
    const struct
    {
        float time;
        bool lost;
        bool fetches;
    } cases[] = {{12.0f, false, true}, {8.0f, false, false}, {12.0f, true, false}};
    MakeOnline();
    ASSERT_TRUE(Drain());
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(std::to_string(entry.time) + (entry.lost ? " lost" : " aborted"));
        ToGame();
        if (entry.lost)
            Fall(entry.time, 100.0);
        else
        {
            g_pGame->SetTime(entry.time);
            PressKey(SDL_SCANCODE_ESCAPE);
            Click(Menu().m_abort);
            Frames(20);
        }
        ASSERT_TRUE(Drain());
        m_service.ClearRequests();
        Click(entry.lost ? Menu().m_return : Menu().m_questionOk);
        ASSERT_FALSE(g_pGame);
        Drain();
        EXPECT_EQ(Requests("/scores/").size(), entry.fetches ? 2u : 0u);
        EXPECT_TRUE(Requests("/scores/tables/").empty());
        Frames(70);
    }
}

// The rows copy what they show: a cache reset and a logout leave nothing to point at, and
// scrolling still shows the entries (AddressSanitizer checks the reads).
TEST_F(cMenuOnlineTest, TableRowsOutliveTheClientsEntries)
{
    m_service.SetReply("/scores/", ScoresBody(NumberedEntries(12, 100)));
    MakeOnline();
    ToTitle();
    LogIn();
    ASSERT_EQ(RowName(0, 0), "Player 01");
    ASSERT_EQ(RowValue(0, 0), "000210");

    Api()->ClearCaches();
    Menu().Logout();
    MenuFrame();
    Click(Menu().m_scroll);
    EXPECT_EQ(RowName(0, 0), "Player 09");
    EXPECT_EQ(RowValue(0, 3), "000100");
    EXPECT_EQ(RowName(0, 4), "-");
    EXPECT_EQ(RowName(1, 3), "Player 12");
    g_pOnline.reset();
    for (int i = 0; i < 4; ++i) Click(Menu().m_scroll);
    EXPECT_EQ(RowName(0, 0), "Player 01");
}

TEST_F(cMenuOnlineTest, RecordsReachTheFileWhenTheyChange)
{
    Core::Config->SetInt("Game", "Score", 0);
    Core::Config->SetInt("Game", "Time", 0);
    Menu().LoadRecords();
    ToGame();
    Fall(12.5f, 1234.0);
    std::string file = ConfigFile();
    EXPECT_NE(file.find("Score = 1234\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Time = 1250\n"), std::string::npos) << file;

    // A trophy the game session stores.
    cGame::StoreTrophy(3);
    MenuFrame();
    file = ConfigFile();
    EXPECT_NE(file.find("Trophy = 8\n"), std::string::npos) << file;
}

// With the service hanging, no call of the menu or the client waits for it: all of them are
// timed, with a client that knows the tables and trophies and with one that does not. A call
// that waits takes at least a second (the client's waits count whole seconds, a blocking
// transfer lasts until its limit); a quarter of that tells it from a busy machine, which may
// leave a thread that waited briefly for something else without a processor for a while.
TEST_F(cMenuOnlineTest, HangingServiceNeverStallsAFrame)
{
    constexpr long LIMIT_US = 250000;
    const auto hangEverything = [this]
    {
        gjStandInService::Script hang;
        hang.m_action = gjStandInService::Action::Hang;
        for (const char* path : {"/users/auth/", "/users/", "/sessions/open/", "/sessions/ping/", "/sessions/close/", "/data-store/get-keys/", "/scores/add/",
                                 "/trophies/add-achieved/", "/trophies/", "/scores/tables/", "/scores/"})
            m_service.SetReply(path, hang);
    };
    const auto driveEverything = [this]
    {
        Timed([]
              { g_pMenu->LoadRecords(); });
        Timed([]
              { g_pMenu->FetchTables(); });
        Timed([]
              { g_pMenu->FetchTrophies(); });
        for (int k = 0; k < MENU_TROPHIES; ++k) Timed([k]
                                                      { g_pMenu->ShowTrophy(k); });
        Timed([]
              { g_pMenu->SubmitScore(nullptr); });
        Timed([]
              { g_pMenu->SubmitScore("Guest Name"); });
        Timed([]
              { g_pMenu->Logout(); });
        Timed([]
              { g_pMenu->Login("Rock Star", "token-2"); });
        Frames(10);
    };

    // Each attempt: everything known first, then the service stops answering; then a client
    // that knows nothing yet. A call that blocks is slow in every attempt; a busy machine may
    // delay one call of one attempt, so up to three attempts are made.
    const auto attempt = [&]() -> long
    {
        g_pGame.reset();
        g_pOnline.reset();
        g_pMenu = std::make_unique<cMenu>();
        AnswerEverything();
        MakeOnline();
        ToTitle();
        LogIn();
        hangEverything();
        ToGame();
        Fall(12.0f, 500.0);
        m_worstCall = std::chrono::steady_clock::duration::zero();
        driveEverything();
        Click(Menu().m_return);
        Frames(70);
        const auto known = m_worstCall;

        g_pOnline.reset();
        MakeOnline();
        ToGame();
        Fall(12.0f, 500.0);
        m_worstCall = std::chrono::steady_clock::duration::zero();
        driveEverything();
        EXPECT_GT(Api()->Network()->PendingCount(), 0);
        return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(std::max(known, m_worstCall)).count());
    };
    std::vector<long> worst;
    for (int i = 0; i < 3 && (worst.empty() || worst.back() >= LIMIT_US); ++i) worst.push_back(attempt());
    EXPECT_LT(worst.back(), LIMIT_US) << "worst call of each attempt: " << ::testing::PrintToString(worst) << " us";
}
