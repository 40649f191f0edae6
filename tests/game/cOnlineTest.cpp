// Tests of the online holder against the stand-in service: the game's trophy order and secret
// trophies, and the login from the credentials file.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/cOnline.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
class cOnlineTest : public gjOnlineTest
{
protected:
    std::unique_ptr<cOnline> MakeOnline() { return std::make_unique<cOnline>(GJ_TEST_KEY, MakeConnection()); }
};
}

TEST_F(cOnlineTest, TrophiesComeInTheGameOrderWithItsSecrets)
{
    std::unique_ptr<cOnline> online = MakeOnline();
    // The service lists them by id; the game shows them in its own order.
    std::vector<int> byId(std::begin(TROPHY_IDS), std::end(TROPHY_IDS));
    std::sort(byId.begin(), byId.end());
    m_service.SetReply("/trophies/", gjTrophiesBody(byId));
    LogIn(online->GetAPI());

    gjTrophyList trophies;
    ASSERT_EQ(online->GetAPI()->Trophies()->FetchTrophies(0, &trophies), GJ_OK);
    ASSERT_EQ(trophies.size(), static_cast<std::size_t>(TROPHY_COUNT));
    for (int i = 0; i < TROPHY_COUNT; ++i)
    {
        EXPECT_EQ(trophies[static_cast<std::size_t>(i)]->GetId(), TROPHY_IDS[i]) << i;
        const bool secret = std::find(std::begin(SECRET_TROPHY_IDS), std::end(SECRET_TROPHY_IDS), TROPHY_IDS[i]) != std::end(SECRET_TROPHY_IDS);
        EXPECT_EQ(trophies[static_cast<std::size_t>(i)]->IsSecret(), secret) << i;
    }
    for (const gjStandInService::Request& request : m_service.Requests()) EXPECT_NE(request.m_query.find("game_id=18996"), std::string::npos) << request.m_query;
}

TEST_F(cOnlineTest, LoginReadsTheCredentialsFileWhenNothingIsTyped)
{
    std::unique_ptr<cOnline> online = MakeOnline();
    gjRecorder<int> recorder;

    online->SetCredentialsPath((m_folder / "missing.txt"));
    EXPECT_EQ(online->Login("", "", &recorder, &gjRecorder<int>::Receive, nullptr, false), GJ_FILE_MISSING);
    EXPECT_TRUE(recorder.m_results.empty());

    coreWriteText(m_folder / "credentials.txt", "Rock Star\r\ntoken-1\n");
    online->SetCredentialsPath(m_folder / "credentials.txt");
    m_service.SetReply("/users/auth/", "success:\"true\"\n");
    ASSERT_EQ(online->Login("", "", &recorder, &gjRecorder<int>::Receive, nullptr, false), GJ_OK);
    ASSERT_TRUE(Pump(online->GetAPI(), [&]
                     { return !recorder.m_results.empty(); }));
    EXPECT_EQ(recorder.m_results[0], GJ_OK);
    const std::vector<gjStandInService::Request> logins = m_service.Requests("/users/auth/");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_NE(logins[0].m_query.find("username=Rock"), std::string::npos) << logins[0].m_query;
    EXPECT_NE(logins[0].m_query.find("user_token=token-1"), std::string::npos);
    EXPECT_TRUE(online->GetAPI()->IsConnected());
}

TEST_F(cOnlineTest, ForcedLoginSendsWhatWasTypedEvenWhenEmpty)
{
    std::unique_ptr<cOnline> online = MakeOnline();
    gjRecorder<int> recorder;
    coreWriteText(m_folder / "credentials.txt", "Rock Star\ntoken-1\n");
    online->SetCredentialsPath(m_folder / "credentials.txt");

    // Forced with an empty token: the output hears the refusal at once, no file is read.
    EXPECT_EQ(online->Login("Rock Star", "", &recorder, &gjRecorder<int>::Receive, nullptr, true), GJ_BAD_ARGUMENT);
    ASSERT_EQ(recorder.m_results.size(), 1u);
    EXPECT_EQ(recorder.m_results[0], GJ_BAD_ARGUMENT);
    EXPECT_TRUE(m_service.Requests("/users/auth/").empty());
}
