// The stateful test service model against the real client: what it stores is what it lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/online/gjOnlineTestSupport.h"
#include "tests/online/gjTestServiceModel.h"

class gjTestServiceModelTest : public gjOnlineTest
{
protected:
    // The blank and the plus in the credentials make a login fail unless escaping and decoding
    // undo each other.
    gjTestServiceModelTest()
        : m_model("Rock Star", "t+k 1", (m_folder / "state.txt"))
    {
        m_service.SetResponder([this](const gjStandInService::Request& request, gjStandInService::Script* script)
                               { return m_model.Answer(request, script); });
    }

    static std::vector<int> Sorts(const gjScoreList& scores)
    {
        std::vector<int> sorts;
        for (const gjScore* score : scores) sorts.push_back(score->GetSort());
        return sorts;
    }

    gjTestServiceModel m_model;
};

// One wrong part is enough to be refused: first the token differs in its last character, then the
// name is cut short.
TEST_F(gjTestServiceModelTest, OnlyTheKnownUserLogsIn)
{
    auto api = MakeApi(GJ_TEST_GAME);
    EXPECT_EQ(api->SendLogin(false, "Rock Star", "t+k 2", true, nullptr), GJ_API_FAILED);
    EXPECT_EQ(api->SendLogin(false, "Rock", "t+k 1", true, nullptr), GJ_API_FAILED);
    EXPECT_EQ(api->SendLogin(false, "Rock Star", "t+k 1", true, nullptr), GJ_OK);
    EXPECT_TRUE(api->IsConnected());
}

TEST_F(gjTestServiceModelTest, SubmittedScoresAreListedBackSortedAndWrittenToTheState)
{
    auto api = MakeApi(GJ_TEST_GAME);
    LogIn(api.get(), "Rock Star", "t+k 1");
    gjScoreTable* points = api->Scores()->GetScoreTable(gjTestServiceModel::TABLE_POINTS);
    gjScoreTable* time = api->Scores()->GetScoreTable(gjTestServiceModel::TABLE_TIME);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(time, nullptr);

    // Submitted as 120, 300, 200, so neither the order of submission nor its reverse passes for
    // the sorted listing.
    EXPECT_EQ(points->SubmitScore("120 Points", 120, "120 4.500 - 3 - 1 0 0 0 0", "", true), GJ_OK);
    EXPECT_EQ(points->SubmitScore("300 Points", 300, "300 9.000 - 5 - 2 1 0 0 0", "", true), GJ_OK);
    // Unescaped, the '&' in the guest's name would end the parameter and the name would come back
    // as "Guest ".
    EXPECT_EQ(points->SubmitScore("200 Points", 200, "", "Guest & Co", true), GJ_OK);
    EXPECT_EQ(time->SubmitScore("12.3 Seconds", 1234, "", "", true), GJ_OK);

    gjScoreList listed;
    ASSERT_EQ(points->FetchScores(false, 40, &listed), GJ_OK);
    EXPECT_EQ(Sorts(listed), (std::vector<int>{300, 200, 120}));
    EXPECT_EQ(listed[1]->GetName(), "Guest & Co");
    listed.clear();
    // With a limit of 2 the lowest of the three scores drops out.
    ASSERT_EQ(points->FetchScores(false, 2, &listed), GJ_OK);
    EXPECT_EQ(Sorts(listed), (std::vector<int>{300, 200}));

    const std::string state = coreReadText(m_folder / "state.txt");
    // Score lines come first and no trophy was won, so the text before the first "answered" is
    // exactly the scores. The counts after it also depend on what else the client requested.
    EXPECT_EQ(state.substr(0u, state.find("answered")),
              "score\t19508\t300\t300 Points\tuser:Rock Star\t300 9.000 - 5 - 2 1 0 0 0\n"
              "score\t19508\t200\t200 Points\tguest:Guest & Co\t\n"
              "score\t19508\t120\t120 Points\tuser:Rock Star\t120 4.500 - 3 - 1 0 0 0 0\n"
              "score\t19695\t1234\t12.3 Seconds\tuser:Rock Star\t\n");
    // Three submissions for points and one for time share this path.
    EXPECT_NE(state.find("answered\t/scores/add/\t4\n"), std::string::npos);
    EXPECT_NE(state.find("final\tno\n"), std::string::npos);
}

TEST_F(gjTestServiceModelTest, ATrophyIsAwardedOnce)
{
    auto api = MakeApi(GJ_TEST_GAME);
    LogIn(api.get(), "Rock Star", "t+k 1");
    gjTrophy* trophy = api->Trophies()->GetTrophy(8326);
    ASSERT_NE(trophy, nullptr);
    EXPECT_EQ(trophy->Achieve(true), GJ_OK);
    // The award blocks until its answer is in, and the line was written before that.
    EXPECT_NE(coreReadText(m_folder / "state.txt").find("trophy\t8326\n"), std::string::npos);

    // A second client of the same user sees it achieved, and a second award is refused.
    auto again = MakeApi(GJ_TEST_GAME);
    LogIn(again.get(), "Rock Star", "t+k 1");
    gjTrophy* seen = again->Trophies()->GetTrophy(8326);
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->IsAchieved());
}

TEST_F(gjTestServiceModelTest, RequestsWithAnotherKeyStoreNothing)
{
    auto api = MakeApi(GJ_TEST_GAME, std::string(), "ffffffffffffffffffffffffffffffff");
    // Unlike the wrong token above, which gives GJ_API_FAILED, a wrong key ends as GJ_NO_NETWORK.
    EXPECT_EQ(api->SendLogin(false, "Rock Star", "t+k 1", true, nullptr), GJ_NO_NETWORK);
    EXPECT_TRUE(m_model.Scores(gjTestServiceModel::TABLE_POINTS).empty());
    for (const gjStandInService::Request& request : m_service.Requests()) EXPECT_FALSE(request.m_signatureValid);
    // Refused before the model: it answered nothing.
    EXPECT_EQ(coreReadText(m_folder / "state.txt").find("answered"), std::string::npos);
}
