// Tests of the client against the service as it behaves: connections that drop after reading a
// request, the service's own messages, lost answers, closed sessions, replies in its formats,
// and the look-ups that never block a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "online/gjFiles.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
using gjTrophyRecorder = gjRecorder<gjTrophy*>;
using gjSubmitRecorder = gjRecorder<gjScore*>;

const std::string TABLES = gjReplyBody({{"success", "true"}, {"id", "19508"}, {"name", "Points"}, {"primary", "true"}, {"id", "19695"}, {"name", "Time"}, {"primary", "false"}});
const std::string OK_BODY = gjReplyBody({{"success", "true"}});
const gjStandInService::Script HANG = {"", 0, gjStandInService::Action::Hang};
const gjStandInService::Script DROP = {"", 0, gjStandInService::Action::Drop};

// One user entry as the service lists it: "user" is the display name, not the login name.
std::string UserScoresBody(const std::vector<int>& sorts, const std::string& displayName = "The Rock Star", int userId = 7)
{
    std::string body = OK_BODY;
    for (const int sort : sorts)
    {
        body += gjReplyBody({{"score", std::to_string(sort) + " Points"}, {"sort", std::to_string(sort)}, {"extra_data", ""}, {"user", displayName},
                             {"user_id", std::to_string(userId)}, {"guest", ""}, {"stored", "1 second ago"}});
    }
    return body;
}

bool AnyQueryHas(const std::vector<gjStandInService::Request>& requests, const std::string& part)
{
    for (const auto& request : requests)
    {
        if (request.m_query.find(part) != std::string::npos) return true;
    }
    return false;
}
}

class gjServiceBehaviourTest : public gjOnlineTest
{
protected:
    gjServiceBehaviourTest()
    {
        m_service.SetReply("/scores/tables/", TABLES);
        m_service.SetReply("/scores/add/", OK_BODY);
        m_service.SetReply("/trophies/add-achieved/", OK_BODY);
    }

    gjTrophyRecorder m_awards;
    gjSubmitRecorder m_submitted;
    gjRecorder<gjTrophyList> m_lists;
};

// libcurl re-sends a request by itself when a reused connection dies after the request went out;
// the service may have stored it by then. Side-effect requests use a fresh connection each.
TEST_F(gjServiceBehaviourTest, SideEffectRequestsArriveOnceWhenTheConnectionDropsAfterReading)
{
    m_service.SetKeepAlive(true);
    const struct { const char* path; bool award; } cases[] = {{"/trophies/add-achieved/", true}, {"/scores/add/", false}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.path);
        auto api = MakeApi(GJ_TEST_GAME);
        LogIn(api.get(), "Rock Star", "t+k");
        gjScoreTable* table = api->Scores()->FindScoreTable(19508);
        ASSERT_NE(table, nullptr);

        // A GET first, so that a kept-alive connection waits in the transport's cache.
        ASSERT_EQ(api->Users()->FetchUser(55, nullptr, api.get(), &gjAPI::IgnoreOutput, nullptr), GJ_OK);
        ASSERT_TRUE(Drain(api.get()));
        m_service.ClearRequests();

        m_service.QueueReply(row.path, DROP);
        if (row.award)
            ASSERT_EQ(api->Trophies()->FindTrophy(1)->Achieve(false, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
        else
            ASSERT_EQ(table->SubmitScore("5 Points", 5, "", "", false, &m_submitted, &gjSubmitRecorder::Receive, nullptr), GJ_OK);
        ASSERT_TRUE(Drain(api.get()));

        const auto arrived = m_service.Requests(row.path);
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_FALSE(arrived[0].m_onReusedConnection);
        EXPECT_TRUE(m_awards.m_results.empty());
        EXPECT_TRUE(m_submitted.m_results.empty());
        api.reset();
        m_service.ClearRequests();
    }
}

// A submission whose answer was lost may be stored: the next try reads the player's scores back
// and sends only when the result is not there.
TEST_F(gjServiceBehaviourTest, ALostSubmissionAnswerIsCheckedBeforeTheScoreIsSentAgain)
{
    const struct { const char* name; gjStandInService::Script lost; std::string readBack; std::size_t adds; } cases[] = {
        {"dropped, stored", DROP, UserScoresBody({900, 40}), 1u},
        {"server error, stored", {"<html>Bad gateway</html>", 0, gjStandInService::Action::Reply, 502}, UserScoresBody({40}), 1u},
        {"dropped, not stored", DROP, UserScoresBody({900}), 2u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        auto api = MakeApi(GJ_TEST_GAME);
        LogIn(api.get(), "Rock Star", "t+k");
        gjScoreTable* table = api->Scores()->FindScoreTable(19508);
        ASSERT_NE(table, nullptr);
        m_service.ClearRequests();
        m_submitted.m_results.clear();

        m_service.QueueReply("/scores/add/", row.lost);
        ASSERT_EQ(table->SubmitScore("40 Points", 40, "", "", false, &m_submitted, &gjSubmitRecorder::Receive, nullptr), GJ_OK);
        ASSERT_TRUE(Drain(api.get()));
        EXPECT_TRUE(m_submitted.m_results.empty());
        ASSERT_EQ(table->GetUncertainSubmissions().size(), 1u);

        m_service.QueueReply("/scores/", {row.readBack});
        ASSERT_EQ(table->SubmitScore("40 Points", 40, "", "", false, &m_submitted, &gjSubmitRecorder::Receive, nullptr), GJ_OK);
        ASSERT_TRUE(Pump(api.get(), [&] { return m_submitted.m_results.size() == 1u; }));
        ASSERT_TRUE(Drain(api.get()));

        const auto reads = m_service.Requests("/scores/");
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_NE(reads[0].m_query.find("&username=Rock%20Star&user_token=t%2Bk"), std::string::npos);
        EXPECT_EQ(m_service.Requests("/scores/add/").size(), row.adds);
        EXPECT_EQ(m_submitted.m_results[0]->GetSort(), 40);
        EXPECT_TRUE(table->GetUncertainSubmissions().empty());
        // The entry is listed once, and a third equal try is declined.
        int listed = 0;
        for (const auto& score : table->GetScores()) listed += (score->GetSort() == 40) ? 1 : 0;
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(table->SubmitScore("40 Points", 40, "", "", false), GJ_DECLINED);
        api.reset();
        m_service.ClearRequests();
    }
}

TEST_F(gjServiceBehaviourTest, AnExplicitRefusalStoredNothingAndNeedsNoCheck)
{
    auto api = MakeApi(GJ_TEST_GAME);
    LogIn(api.get(), "Rock Star", "t+k");
    gjScoreTable* table = api->Scores()->FindScoreTable(19508);
    ASSERT_NE(table, nullptr);
    m_service.QueueReply("/scores/add/", {gjReplyBody({{"success", "false"}, {"message", "The score is invalid."}})});
    ASSERT_EQ(table->SubmitScore("40 Points", 40, "", "", false), GJ_OK);
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(table->GetUncertainSubmissions().empty());
    ASSERT_EQ(table->SubmitScore("40 Points", 40, "", "", false), GJ_OK);
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(m_service.Requests("/scores/").empty());
    EXPECT_EQ(m_service.Requests("/scores/add/").size(), 2u);
}

TEST_F(gjServiceBehaviourTest, AnAwardTheUserHoldsAlreadyIsWon)
{
    auto api = MakeApi();
    LogIn(api.get(), "Rock Star", "t+k");
    gjTrophy* trophy = api->Trophies()->FindTrophy(2);
    ASSERT_NE(trophy, nullptr);
    m_service.QueueReply("/trophies/add-achieved/", {gjReplyBody({{"success", "false"}, {"message", "The user already has this trophy."}})});
    ASSERT_EQ(trophy->Achieve(false, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_EQ(m_awards.m_results, std::vector<gjTrophy*>{trophy});
    EXPECT_EQ(trophy->GetAchieved(), "now");
}

// With the trophy list unknown (its fetch failed), an award by id fetches the list first and
// follows when the id is known; nothing ever goes out with trophy id 0.
TEST_F(gjServiceBehaviourTest, AwardsByIdWaitForTheTrophyList)
{
    m_service.QueueReply("/trophies/", {gjReplyBody({{"success", "false"}, {"message", "Service busy"}})});
    auto api = MakeApi();
    // Trophy 0 stands for unknown ids: it is neither sent nor marked, logged out or in.
    gjTrophy* unknown = api->Trophies()->GetTrophy(5);
    ASSERT_EQ(unknown->GetId(), 0);
    EXPECT_EQ(unknown->Achieve(false), GJ_NO_DATA);
    LogIn(api.get(), "Rock Star", "t+k");
    ASSERT_EQ(api->Trophies()->ReadCache(0, nullptr), GJ_NO_DATA);
    m_service.ClearRequests();
    EXPECT_EQ(unknown->Achieve(false), GJ_NO_DATA);
    EXPECT_FALSE(unknown->IsAchieved());
    // An award sent all the same would still be on its way.
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(m_service.Requests().empty());

    m_service.QueueReply("/trophies/", {gjTrophiesBody({1, 2, 3})});
    ASSERT_EQ(api->Trophies()->AchieveTrophy(2, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(api->Trophies()->AchieveTrophy(99, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
    ASSERT_TRUE(Pump(api.get(), [&] { return m_awards.m_results.size() == 1u; }));
    ASSERT_TRUE(Drain(api.get()));

    const auto awards = m_service.Requests("/trophies/add-achieved/");
    ASSERT_EQ(awards.size(), 1u);
    EXPECT_NE(awards[0].m_query.find("&trophy_id=2"), std::string::npos);
    EXPECT_EQ(m_awards.m_results[0]->GetId(), 2);
    EXPECT_TRUE(HasLogged("API Error: trophy <99> is not known, award not sent"));
    EXPECT_FALSE(AnyQueryHas(m_service.Requests(), "trophy_id=0"));
    // Known now: an unknown id fails at once.
    EXPECT_EQ(api->Trophies()->AchieveTrophy(98), GJ_NO_DATA);
}

TEST_F(gjServiceBehaviourTest, ScoresByTableIdWaitForTheTables)
{
    m_service.QueueReply("/scores/tables/", {gjReplyBody({{"success", "false"}, {"message", "Service busy"}})});
    auto api = MakeApi(GJ_TEST_GAME);
    ASSERT_TRUE(Drain(api.get()));
    ASSERT_EQ(api->Scores()->ReadCache(nullptr), GJ_NO_DATA);

    m_service.ClearRequests();

    ASSERT_EQ(api->Scores()->SubmitScore(0, "9 Points", 9, "", "Bob", &m_submitted, &gjSubmitRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(api->Scores()->SubmitScore(4711, "9 Points", 9, "", "Bob", &m_submitted, &gjSubmitRecorder::Receive, nullptr), GJ_OK);
    ASSERT_TRUE(Pump(api.get(), [&] { return m_submitted.m_results.size() == 1u; }));
    ASSERT_TRUE(Drain(api.get()));

    const auto adds = m_service.Requests("/scores/add/");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_NE(adds[0].m_query.find("&table_id=19508&"), std::string::npos);   // the primary table ("true")
    EXPECT_TRUE(HasLogged("API Error: score table <4711> is not known, score not sent"));
    EXPECT_FALSE(AnyQueryHas(m_service.Requests(), "table_id=0"));
}

TEST_F(gjServiceBehaviourTest, RequestsOnTheUnknownTableAreNotSent)
{
    m_service.SetReply("/scores/tables/", gjReplyBody({{"success", "false"}}));
    auto api = MakeApi(GJ_TEST_GAME);
    ASSERT_TRUE(Drain(api.get()));
    gjScoreTable* table = api->Scores()->GetScoreTable(19508);
    ASSERT_EQ(table->GetId(), 0);
    m_service.ClearRequests();
    gjScoreList scores;
    EXPECT_EQ(table->FetchScores(false, 10, &scores), GJ_NO_DATA);
    EXPECT_EQ(table->SubmitScore("9 Points", 9, "", "Bob", true), GJ_NO_DATA);
    EXPECT_TRUE(m_service.Requests().empty());
}

// The service closes a session it has not heard of for a while; a failed open is retried.
TEST_F(gjServiceBehaviourTest, ALostSessionIsOpenedAgainAndAFailedOpenIsRetried)
{
    auto api = MakeApi();
    m_service.QueueReply("/sessions/open/", {gjReplyBody({{"success", "false"}, {"message", "Service busy"}})});
    LogIn(api.get(), "Rock Star", "t+k");
    EXPECT_FALSE(api->IsSessionOpen());
    EXPECT_TRUE(HasLogged("API Error: session request failed </sessions/open/>"));

    // The ping time comes: the open is tried again instead of pinging a session that is not there.
    m_service.ClearRequests();
    m_now += GJ_PING_INTERVAL;
    ASSERT_TRUE(PumpUntilRequests(api.get(), 1u));
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_EQ(m_service.Requests("/sessions/open/").size(), 1u);
    EXPECT_TRUE(m_service.Requests("/sessions/ping/").empty());
    EXPECT_TRUE(api->IsSessionOpen());

    // The service lost the session: the ping's answer says so, and a new one is opened at once.
    m_service.ClearRequests();
    m_service.QueueReply("/sessions/ping/", {gjReplyBody({{"success", "false"}, {"message", "Could not find an open session. Please open a new one."}})});
    m_now += GJ_PING_INTERVAL;
    ASSERT_TRUE(PumpUntilRequests(api.get(), 2u));
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_EQ(m_service.Requests("/sessions/ping/").size(), 1u);
    EXPECT_EQ(m_service.Requests("/sessions/open/").size(), 1u);
    EXPECT_TRUE(api->IsSessionOpen());

    // Pings go on as before.
    m_service.ClearRequests();
    m_now += GJ_PING_INTERVAL;
    ASSERT_TRUE(PumpUntilRequests(api.get(), 1u));
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_EQ(m_service.Requests("/sessions/ping/").size(), 1u);
}

TEST_F(gjServiceBehaviourTest, QuotedTextsLoseTheirEscapesAlsoThroughTheCacheFile)
{
    m_service.SetReply("/trophies/", OK_BODY + "id:\"4\"\ntitle:\"Say \\\"Cheese\\\"\"\ndescription:\"C:\\\\dance\\\\floor \\n\"\nachieved:\"false\"\n");
    {
        auto api = MakeApi();
        LogIn(api.get(), "Rock Star", "t+k");
        gjTrophy* trophy = api->Trophies()->FindTrophy(4);
        ASSERT_NE(trophy, nullptr);
        EXPECT_EQ(trophy->GetTitle(), "Say \"Cheese\"");
        EXPECT_EQ(trophy->GetDescription(), "C:\\dance\\floor \\n");
    }
    auto restarted = MakeApi();
    gjTrophy* cached = restarted->Trophies()->FindTrophy(4);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetTitle(), "Say \"Cheese\"");
    EXPECT_EQ(cached->GetDescription(), "C:\\dance\\floor \\n");
}

// The service lists the player under the display name; the player's own entry is one entry.
TEST_F(gjServiceBehaviourTest, OwnScoresAreMatchedByUserIdNotByTheShownName)
{
    auto api = MakeApi(GJ_TEST_GAME);
    LogIn(api.get(), "Rock Star", "t+k");
    gjScoreTable* table = api->Scores()->FindScoreTable(19508);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->SubmitScore("40 Points", 40, "", "", false, &m_submitted, &gjSubmitRecorder::Receive, nullptr), GJ_OK);
    ASSERT_TRUE(Pump(api.get(), [&] { return m_submitted.m_results.size() == 1u; }));
    EXPECT_EQ(m_submitted.m_results[0]->GetUserId(), 7);

    m_service.QueueReply("/scores/", {UserScoresBody({90, 40, 10})});
    gjScoreList listed;
    ASSERT_EQ(table->FetchScores(false, 10, &listed), GJ_OK);
    ASSERT_EQ(table->GetScores().size(), 3u);
    EXPECT_EQ(listed[1], m_submitted.m_results[0]);
    // A 40 of another user is another entry.
    m_service.QueueReply("/scores/", {UserScoresBody({40}, "Someone", 8)});
    listed.clear();
    ASSERT_EQ(table->FetchScores(false, 10, &listed), GJ_OK);
    EXPECT_EQ(table->GetScores().size(), 4u);
}

TEST_F(gjServiceBehaviourTest, EveryRequestAsksForKeyValueReplies)
{
    auto api = MakeApi(GJ_TEST_GAME);
    LogIn(api.get(), "Rock Star", "t+k");
    ASSERT_TRUE(api->IsConnected());   // the stand-in answers JSON to a request without a format
    ASSERT_GE(m_service.Requests().size(), 5u);
    for (const auto& request : m_service.Requests())
    {
        EXPECT_EQ(request.m_format, "keypair") << request.m_path;
        EXPECT_TRUE(request.m_signatureValid) << request.m_path;
    }
}

TEST_F(gjServiceBehaviourTest, AnUnreachableServiceOrARefusedSignatureIsNoWrongLogin)
{
    auto closed = MakeApi(0, ClosedRoot());
    EXPECT_EQ(closed->SendLogin(false, "Rock Star", "t+k", true, nullptr), GJ_NO_NETWORK);
    EXPECT_TRUE(closed->UserName().empty());

    ClearClientErrorList();
    auto wrongKey = MakeApi(0, std::string(), "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(wrongKey->SendLogin(false, "Rock Star", "t+k", true, nullptr), GJ_NO_NETWORK);
    EXPECT_TRUE(HasLogged("API Error: the service refused the request signature; the build's private key does not match the game"));

    // Wrong credentials stay what they are.
    m_service.QueueReply("/users/auth/", {gjReplyBody({{"success", "false"}, {"message", "No such user with the credentials passed in could be found."}})});
    auto api = MakeApi();
    EXPECT_EQ(api->SendLogin(false, "Rock Star", "wrong", true, nullptr), GJ_API_FAILED);
}

TEST_F(gjServiceBehaviourTest, ErrorLinesNameThePathAndTheHttpStatus)
{
    auto api = MakeApi();
    m_service.QueueReply("/users/", {"<html>Internal Server Error</html>", 0, gjStandInService::Action::Reply, 500});
    m_service.QueueReply("/users/", {"<html>maintenance</html>"});
    EXPECT_EQ(api->Users()->FetchUser("Rock Star", nullptr, api.get(), &gjAPI::IgnoreOutput, nullptr), GJ_OK);
    ASSERT_TRUE(Drain(api.get()));
    gjUser* user = nullptr;
    EXPECT_EQ(api->Users()->FetchUser("Rock Star", &user), GJ_API_FAILED);

    EXPECT_TRUE(HasLogged("Network Error: request </users/> answered with HTTP status 500"));
    EXPECT_TRUE(HasLogged("API Error: no usable reply to </users/> (HTTP status 500)"));
    EXPECT_TRUE(HasLogged("API Error: no usable reply to </users/> (HTTP status 200)"));
    for (const std::string& line : LoggedMessages())
    {
        EXPECT_FALSE(line.find("HTTP status") != std::string::npos && line.find("game_id") != std::string::npos) << line;
    }
}

TEST_F(gjServiceBehaviourTest, ARootWithATrailingSlashIsSignedAsSent)
{
    auto api = MakeApi(0, m_service.Root() + "/");
    EXPECT_EQ(api->SendLogin(false, "Rock Star", "t+k", true, nullptr), GJ_OK);
    ASSERT_EQ(m_service.Requests("/users/auth/").size(), 1u);
    EXPECT_TRUE(m_service.Requests("/users/auth/")[0].m_signatureValid);
}

// A cache file without trophies leaves nothing cached: a logged-out look-up sends nothing.
TEST_F(gjServiceBehaviourTest, ACacheFileWithoutTrophiesCachesNothing)
{
    const std::string files[] = {gjReplyBody({{"success", "false"}, {"message", "Service busy"}}), OK_BODY, "garbage without a colon\n"};
    for (const std::string& reply : files)
    {
        SCOPED_TRACE(reply);
        coreWriteText(m_folder / GJ_CACHE_FILE, std::string(GJ_CACHE_HEADER) + "\n" + reply);
        auto api = MakeApi();
        EXPECT_EQ(api->Trophies()->GetCacheState(), GJ_TROPHY_CACHE_FETCH);
        m_service.ClearRequests();
        EXPECT_EQ(api->Trophies()->GetTrophy(3)->GetId(), 0);
        EXPECT_EQ(api->Trophies()->FetchTrophies(0, nullptr, &m_lists, &gjRecorder<gjTrophyList>::Receive, nullptr), GJ_NO_USER);
        // A fetch sent all the same would still be on its way.
        ASSERT_TRUE(Drain(api.get()));
        EXPECT_TRUE(m_service.Requests().empty());
    }
}

// The cache file is replaced by a rename, never rewritten in place: a reader holding the old file
// (here a second link to it) keeps the old text whole.
TEST_F(gjServiceBehaviourTest, TheCacheFileIsReplacedNotRewritten)
{
    coreWriteText(m_folder / GJ_CACHE_FILE, std::string(GJ_CACHE_HEADER) + "\n" + gjTrophiesBody({8}));
    std::filesystem::create_hard_link(m_folder / GJ_CACHE_FILE, m_folder / "data/held.dat");
    auto api = MakeApi();
    LogIn(api.get(), "Rock Star", "t+k");
    EXPECT_EQ(coreReadText(m_folder / "data/held.dat"), std::string(GJ_CACHE_HEADER) + "\n" + gjTrophiesBody({8}));
    EXPECT_EQ(coreReadText(m_folder / GJ_CACHE_FILE), std::string(GJ_CACHE_HEADER) + "\n" + gjTrophiesBody({1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(m_folder / (std::string(GJ_CACHE_FILE) + ".tmp")));
}

// The game's paths never wait on a service that hangs: they answer from the cache or "not yet"
// and leave a non-blocking fetch on its way.
TEST_F(gjServiceBehaviourTest, FrameLookUpsReturnAtOnceWhileTheServiceHangs)
{
    auto api = MakeApi();
    LogIn(api.get(), "Rock Star", "t+k");
    m_service.SetReply("/scores/tables/", HANG);
    m_service.SetReply("/trophies/", HANG);
    api->Trophies()->ResetCache(true);
    m_service.ClearRequests();

    EXPECT_EQ(api->Trophies()->FindTrophy(1), nullptr);
    EXPECT_EQ(api->Scores()->FindScoreTable(19508), nullptr);
    EXPECT_EQ(api->Scores()->FindScoreTable(0), nullptr);
    EXPECT_EQ(api->Trophies()->AchieveTrophy(1, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
    EXPECT_EQ(api->Scores()->SubmitScore(19508, "5 Points", 5, "", "", &m_submitted, &gjSubmitRecorder::Receive, nullptr), GJ_OK);
    for (int frame = 0; frame < 20; ++frame) api->Update();

    // Every request on its way has reached the service, which keeps them all hanging: as many
    // have arrived as are pending (two, when the look-ups share their fetches).
    ASSERT_TRUE(Pump(api.get(), [&]
                     { return m_service.Requests().size() >= std::max<std::size_t>(2u, static_cast<std::size_t>(api->Network()->PendingCount())); }));
    EXPECT_EQ(m_service.Requests("/trophies/").size(), 1u);   // the look-ups share one fetch
    EXPECT_EQ(m_service.Requests("/scores/tables/").size(), 1u);
    EXPECT_GE(api->Network()->PendingCount(), 2);
    EXPECT_TRUE(m_awards.m_results.empty());
    EXPECT_TRUE(m_submitted.m_results.empty());
}
