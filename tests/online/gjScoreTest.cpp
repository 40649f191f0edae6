// Tests of score tables, their scores and submissions against the stand-in service.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/online/gjOnlineTestSupport.h"

namespace
{
using gjScoreListRecorder = gjRecorder<gjScoreList>;
using gjSubmitRecorder = gjRecorder<gjScore*>;
using gjTableRecorder = gjRecorder<gjScoreTableMap>;

// One line of a score table as a test describes it; ScoresBody() turns it into the service's
// fields.
struct sEntry
{
    std::string m_name;
    int m_userId;   // -1 for a guest
    // Also gives the score text: 500 is sent as "500 Points".
    int m_sort;
};

// Builds a scores reply. The objects have no separator: a repeated key starts the next one, so
// every entry must list the same keys, and the first entry shares its object with the success
// line. {"Bob", -1, 300} becomes score "300 Points", sort "300", empty user and user_id, and guest
// "Bob".
std::string ScoresBody(const std::vector<sEntry>& entries)
{
    std::string body = "success:\"true\"\n";
    for (const sEntry& entry : entries)
    {
        const bool guest = entry.m_userId == -1;
        body += gjReplyBody({{"score", std::to_string(entry.m_sort) + " Points"}, {"sort", std::to_string(entry.m_sort)}, {"extra_data", ""},
                             {"user", guest ? "" : entry.m_name}, {"user_id", guest ? "" : std::to_string(entry.m_userId)}, {"guest", guest ? entry.m_name : ""},
                             {"stored", "2 days ago"}});
    }
    return body;
}

// Keeps the order of the list, so a test can compare the ranking as well as the content.
std::vector<int> Sorts(const gjScoreList& scores)
{
    std::vector<int> sorts;
    for (const gjScore* score : scores) sorts.push_back(score->GetSort());
    return sorts;
}

// The same for the table's own storage, which holds its entries through unique_ptr.
std::vector<int> Sorts(const std::vector<std::unique_ptr<gjScore>>& scores)
{
    std::vector<int> sorts;
    for (const auto& score : scores) sorts.push_back(score->GetSort());
    return sorts;
}

// The second "id" starts the second table. 19508 is the primary one, which is what a look-up of id
// 0 returns.
const std::string TABLES = gjReplyBody({{"success", "true"}, {"id", "19508"}, {"name", "Points"}, {"description", "Most points"}, {"primary", "1"},
                                        {"id", "19695"}, {"name", "Time"}, {"description", "Longest time"}, {"primary", "0"}});
// The user part of a request after LogIn() with "Rock Star" and "t+k", with the space and the plus
// sign escaped.
const std::string USER_QUERY = "&username=Rock%20Star&user_token=t%2Bk";
}

// Gives each test a client whose tables are already loaded, so that the table and its submissions
// can be used straight away.
class gjScoreTest : public gjOnlineTest
{
protected:
    // The replies must be set before the client is made, because making it starts the fetch of the
    // tables. Drain() completes that fetch, and the look-up then finds the table in the cache.
    gjScoreTest()
    {
        m_service.SetReply("/scores/tables/", TABLES);
        m_service.SetReply("/scores/add/", gjReplyBody({{"success", "true"}}));
        m_api = MakeApi(GJ_TEST_GAME);
        Drain(m_api.get());
        m_points = m_api->Scores()->GetScoreTable(19508);
    }

    // Loads the table's scores with a blocking fetch of this reply.
    void LoadScores(const std::vector<sEntry>& entries, gjScoreList* list = nullptr)
    {
        // A queued reply answers one request, so it has to be queued right before the fetch that
        // is meant to get it.
        m_service.QueueReply("/scores/", {ScoresBody(entries)});
        gjScoreList local;
        // The blocking form hands its scores over through a list, hence the local one when the
        // caller wants none. ASSERT_EQ needs a function returning void and leaves just this
        // helper, not the test that called it.
        ASSERT_EQ(m_points->FetchScores(false, 40, list ? list : &local), GJ_OK);
    }
    // Returns the immediate result, where GJ_OK for a non-blocking call means sent, not stored; an
    // accepted entry arrives in m_submitted later. An empty guest name submits for the logged-in
    // user. The extra data holds spaces to exercise the escaping.
    int Submit(const std::string& score, int sort, const std::string& guest = std::string(), bool blocking = false)
    {
        return m_points->SubmitScore(score, sort, "10 1.5 - 3", guest, blocking, &m_submitted, &gjSubmitRecorder::Receive, nullptr);
    }

    std::unique_ptr<gjAPI> m_api;
    // Belongs to the client. It must be looked up again after m_api is replaced or the table cache
    // is cleared.
    gjScoreTable* m_points = nullptr;
    gjSubmitRecorder m_submitted;
};

TEST_F(gjScoreTest, TablesComeFromThePrefetch)
{
    EXPECT_EQ(m_points->GetName(), "Points");
    EXPECT_EQ(m_points->GetDescription(), "Most points");
    EXPECT_TRUE(m_points->IsPrimary());
    EXPECT_EQ(m_api->Scores()->GetScoreTable(0), m_points);
    EXPECT_EQ(m_api->Scores()->GetScoreTable(19695)->GetName(), "Time");
    EXPECT_EQ(m_api->Scores()->GetScoreTable(5)->GetName(), "NOT FOUND");

    gjTableRecorder tables;
    EXPECT_EQ(m_api->Scores()->FetchScoreTables(nullptr, &tables, &gjTableRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(tables.m_results.size(), 1u);   // served at once
    EXPECT_EQ(tables.m_results[0].size(), 2u);
    // The prefetch only: a fetch sent all the same would still be on its way.
    ASSERT_TRUE(Drain(m_api.get()));
    EXPECT_EQ(m_service.Requests("/scores/tables/").size(), 1u);

    // A later reply with other texts changes no cached table.
    EXPECT_EQ(m_api->Scores()->ProcessScoreTables(gjReplyBody({{"success", "true"}, {"id", "19508"}, {"name", "Renamed"}, {"primary", "1"}}), nullptr, nullptr), GJ_OK);
    EXPECT_EQ(m_points->GetName(), "Points");
    EXPECT_EQ(gjScoreTable::GetPrimary(), m_points);
}

TEST_F(gjScoreTest, LookupWithoutTablesFetchesThemBlocking)
{
    // This client has no tables yet, as the failing ReadCache() shows. The look-up of one id
    // therefore fetches the list itself and waits for it, and both tables are cached afterwards.
    auto api = MakeApi();
    m_service.ClearRequests();
    EXPECT_EQ(api->Scores()->ReadCache(nullptr), GJ_NO_DATA);
    EXPECT_EQ(api->Scores()->GetScoreTable(19695)->GetName(), "Time");
    EXPECT_EQ(m_service.RequestSet(), std::vector<std::string>{"/scores/tables/?game_id=0"});
    gjScoreTableMap tables;
    EXPECT_EQ(api->Scores()->ReadCache(&tables), GJ_OK);
    EXPECT_EQ(tables.size(), 2u);
}

TEST_F(gjScoreTest, TheFirstTwoDifferingSortsFixTheDirection)
{
    // Neighbouring sorts of one reply decide: 500 before 300 means descending, 100 before 300
    // ascending. Once fixed, the direction stays, so the second reply of 50 and 70 is sorted in as
    // 70, 50. In the last row the first reply has one entry and the second two equal ones. The
    // direction stays unknown although the table then holds both 100 and 300, so entries of
    // different replies are not compared.
    const struct
    {
        const char* name;
        std::vector<sEntry> first;
        std::vector<sEntry> second;
        int direction;
        std::vector<int> table;
    } cases[] = {
        {"descending", {{"a", 1, 500}, {"b", 2, 300}, {"c", 3, 100}}, {{"d", 4, 50}, {"e", 5, 70}}, GJ_SORT_DESCENDING, {500, 300, 100, 70, 50}},
        {"ascending", {{"a", 1, 100}, {"b", 2, 300}}, {{"d", 4, 900}, {"e", 5, 50}}, GJ_SORT_ASCENDING, {50, 100, 300, 900}},
        {"single item", {{"a", 1, 100}}, {{"b", 2, 300}, {"c", 3, 300}}, GJ_SORT_UNKNOWN, {100, 300, 300}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The direction sticks to a table, so each row needs a new client, and with it a new
        // m_points once the tables have arrived.
        m_api = MakeApi(GJ_TEST_GAME);
        Drain(m_api.get());
        m_points = m_api->Scores()->GetScoreTable(19508);

        gjScoreList list;
        LoadScores(row.first, &list);
        EXPECT_EQ(list.size(), row.first.size());
        LoadScores(row.second);
        EXPECT_EQ(m_points->GetSortDirection(), row.direction);
        EXPECT_EQ(Sorts(m_points->GetScores()), row.table);
    }
}

TEST_F(gjScoreTest, TheSameEntriesAreHeldOnce)
{
    // A user, a guest, and an entry with neither name, which the table does not take.
    const std::vector<sEntry> entries = {{"a", 1, 500}, {"Bob", -1, 300}, {"", -1, 200}};
    gjScoreList first, second;
    LoadScores(entries, &first);
    LoadScores(entries, &second);
    EXPECT_EQ(m_service.Requests("/scores/").at(0).m_query, "game_id=18996&table_id=19508&limit=40");
    EXPECT_EQ(m_points->GetScores().size(), 2u);   // the entry without a name is dropped
    // The lists hold pointers, so equality means that the second reply led to the very same
    // entries and not to equal copies.
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1]->GetName(), "Bob");
    EXPECT_TRUE(first[1]->IsGuest());
    EXPECT_EQ(first[0]->GetUserId(), 1);
    EXPECT_EQ(first[0]->GetStored(), "2 days ago");
    EXPECT_EQ(first[0]->GetTable(), m_points);
}

// Walks through what the cache needs before it can answer for the player's own scores, taking the
// obstacles away one by one.
TEST_F(gjScoreTest, OwnScoresNeedAUserAKnownDirectionAndTheUserRecord)
{
    gjScoreList own;
    EXPECT_EQ(m_points->FetchScores(true, 1, &own), GJ_NO_USER);
    // The cache look-up serves own scores alone; asking it for everybody's is a wrong argument,
    // not a missing state.
    EXPECT_EQ(m_points->FindOwnScores(false, 1, &own), GJ_BAD_ARGUMENT);
    EXPECT_EQ(m_points->FindOwnScores(true, 1, &own), GJ_WRONG_STATE);

    LogIn(m_api.get(), "Rock Star", "t+k");
    // One entry gives no direction, so the cache still cannot tell which of the player's scores
    // are best.
    LoadScores({{"a", 1, 500}});
    EXPECT_EQ(m_points->FindOwnScores(true, 1, &own), GJ_WRONG_STATE);

    // While the direction is unknown an own-only fetch asks the service.
    m_service.ClearRequests();
    // 400 before 200 fixes the direction as descending. The reply holds two entries although one
    // was asked for, and both are cached, which lets the next call ask for two. The id 7 is that
    // of the logged-in user.
    m_service.QueueReply("/scores/", {ScoresBody({{"Rock Star", 7, 400}, {"Rock Star", 7, 200}})});
    ASSERT_EQ(m_points->FetchScores(true, 1, &own), GJ_OK);
    EXPECT_EQ(m_service.RequestSet(), std::vector<std::string>{"/scores/?game_id=18996&table_id=19508&limit=1" + USER_QUERY});

    // Now it is served from the cache, at once and without a request.
    gjScoreListRecorder output;
    ASSERT_EQ(m_points->FetchScores(true, 2, nullptr, &output, &gjScoreListRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(output.m_results.size(), 1u);
    // The 500 of user 1 is in the table too and must not show up among the player's own scores.
    EXPECT_EQ(Sorts(output.m_results[0]), (std::vector<int>{400, 200}));
    ASSERT_TRUE(Drain(m_api.get()));
    EXPECT_EQ(m_service.Requests().size(), 1u);
    EXPECT_EQ(m_points->FetchScores(false, 0, &own), GJ_BAD_ARGUMENT);
}

TEST_F(gjScoreTest, AUserSubmissionMustBeatTheUsersBest)
{
    LogIn(m_api.get(), "Rock Star", "t+k");
    // The entry of user 2 is there to fix the direction: 100 before 50 is descending, so 101 beats
    // the best of 100; 50 before 100 is ascending, so 99 does. Matching the best is not enough.
    // With no own score, 10 goes through although others have more.
    const struct { const char* name; std::vector<sEntry> scores; int sort; int result; } cases[] = {
        {"descending, equal to the best", {{"Rock Star", 7, 100}, {"b", 2, 50}}, 100, GJ_DECLINED},
        {"descending, worse", {{"Rock Star", 7, 100}, {"b", 2, 50}}, 99, GJ_DECLINED},
        {"descending, better", {{"Rock Star", 7, 100}, {"b", 2, 50}}, 101, GJ_OK},
        {"ascending, equal to the best", {{"b", 2, 50}, {"Rock Star", 7, 100}}, 100, GJ_DECLINED},
        {"ascending, worse", {{"b", 2, 50}, {"Rock Star", 7, 100}}, 101, GJ_DECLINED},
        {"ascending, better", {{"b", 2, 50}, {"Rock Star", 7, 100}}, 99, GJ_OK},
        {"no own score yet", {{"a", 1, 100}, {"b", 2, 50}}, 10, GJ_OK},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_service.ClearRequests();
        m_service.SetReply("/scores/tables/", gjReplyBody({{"success", "true"}, {"id", "19508"}, {"name", "Points"}}));
        // Drops the scores and the direction of the row before while the login is kept. The table
        // is then fetched and looked up anew, since the old pointer belongs to the cleared cache.
        m_api->Scores()->ClearCache();
        gjScoreTableMap tables;
        ASSERT_EQ(m_api->Scores()->FetchScoreTables(&tables), GJ_OK);
        m_points = tables.at(19508);
        LoadScores(row.scores);
        m_service.ClearRequests();

        EXPECT_EQ(Submit(std::to_string(row.sort) + " Points", row.sort), row.result);
        ASSERT_TRUE(Drain(m_api.get()));
        // A declined submission must not reach the service at all, which is checked after Drain()
        // has let anything sent arrive.
        EXPECT_EQ(m_service.Requests("/scores/add/").size(), row.result == GJ_OK ? 1u : 0u);
    }
}

// A guest name takes the place of the user name and token in the query, even while a user is
// logged in. Its ampersand must be escaped, or "Bob & Co" would end at it and start another
// parameter.
TEST_F(gjScoreTest, SubmissionsCarryTheEscapedTexts)
{
    LogIn(m_api.get(), "Rock Star", "t+k");
    m_service.ClearRequests();
    ASSERT_EQ(Submit("1234 Points", 1234), GJ_OK);
    ASSERT_EQ(Submit("99 Points", 99, "Bob & Co"), GJ_OK);
    ASSERT_TRUE(Pump(m_api.get(), [&] { return m_submitted.m_results.size() == 2u; }));
    EXPECT_EQ(m_service.RequestSet(), (std::vector<std::string>{
                                          "/scores/add/?game_id=18996&table_id=19508&score=1234%20Points&sort=1234&extra_data=10%201.5%20-%203" + USER_QUERY,
                                          "/scores/add/?game_id=18996&table_id=19508&score=99%20Points&sort=99&extra_data=10%201.5%20-%203&guest=Bob%20%26%20Co",
                                      }));
}

TEST_F(gjScoreTest, AStoredSubmissionJoinsTheTable)
{
    LogIn(m_api.get(), "Rock Star", "t+k");
    LoadScores({{"a", 1, 500}, {"b", 2, 100}});
    ASSERT_EQ(Submit("300 Points", 300), GJ_OK);
    // Until the answer comes, the entry is held as pending and is not yet part of the table.
    EXPECT_EQ(m_points->GetPendingSubmissions().size(), 1u);
    ASSERT_TRUE(Pump(m_api.get(), [&] { return !m_submitted.m_results.empty(); }));

    const gjScore* entry = m_submitted.m_results[0];
    EXPECT_EQ(entry->GetName(), "Rock Star");
    EXPECT_EQ(entry->GetUserId(), 7);
    // The add reply carries no entry, just success, so the client fills in this text itself, as it
    // does the user's name and id.
    EXPECT_EQ(entry->GetStored(), "now");
    EXPECT_EQ(entry->GetScore(), "300 Points");
    EXPECT_EQ(entry->GetExtraData(), "10 1.5 - 3");
    EXPECT_TRUE(m_points->GetPendingSubmissions().empty());
    // The two loaded scores made the table descending, so 300 is placed between them rather than
    // at the end.
    EXPECT_EQ(Sorts(m_points->GetScores()), (std::vector<int>{500, 300, 100}));

    // The same result again is declined: the table holds it now.
    EXPECT_EQ(Submit("300 Points", 300), GJ_DECLINED);
}

// The service's answer decides: a refused or failed submission is never taken as stored.
TEST_F(gjScoreTest, RefusedOrFailedSubmissionsAreFailures)
{
    // Three ways to get no confirmation: a clear refusal, a connection closed without an answer,
    // and a reply that cannot be parsed.
    const struct { const char* name; gjStandInService::Script reply; } cases[] = {
        {"refused", {gjReplyBody({{"success", "false"}, {"message", "Guest name is invalid"}})}},
        {"dropped", {"", 0, gjStandInService::Action::Drop}},
        {"unreadable", {"<html></html>"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_service.SetReply("/scores/add/", row.reply);
        // GJ_OK says that the request went out. The failure shows afterwards: the output is not
        // called, and the entry is in neither the table nor the pending list.
        ASSERT_EQ(Submit("77 Points", 77, "Bob"), GJ_OK);
        ASSERT_TRUE(Drain(m_api.get()));
        EXPECT_TRUE(m_submitted.m_results.empty());
        EXPECT_TRUE(m_points->GetScores().empty());
        EXPECT_TRUE(m_points->GetPendingSubmissions().empty());
        EXPECT_TRUE(HasLogged("API Error: could not submit score"));

        // The same guest entry once more. It is not declined as a duplicate because the failed try
        // left no trace, and the blocking form returns the failure directly.
        EXPECT_EQ(Submit("77 Points", 77, "Bob", true), GJ_API_FAILED);
        EXPECT_TRUE(m_points->GetScores().empty());
    }

    // A send that fails at once leaves nothing pending either, so a later try is not declined.
    auto closed = MakeApi(GJ_TEST_GAME, ClosedRoot());
    gjScoreTable* table = closed->Scores()->GetScoreTable(0);
    EXPECT_EQ(table->SubmitScore("5 Points", 5, "", "Bob", true, &m_submitted, &gjSubmitRecorder::Receive, nullptr), GJ_API_FAILED);
    EXPECT_TRUE(table->GetPendingSubmissions().empty());
}

// Duplicates are looked for among the pending submissions too, not just in the table. No update
// runs between the three calls, so the first is still pending when its copy is tried; 78 differs
// in its sort and passes.
TEST_F(gjScoreTest, AnEqualSubmissionOnItsWayIsDeclined)
{
    m_service.SetReply("/scores/add/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 100});
    ASSERT_EQ(Submit("77 Points", 77, "Bob"), GJ_OK);
    EXPECT_EQ(Submit("77 Points", 77, "Bob"), GJ_DECLINED);
    EXPECT_EQ(Submit("78 Points", 78, "Bob"), GJ_OK);
    ASSERT_TRUE(Pump(m_api.get(), [&] { return m_submitted.m_results.size() == 2u; }));
    // The two replies may come back in either order.
    std::vector<int> stored = Sorts(m_submitted.m_results);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<int>{77, 78}));
    // The declined one sent all the same would still be on its way.
    ASSERT_TRUE(Drain(m_api.get()));
    EXPECT_EQ(m_service.Requests("/scores/add/").size(), 2u);
}

TEST_F(gjScoreTest, GuestSubmissionsSkipTheBestScoreRuleButNotDuplicates)
{
    LogIn(m_api.get(), "Rock Star", "t+k");
    LoadScores({{"Rock Star", 7, 500}, {"Bob", -1, 300}});
    // The user's best of 500 does not hold back a guest's 10, even under the same name: guest and
    // user entries are kept apart.
    EXPECT_EQ(Submit("10 Points", 10, "Rock Star"), GJ_OK);   // a guest entry of the same name
    // Equal to a guest entry that the table already lists, so the duplicate check stops it.
    EXPECT_EQ(Submit("300 Points", 300, "Bob"), GJ_DECLINED);
    EXPECT_EQ(Submit("10 Points", 10), GJ_DECLINED);            // the user's best is 500
    ASSERT_TRUE(Drain(m_api.get()));
    ASSERT_EQ(m_service.Requests("/scores/add/").size(), 1u);
    EXPECT_NE(m_service.Requests("/scores/add/")[0].m_query.find("&guest=Rock%20Star"), std::string::npos);
}

TEST_F(gjScoreTest, SubmissionArgumentsAndUser)
{
    // An empty score text and a sort of 0 are refused before anything else matters. With valid
    // values but no guest name, a logged-in user is required.
    EXPECT_EQ(Submit("", 10, "Bob"), GJ_BAD_ARGUMENT);
    EXPECT_EQ(Submit("0 Points", 0, "Bob"), GJ_BAD_ARGUMENT);
    EXPECT_EQ(Submit("10 Points", 10), GJ_NO_USER);

    // A user's submission needs the name and token only, not the user's record; the entry
    // learns the user's id once the record is cached.
    m_service.SetReply("/users/", gjStandInService::Script{"", 0, gjStandInService::Action::Hang});
    ASSERT_EQ(m_api->SendLogin(false, "Rock Star", "t+k", true, nullptr), GJ_OK);
    // Confirms the situation the test is about: logged in, but with no user record cached.
    ASSERT_EQ(m_api->Users()->FindCached("Rock Star", nullptr), GJ_NO_DATA);
    ASSERT_TRUE(Pump(m_api.get(), [&] { return m_service.Requests("/users/").size() == 1u; }));   // the login's own fetch, left hanging
    // Cleared after the login's own fetch has arrived; if it came in later, it would be counted as
    // one made by the submission.
    m_service.ClearRequests();
    EXPECT_EQ(Submit("10 Points", 10), GJ_OK);
    ASSERT_TRUE(Pump(m_api.get(), [&] { return m_submitted.m_results.size() == 1u; }));
    // A user fetch of the submission's own would still be on its way: everything ends first,
    // the login's hanging fetch at its transfer limit.
    ASSERT_TRUE(Drain(m_api.get()));
    EXPECT_TRUE(m_service.Requests("/users/").empty());
    ASSERT_EQ(m_service.Requests("/scores/add/").size(), 1u);
    EXPECT_EQ(m_service.Requests("/scores/add/")[0].m_query, "game_id=18996&table_id=" + std::to_string(m_points->GetId()) + "&score=10%20Points&sort=10&extra_data=10%201.5%20-%203&username=Rock%20Star&user_token=t%2Bk");
    // The record never came, so the entry has id 0 and takes its name from the login.
    EXPECT_EQ(m_points->GetScores().at(0)->GetUserId(), 0);
    EXPECT_EQ(m_points->GetScores().at(0)->GetName(), "Rock Star");
}
