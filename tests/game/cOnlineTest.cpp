// Tests of the online holder against the stand-in service: the game's trophy order and secret
// trophies, and the login from the credentials file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/cOnline.h"
#include "online/gjSettings.h"
#include "tests/game/cServiceTrophies.h"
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
    std::vector<int> byId(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS));
    std::sort(byId.begin(), byId.end());
    m_service.SetReply("/trophies/", gjTrophiesBody(byId));
    LogIn(online->GetAPI());

    gjTrophyList trophies;
    ASSERT_EQ(online->GetAPI()->Trophies()->FetchTrophies(0, &trophies), GJ_OK);
    ASSERT_EQ(trophies.size(), 15u);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(trophies[static_cast<std::size_t>(i)]->GetId(), SERVICE_TROPHY_IDS[i]) << i;
        EXPECT_EQ(trophies[static_cast<std::size_t>(i)]->IsSecret(), i < SERVICE_SECRET_TROPHIES) << i;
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
    // A login sent all the same would still be on its way.
    ASSERT_TRUE(Drain(online->GetAPI()));
    EXPECT_TRUE(m_service.Requests("/users/auth/").empty());
}

TEST(cOnlineTestService, OnlyALoopbackRootWithAWellFormedKeyIsAccepted)
{
    const char* key = "0123456789abcdef0123456789abcdef";
    const struct
    {
        const char* root;
        const char* key;
        bool accepted;
    } cases[] = {
        {"http://127.0.0.1:8080", key, true},
        {"http://[::1]:1", key, true},
        {"http://127.0.0.1:65535", key, true},
        {"http://127.0.0.1:65536", key, false},
        {"http://127.0.0.1:0", key, false},
        {"http://127.0.0.1:08080", key, false},
        {"http://127.0.0.1", key, false},
        {"http://127.0.0.1:", key, false},
        {"http://127.0.0.1:8080/", key, false},
        {"http://127.0.0.1:8080@example.com", key, false},
        {"http://127.0.0.1:80.example.com", key, false},
        {"http://127.0.0.10:8080", key, false},
        {"http://localhost:8080", key, false},
        {"https://127.0.0.1:8080", key, false},
        {"http://example.com:8080", key, false},
        {"HTTP://127.0.0.1:8080", key, false},
        {" http://127.0.0.1:8080", key, false},
        {"http://127.0.0.1:8080", "0123456789ABCDEF0123456789abcdef", false},
        {"http://127.0.0.1:8080", "0123456789abcdef0123456789abcde", false},
        {"http://127.0.0.1:8080", "0123456789abcdef0123456789abcdef0", false},
        {"http://127.0.0.1:8080", "", false},
        {"http://127.0.0.1:8080", nullptr, false},
        {nullptr, key, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::string(row.root ? row.root : "(none)") + " " + (row.key ? row.key : "(none)"));
        EXPECT_EQ(cOnline::IsTestService(row.root, row.key), row.accepted);
    }
}

TEST_F(cOnlineTest, TheEnvironmentPointsTheGameAtATestServiceOnTheLoopback)
{
    coreTestLog log;
    setenv(TEST_SERVICE_ROOT_VARIABLE, m_service.Root().c_str(), 1);
    setenv(TEST_SERVICE_KEY_VARIABLE, GJ_TEST_KEY, 1);
    {
        cOnline online;
        EXPECT_EQ(online.GetAPI()->SendLogin(false, "Rock Star", "token-1", true, nullptr), GJ_OK);
    }
    unsetenv(TEST_SERVICE_ROOT_VARIABLE);
    unsetenv(TEST_SERVICE_KEY_VARIABLE);
    const std::vector<gjStandInService::Request> logins = m_service.Requests("/users/auth/");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].m_signatureValid);
    EXPECT_NE(log.Lines().find("of a test run is used"), std::string::npos);
    EXPECT_EQ(log.Lines().find(GJ_TEST_KEY), std::string::npos);
}

TEST_F(cOnlineTest, ATestServiceElsewhereIsIgnoredWithAWarning)
{
    // Ignored, the client goes to the build's service; only a build without a key sends nothing
    // there, which this test needs.
    if (GJ_PRIVATE_KEY[0] != '\0') GTEST_SKIP() << "this build has a private key";
    const std::string port = m_service.Root().substr(m_service.Root().rfind(':') + 1u);
    const struct
    {
        std::string root;
        const char* key;
    } cases[] = {
        {"http://localhost:" + port, GJ_TEST_KEY},
        {"http://127.0.0.1:" + port + "@example.com", GJ_TEST_KEY},
        {m_service.Root(), nullptr},
        {m_service.Root(), "0123456789ABCDEF0123456789ABCDEF"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.root);
        coreTestLog log;
        setenv(TEST_SERVICE_ROOT_VARIABLE, row.root.c_str(), 1);
        if (row.key) setenv(TEST_SERVICE_KEY_VARIABLE, row.key, 1);
        {
            cOnline online;
            EXPECT_NE(online.GetAPI()->SendLogin(false, "Rock Star", "token-1", true, nullptr), GJ_OK);
        }
        unsetenv(TEST_SERVICE_ROOT_VARIABLE);
        unsetenv(TEST_SERVICE_KEY_VARIABLE);
        EXPECT_TRUE(m_service.Requests().empty());
        EXPECT_NE(log.Lines().find("was ignored"), std::string::npos);
    }
}
