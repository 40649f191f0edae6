// Tests of the user cache against the stand-in service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/online/gjOnlineTestSupport.h"

namespace
{
using gjUserRecorder = gjRecorder<gjUser*>;
}

// Each test starts with an API object whose start-up traffic is finished and forgotten, so the
// recorded requests are those the test itself causes. Users come back in two ways: FetchUser with
// an output pointer has the result when it returns, while the form with a recorder may deliver it
// later, during Pump or Drain. The tests tell a cached answer from a fetched one by looking at the
// recorded requests.
class gjUserTest : public gjOnlineTest
{
protected:
    gjUserTest()
    : m_api(MakeApi(GJ_TEST_GAME))
    , m_users(m_api->Users())
    {
        // Drain must come first: a start-up request still on its way would be recorded after the
        // clear and upset the exact counts.
        Drain(m_api.get());
        m_service.ClearRequests();
    }

    // Must stay above m_users, which the constructor fills from it; members are built in the order
    // of declaration.
    std::unique_ptr<gjAPI> m_api;
    gjAPI::gjInterUser* m_users;
    gjUserRecorder m_output;
};

TEST_F(gjUserTest, TheFixedUsersAreServedWithoutARequest)
{
    gjUser* user = nullptr;
    EXPECT_EQ(m_users->FetchUser(-1, nullptr, &m_output, &gjUserRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(m_output.m_results.size(), 1u);   // at once, from the cache
    EXPECT_EQ(m_output.m_results[0]->GetName(), "Guest");
    // For FetchUser, id 0 means the logged-in user, and an empty name is refused as well.
    EXPECT_EQ(m_users->FetchUser(0, &user), GJ_BAD_ARGUMENT);   // nobody is logged in
    EXPECT_EQ(m_users->FetchUser("", &user), GJ_BAD_ARGUMENT);

    // FindCached takes 0 as a plain id and finds the fixed NOT FOUND record.
    ASSERT_EQ(m_users->FindCached(0, &user), GJ_OK);
    EXPECT_EQ(user->GetName(), "NOT FOUND");
    EXPECT_EQ(user->GetType(), "Guest");
    EXPECT_EQ(user->GetAvatarUrl(), m_service.Root() + "/img/no-avatar-1.png");
    // A fetch sent all the same would still be on its way.
    ASSERT_TRUE(Drain(m_api.get()));
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(gjUserTest, FetchesByEscapedNameAndById)
{
    m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "12"}, {"type", "User"}, {"username", "Rock Star"}, {"avatar_url", "https://x/a.png"},
                                               {"signed_up", "1 year ago"}, {"last_logged_in", "now"}, {"status", "Active"}, {"developer_name", "Dev"},
                                               {"developer_website", "https://dev"}, {"developer_description", "Makes games"}}));
    ASSERT_EQ(m_users->FetchUser("Rock Star", nullptr, &m_output, &gjUserRecorder::Receive, nullptr), GJ_OK);
    EXPECT_TRUE(m_output.m_results.empty());
    ASSERT_TRUE(Pump(m_api.get(), [&] { return !m_output.m_results.empty(); }));
    const gjUser* user = m_output.m_results[0];
    EXPECT_EQ(user->GetId(), 12);
    EXPECT_EQ(user->GetStatus(), "Active");
    EXPECT_EQ(user->GetDeveloperDescription(), "Makes games");
    EXPECT_EQ(user->GetSignedUp(), "1 year ago");

    gjUser* byId = nullptr;
    // The standing reply names id 12 again, so this checks the result code and the address, not
    // which user comes back.
    EXPECT_EQ(m_users->FetchUser(44, &byId), GJ_OK);
    // The expected list is in text order: '_' sorts before 'n', so the user_id request stands
    // first although it was sent second.
    EXPECT_EQ(m_service.RequestSet(), (std::vector<std::string>{"/users/?game_id=18996&user_id=44", "/users/?game_id=18996&username=Rock%20Star"}));
}

TEST_F(gjUserTest, TheFirstRecordOfAnIdStays)
{
    m_service.QueueReply("/users/", {gjReplyBody({{"success", "true"}, {"id", "12"}, {"username", "First"}})});
    m_service.QueueReply("/users/", {gjReplyBody({{"success", "true"}, {"id", "12"}, {"username", "Second"}})});
    gjUser* user = nullptr;
    ASSERT_EQ(m_users->FetchUser("First", &user), GJ_OK);
    ASSERT_EQ(m_users->FetchUser("Second", &user), GJ_OK);
    // The second reply repeats id 12, so the fetch succeeds but hands out the stored record, and
    // the name "Second" is not kept.
    EXPECT_EQ(user->GetName(), "First");
    EXPECT_EQ(m_users->FindCached("Second", nullptr), GJ_NO_DATA);
    EXPECT_EQ(m_users->FindCached("first", nullptr), GJ_NO_DATA);   // names compare exactly
    EXPECT_EQ(m_users->FindCached("First", nullptr), GJ_OK);
}

TEST_F(gjUserTest, UnknownUsersFallBackToTheNotFoundUser)
{
    m_service.SetReply("/users/", gjReplyBody({{"success", "false"}, {"message", "No such user"}}));
    const gjUser* user = m_users->GetUser("Nobody");
    EXPECT_EQ(user->GetId(), 0);
    EXPECT_EQ(user->GetName(), "NOT FOUND");
    EXPECT_EQ(user->GetAvatarUrl(), m_service.Root() + "/img/no-avatar-1.png");
    EXPECT_EQ(m_users->GetUser(99)->GetName(), "NOT FOUND");
    EXPECT_EQ(m_users->GetLoggedInUser()->GetName(), "NOT FOUND");
    EXPECT_TRUE(HasLogged("API Error: could not parse user"));
    ASSERT_TRUE(Drain(m_api.get()));
    // "Nobody" and 99 cost one request each; GetLoggedInUser without a login sends none.
    EXPECT_EQ(m_service.Requests().size(), 2u);
}

TEST_F(gjUserTest, TheLoggedInUserIsFetchedByName)
{
    LogIn(m_api.get(), "Rock Star", "token-1");
    gjUser* user = nullptr;
    ASSERT_EQ(m_users->FetchUser(0, &user), GJ_OK);
    EXPECT_EQ(user->GetName(), "Rock Star");
    EXPECT_EQ(user->GetId(), 7);
    // Compares pointers: both calls must hand out the same cached record.
    EXPECT_EQ(m_users->GetLoggedInUser(), user);
}
