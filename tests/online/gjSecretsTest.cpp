// The user token, the private key and request signatures must never reach a log or any file:
// every kind of request fails here, in every way, with a token in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "online/gjErrorLog.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
constexpr const char* SECRET_TOKEN = "S3cr3t+T0ken";

// Everything the client wrote: the error list and every file below the test folder.
std::string EverythingWritten(const std::string& folder)
{
    std::string text;
    for (const std::string& line : ClientErrorList()) text += line + "\n";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (entry.is_regular_file()) text += coreReadText(entry.path().string());
    }
    return text;
}
}

class gjSecretsTest : public gjOnlineTest
{
};

TEST_F(gjSecretsTest, NoFailingRequestLeaksTheTokenKeyOrSignature)
{
    // Every blocking request waits out the hanging service once; keep that short.
    m_transferTimeoutMs = 300;
    const struct { const char* name; gjStandInService::Script reply; bool closedPort; } failures[] = {
        {"connection refused", {}, true},
        {"dropped connection", {"", 0, gjStandInService::Action::Drop}, false},
        {"refused by the service", {gjReplyBody({{"success", "false"}, {"message", "Denied"}})}, false},
        {"unreadable reply", {"garbage"}, false},
        {"hanging service", {"", 0, gjStandInService::Action::Hang}, false},
    };
    for (const auto& row : failures)
    {
        SCOPED_TRACE(row.name);
        for (const char* path : {"/users/", "/sessions/open/", "/sessions/ping/", "/sessions/close/", "/trophies/", "/trophies/add-achieved/", "/scores/",
                                 "/scores/add/", "/scores/tables/", "/data-store/get-keys/"})
            m_service.SetReply(path, row.reply);
        // The login itself succeeds (on a live port), so that every request with a user part
        // is sent too; with the closed port it fails like all the others.
        m_service.SetReply("/users/auth/", gjReplyBody({{"success", "true"}}));
        m_step = 0;

        auto api = MakeApi(GJ_TEST_GAME, row.closedPort ? ClosedRoot() : std::string());
        gjTrophy* trophy = api->Trophies()->GetTrophy(1);
        api->SendLogin(true, "Rock Star", SECRET_TOKEN, false, nullptr);
        api->SendLogin(true, "Rock Star", SECRET_TOKEN, true, nullptr);
        Drain(api.get());
        if (api->IsConnected())
        {
            trophy = api->Trophies()->GetTrophy(1);
            trophy->Achieve(false);
            trophy->Achieve(true);
            gjScoreTable* table = api->Scores()->GetScoreTable(0);
            gjScoreList scores;
            table->FetchScores(true, 1, nullptr);
            table->FetchScores(true, 1, &scores);
            table->SubmitScore("5 Points", 5, "x", "", false);
            table->SubmitScore("6 Points", 6, "x", "", true);
            api->PingSession(true);
            m_now += 31;
            api->Update();
        }
        // The deletion kills what still hangs, logging each request it names.
        m_step = 1;
        api.reset();

        const std::string written = EverythingWritten(m_folder.GetPath());
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(written.find("S3cr3t"), std::string::npos) << written;
        EXPECT_EQ(written.find("T0ken"), std::string::npos) << written;
        EXPECT_EQ(written.find(GJ_TEST_KEY), std::string::npos) << written;
        EXPECT_EQ(written.find("signature="), std::string::npos) << written;
        EXPECT_FALSE(std::regex_search(written, std::regex("[0-9a-f]{32}"))) << written;
        ClearClientErrorList();
        std::filesystem::remove(GJ_ERROR_LOG_FILE);
    }
}
