// Tests of the client root against the stand-in service: login, logout, sessions and pings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "online/gjFiles.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
using gjLoginRecorder = gjRecorder<int>;

// Exercises login, sessions, pings, logout and the caches through the requests that reach a
// scripted service and the codes the client hands back. A test sets replies, calls the client and
// then pumps or drains it, because the result of a non-blocking login is delivered only during an
// update. Request and error lists are cleared between steps so that a check sees only its own
// step. Ping times follow m_now, which the tests move by hand. AUTH_QUERY is the query for the
// usual name and token, with the space and the plus sign percent-encoded.
const std::string AUTH_QUERY = "game_id=18996&username=Rock%20Star&user_token=t%2Bk";
}

class gjAPITest : public gjOnlineTest
{
protected:
    int SendLogin(gjAPI* api, const std::string& name = "Rock Star", const std::string& token = "t+k", bool blocking = false)
    {
        // The recorder goes in twice, as the object that receives the result and as the user data,
        // so a test can check that the data pointer comes back unchanged.
        return api->SendLogin(true, name, token, blocking, &m_login, &gjLoginRecorder::Receive, &m_login);
    }

    // A client for the game whose score-table prefetch is over and forgotten.
    std::unique_ptr<gjAPI> MakeClient(const std::string& root = std::string())
    {
        auto api = MakeApi(GJ_TEST_GAME, root);
        // EXPECT and not ASSERT, because the fatal form needs a function that returns void.
        EXPECT_TRUE(Drain(api.get()));
        m_service.ClearRequests();
        // With a closed port the prefetch itself fails and logs errors; left in the list, they
        // would spoil the exact log comparison of the login failures.
        ClearClientErrorList();
        return api;
    }

    gjLoginRecorder m_login;
};

TEST_F(gjAPITest, ConstructionPrefetchesTheScoreTables)
{
    // MakeClient would not do here, as it clears the very request this test looks for.
    auto api = MakeApi(GJ_TEST_GAME);
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_EQ(m_service.RequestSet(), std::vector<std::string>{"/scores/tables/?game_id=18996"});
    EXPECT_EQ(api->GameIdText(), "18996");
}

TEST_F(gjAPITest, LoginFailuresReachTheOutputAsRefusedOrNoNetwork)
{
    // Only a readable reply that says no counts as GJ_API_FAILED. A closed port, a dropped
    // connection and a page of HTML all end as GJ_NO_NETWORK, although the HTML case logs no
    // network error.
    const struct
    {
        const char* name;
        gjStandInService::Script reply;
        // Points the client at a root that refuses connections, so the row's reply is never used.
        bool closedPort;
        int result;
        // The whole log in its order. The logged address ends in "user_token=" with nothing after
        // it, although the login was sent with a token.
        std::vector<std::string> log;
    } cases[] = {
        {"refused", {gjReplyBody({{"success", "false"}, {"message", "No such user with the credentials passed in could be found."}})}, false, GJ_API_FAILED,
         {"API Error: request was unsuccessful", "API Error: No such user with the credentials passed in could be found.", "API Error: could not authenticate user <Rock Star>"}},
        {"connection refused", {}, true, GJ_NO_NETWORK,
         {"Network Error: sending non-blocking request failed </users/auth/?game_id=18996&username=Rock%20Star&user_token=>", "Network Error: Couldn't connect to server",
          "API Error: string parsing failed", "API Error: could not authenticate user <Rock Star>"}},
        {"dropped connection", {"", 0, gjStandInService::Action::Drop}, false, GJ_NO_NETWORK,
         {"Network Error: sending non-blocking request failed </users/auth/?game_id=18996&username=Rock%20Star&user_token=>",
          "Network Error: Server returned nothing (no headers, no data)", "API Error: string parsing failed", "API Error: could not authenticate user <Rock Star>"}},
        {"unreadable reply", {"<html>Service down</html>"}, false, GJ_NO_NETWORK,
         {"API Error: request was unsuccessful", "API Error: ", "API Error: could not authenticate user <Rock Star>"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        ClearClientErrorList();
        // A fresh recorder for each row; otherwise the results of earlier rows would still be in
        // it.
        m_login = gjLoginRecorder();
        m_service.SetReply("/users/auth/", row.reply);
        auto api = MakeClient(row.closedPort ? ClosedRoot() : std::string());

        // Even with a closed port the call reports GJ_OK: it only starts the request, and the
        // failure comes later through the output.
        ASSERT_EQ(SendLogin(api.get()), GJ_OK);
        EXPECT_EQ(api->UserName(), "Rock Star");   // stored while the request is on its way
        EXPECT_TRUE(m_login.m_results.empty());
        ASSERT_TRUE(Pump(api.get(), [&] { return !m_login.m_results.empty(); }));

        EXPECT_EQ(m_login.m_results, std::vector<int>{row.result});
        EXPECT_EQ(m_login.m_data, std::vector<void*>{&m_login});
        EXPECT_FALSE(api->IsConnected());
        // A failed login takes back what was stored at the start, including the escaped copy of
        // the token.
        EXPECT_EQ(api->UserName(), "");
        EXPECT_EQ(api->UserToken(), "");
        EXPECT_EQ(api->EscapedUserToken(), "");
        EXPECT_EQ(LoggedMessages(), row.log);
    }
}

TEST_F(gjAPITest, EmptyNameOrTokenIsRefusedAtOnce)
{
    auto api = MakeClient();
    EXPECT_EQ(SendLogin(api.get(), "Rock Star", ""), GJ_BAD_ARGUMENT);
    // The output ran inside the call, before it returned.
    EXPECT_EQ(m_login.m_results, std::vector<int>{GJ_BAD_ARGUMENT});
    EXPECT_EQ(SendLogin(api.get(), "", "t+k", true), GJ_BAD_ARGUMENT);
    // The blocking call gives its code by return value alone, so the single entry is still the one
    // from the first call.
    EXPECT_EQ(m_login.m_results.size(), 1u);
    EXPECT_EQ(api->UserName(), "");
    // Draining first gives a request sent by mistake the time to arrive, so the empty list means
    // something.
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(gjAPITest, FirstLoginOpensASessionAndFetchesUserTrophiesAndKeys)
{
    auto api = MakeClient();
    LogIn(api.get(), "Rock Star", "t+k");
    // The set is in alphabetical order, not in the order of sending: the login request stands last
    // although the others follow from its success. The user request carries the name but no token.
    EXPECT_EQ(m_service.RequestSet(), (std::vector<std::string>{"/data-store/get-keys/?" + AUTH_QUERY, "/sessions/open/?" + AUTH_QUERY, "/trophies/?" + AUTH_QUERY,
                                                               "/users/?game_id=18996&username=Rock%20Star", "/users/auth/?" + AUTH_QUERY}));
    // The recorded queries do not show the signature, so it is checked separately.
    for (const auto& request : m_service.Requests()) EXPECT_TRUE(request.m_signatureValid) << request.m_path;
}

TEST_F(gjAPITest, SuccessfulLoginReachesTheOutputOnlyInsideUpdate)
{
    m_service.SetReply("/users/auth/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 200});
    auto api = MakeClient();
    ASSERT_EQ(SendLogin(api.get()), GJ_OK);
    EXPECT_TRUE(m_login.m_results.empty());
    ASSERT_TRUE(PumpUntilRequests(api.get(), 1u));
    // The reply arrives meanwhile, but only an update hands it on.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // No update has run since the pump, so a result here could only have been delivered from
    // another thread.
    EXPECT_TRUE(m_login.m_results.empty());
    EXPECT_FALSE(api->IsConnected());

    ASSERT_TRUE(Pump(api.get(), [&] { return !m_login.m_results.empty(); }));
    EXPECT_EQ(m_login.m_results, std::vector<int>{GJ_OK});
    EXPECT_TRUE(api->IsConnected());
    EXPECT_EQ(api->UserName(), "Rock Star");
    EXPECT_EQ(api->UserToken(), "t+k");
    // A bare plus sign in a query is commonly read as a space, so it has to travel as %2B.
    EXPECT_EQ(api->EscapedUserToken(), "t%2Bk");
}

TEST_F(gjAPITest, BlockingLoginReturnsTheLoginsCode)
{
    m_service.SetReply("/users/auth/", gjReplyBody({{"success", "false"}, {"message", "No"}}));
    auto api = MakeClient();
    EXPECT_EQ(SendLogin(api.get(), "Rock Star", "t+k", true), GJ_API_FAILED);
    // The refusal left the client logged out, so this second attempt is not turned away with
    // GJ_WRONG_STATE.
    m_service.SetReply("/users/auth/", gjReplyBody({{"success", "true"}}));
    EXPECT_EQ(SendLogin(api.get(), "Rock Star", "t+k", true), GJ_OK);
    EXPECT_TRUE(api->IsConnected());
    EXPECT_TRUE(m_login.m_results.empty());
}

TEST_F(gjAPITest, LoginWhileConnectedChangesNothing)
{
    auto api = MakeClient();
    LogIn(api.get(), "Rock Star", "t+k");
    m_service.ClearRequests();
    EXPECT_EQ(SendLogin(api.get(), "Other", "other"), GJ_WRONG_STATE);
    ASSERT_TRUE(Drain(api.get()));
    // Unlike an empty name or token, a login in the wrong state does not call the output; the
    // return value is the only sign.
    EXPECT_TRUE(m_login.m_results.empty());
    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_EQ(api->UserName(), "Rock Star");
}

TEST_F(gjAPITest, AnOpenSessionIsPingedEvery30Seconds)
{
    auto api = MakeClient();
    const std::int64_t opened = m_now;
    LogIn(api.get(), "Rock Star", "t+k");
    EXPECT_EQ(api->NextPingTime(), opened + GJ_PING_INTERVAL);
    EXPECT_TRUE(api->IsSessionActive());
    m_service.SetReply("/sessions/ping/", gjReplyBody({{"success", "true"}}));
    m_service.ClearRequests();

    // The interval counts from the last ping sent, not from a fixed grid. The ping at 30 sets the
    // next to 60, but the first update after that comes at 61, which moves the following one to
    // 91; that is why 90 stays silent. A change of the active flag sends nothing by itself: the
    // one made at 45 is first reported at 61.
    const struct { std::int64_t time; bool active; const char* status; } frames[] = {
        {opened + 29, false, nullptr},
        {opened + 30, false, "idle"},
        {opened + 45, true, nullptr},
        {opened + 59, true, nullptr},
        {opened + 61, true, "active"},
        {opened + 90, true, nullptr},
        {opened + 91, false, "idle"},
    };
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.time - opened);
        m_now = frame.time;
        api->SetSessionActive(frame.active);
        api->Update();
        ASSERT_TRUE(Drain(api.get()));
        const auto pings = m_service.Requests("/sessions/ping/");
        ASSERT_EQ(pings.size(), frame.status ? 1u : 0u);
        if (frame.status)
        {
            EXPECT_EQ(pings[0].m_query, AUTH_QUERY + "&status=" + frame.status);
        }
        m_service.ClearRequests();
    }
}

TEST_F(gjAPITest, LogoutClosesTheSessionAndStopsThePings)
{
    auto api = MakeClient();
    LogIn(api.get(), "Rock Star", "t+k");
    m_service.ClearRequests();
    EXPECT_EQ(api->Logout(), GJ_OK);
    EXPECT_FALSE(api->IsConnected());
    EXPECT_EQ(api->UserName(), "");
    // Zero stands for no ping planned.
    EXPECT_EQ(api->NextPingTime(), 0);
    EXPECT_EQ(api->Trophies()->GetCacheState(), GJ_TROPHY_CACHE_ONLY);
    EXPECT_EQ(api->UserStore()->CopyFromCache(nullptr), GJ_NO_DATA);
    EXPECT_EQ(api->Logout(), GJ_NO_USER);

    // Well past the 30 seconds after which an open session would be pinged.
    m_now += 100;
    api->Update();
    ASSERT_TRUE(Drain(api.get()));
    // The close still carries the name and token although the client has already forgotten them,
    // so the request must be built before they are cleared.
    EXPECT_EQ(m_service.RequestSet(), std::vector<std::string>{"/sessions/close/?" + AUTH_QUERY});
    EXPECT_EQ(api->PingSession(true), GJ_NO_USER);
    EXPECT_EQ(api->OpenSession(), GJ_NO_USER);
    EXPECT_EQ(api->CloseSession(), GJ_NO_USER);
}

TEST_F(gjAPITest, DeletingTheClientStillSendsTheSessionClose)
{
    m_service.SetReply("/sessions/close/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 100});
    auto api = MakeClient();
    LogIn(api.get(), "Rock Star", "t+k");
    m_service.ClearRequests();
    api.reset();
    // Nothing is pumped after the reset, so the close has to reach the service before the
    // destructor returns.
    EXPECT_EQ(m_service.RequestSet(), std::vector<std::string>{"/sessions/close/?" + AUTH_QUERY});
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(gjAPITest, KeysAreFetchedOnlyForAnEmptyUserStore)
{
    auto api = MakeClient();
    LogIn(api.get(), "Rock Star", "t+k");
    ASSERT_EQ(api->UserStore()->CopyFromCache(nullptr), GJ_OK);
    // Logout empties the user store, so the GetItem call below is what leaves an item in it. The
    // drain lets the session close arrive before the request list is cleared.
    api->Logout();
    ASSERT_TRUE(Drain(api.get()));

    // A login reply that arrives while the store holds items asks for no keys.
    api->UserStore()->GetItem("level");
    m_service.ClearRequests();
    // The reply is handed in directly, without a login request. Trophies are still fetched on this
    // path, but no session is opened.
    EXPECT_EQ(api->ProcessLogin(gjReplyBody({{"success", "true"}}), nullptr, nullptr), GJ_OK);
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(m_service.Requests("/data-store/get-keys/").empty());
    EXPECT_TRUE(m_service.Requests("/sessions/open/").empty());
    EXPECT_EQ(m_service.Requests("/trophies/").size(), 1u);
}

// The game's holder reads the optional credentials file "../gjapi-credentials.txt" and logs in
// with its two lines; here that runs in a folder below the test's own.
TEST_F(gjAPITest, CredentialsFileLinesBecomeTheLogin)
{
    std::filesystem::create_directory("game");
    // The file is looked up one level above the working directory, so from here it is found in
    // m_folder.
    std::filesystem::current_path("game");
    auto api = MakeClient();
    // A refusal keeps the client logged out: a success would add session, trophy and key requests
    // to the set checked below, and would leave the client connected for the second SendLogin.
    m_service.SetReply("/users/auth/", gjReplyBody({{"success", "false"}}));

    std::string name, token;
    EXPECT_EQ(ReadCredentialsFile(&name, &token), GJ_FILE_MISSING);

    // Windows line ends: a carriage return left on the token would show up in the query and break
    // the match with AUTH_QUERY.
    coreWriteText(m_folder / "gjapi-credentials.txt", "Rock Star\r\nt+k\r\n");
    ASSERT_EQ(ReadCredentialsFile(&name, &token), GJ_OK);
    ASSERT_EQ(SendLogin(api.get(), name, token), GJ_OK);
    ASSERT_TRUE(Pump(api.get(), [&] { return !m_login.m_results.empty(); }));
    EXPECT_EQ(m_service.RequestSet(), std::vector<std::string>{"/users/auth/?" + AUTH_QUERY});

    coreWriteText(m_folder / "gjapi-credentials.txt", "Rock Star\n");
    // A file with one line still reads as GJ_OK. The token variable holds "t+k" from the first
    // read, so the read has to empty it for the login to be refused.
    ASSERT_EQ(ReadCredentialsFile(&name, &token), GJ_OK);
    EXPECT_EQ(SendLogin(api.get(), name, token), GJ_BAD_ARGUMENT);
    EXPECT_EQ(m_login.m_results.back(), GJ_BAD_ARGUMENT);
}

TEST_F(gjAPITest, ClearCachesKeepsOnlyTheDefaultEntries)
{
    // Set before the client exists, because the constructor already asks for the tables.
    m_service.SetReply("/scores/tables/", gjReplyBody({{"success", "true"}, {"id", "19508"}, {"name", "Points"}}));
    auto api = MakeApi(GJ_TEST_GAME);
    LogIn(api.get(), "Rock Star", "t+k");
    ASSERT_EQ(api->Scores()->ReadCache(nullptr), GJ_OK);
    ASSERT_EQ(api->Trophies()->ReadCache(0, nullptr), GJ_OK);
    api->FileCache()->Add("data/x.png", nullptr);

    api->ClearCaches();
    EXPECT_EQ(api->Scores()->ReadCache(nullptr), GJ_NO_DATA);
    EXPECT_EQ(api->Trophies()->ReadCache(0, nullptr), GJ_NO_DATA);
    // Back to fetching, whereas a logout leaves the trophies at GJ_TROPHY_CACHE_ONLY.
    EXPECT_EQ(api->Trophies()->GetCacheState(), GJ_TROPHY_CACHE_FETCH);
    EXPECT_EQ(api->UserStore()->CopyFromCache(nullptr), GJ_NO_DATA);
    EXPECT_EQ(api->Users()->FindCached(7, nullptr), GJ_NO_DATA);
    // The entry with the id -1 is the default one and outlives the clearing.
    EXPECT_EQ(api->Users()->FindCached(-1, nullptr), GJ_OK);
    EXPECT_EQ(api->FileCache()->Contains("data/x.png"), GJ_NO_DATA);
}

TEST_F(gjAPITest, FileCacheListsEachPathOnce)
{
    auto api = MakeApi();
    gjAPI::gjInterFileCache* cache = api->FileCache();
    EXPECT_EQ(cache->Contains("data/a.png"), GJ_NO_DATA);
    std::string copy;
    EXPECT_EQ(cache->Add("data/a.png", &copy), GJ_OK);
    EXPECT_EQ(copy, "data/a.png");
    // Adding a path that is already listed counts as success, not as an error.
    EXPECT_EQ(cache->Add("data/a.png", nullptr), GJ_OK);
    EXPECT_EQ(cache->Contains("data/a.png"), GJ_OK);
    // Paths are compared with regard to case.
    EXPECT_EQ(cache->Contains("data/A.png"), GJ_NO_DATA);
    cache->Clear();
    EXPECT_EQ(cache->Contains("data/a.png"), GJ_NO_DATA);
}
