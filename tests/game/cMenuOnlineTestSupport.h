// The menu's online test fixture: the menu's frame with the online client against the
// stand-in service, in a copy of the game folder made of links, with a recording token store;
// and the stand-in's reply bodies the tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "game/Globals.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cTokenStore.h"
#include "online/gjAPI.h"
#include "online/gjErrorLog.h"
#include "tests/game/cGameTestSupport.h"
#include "tests/game/cMenuTestSupport.h"
#include "tests/game/cServiceTrophies.h"
#include "tests/game/cVoluntarySwitches.h"
#include "tests/online/gjOnlineTestSupport.h"

// Records every call; keeps the token in memory.
class cRecordingTokenStore final : public cTokenStore
{
public:
    std::string Load() override
    {
        m_calls.push_back("load");
        return m_token;
    }
    void Save(const std::string& token) override
    {
        m_calls.push_back("save " + token);
        m_token = token;
    }
    void Clear() override
    {
        m_calls.push_back("clear");
        m_token.clear();
    }

    std::string m_token;
    std::vector<std::string> m_calls;
};

// One value of a recorded query, still escaped; "" without it.
inline std::string Param(const std::string& query, const std::string& key)
{
    std::size_t start = 0u;
    while (start <= query.size())
    {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (pair.compare(0u, key.size() + 1u, key + "=") == 0) return pair.substr(key.size() + 1u);
        start = end + 1u;
    }
    return std::string();
}

// A scores reply body: one entry per (name, sort), user entries of user 7 when asked.
inline std::string ScoresBody(const std::vector<std::pair<std::string, int>>& entries, bool ownUser = false)
{
    std::string body = "success:\"true\"\n";
    for (const auto& entry : entries)
    {
        const std::string sort = std::to_string(entry.second);
        if (ownUser)
            body += gjReplyBody({{"score", sort + " Points"}, {"sort", sort}, {"extra_data", ""}, {"user", entry.first}, {"user_id", "7"}, {"guest", ""}, {"stored", "1 day ago"}});
        else
            body += gjReplyBody({{"score", sort + " Points"}, {"sort", sort}, {"extra_data", ""}, {"user", ""}, {"user_id", ""}, {"guest", entry.first}, {"stored", "1 day ago"}});
    }
    return body;
}

inline std::vector<std::pair<std::string, int>> NumberedEntries(int count, int lowest)
{
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "Player %02d", i + 1);
        entries.emplace_back(name, lowest + (count - 1 - i) * 10);
    }
    return entries;
}

class cMenuOnlineTest : public cMenuTest
{
protected:
    cMenuOnlineTest()
        : m_service(GJ_TEST_KEY)
    {
        // The client writes its cache and error log into the working folder: a copy of the game
        // folder made of links keeps them out of the real one.
        namespace fs = std::filesystem;
        const fs::path game(VELLUNOR_GAME_DIR);
        const fs::path folder(m_folder.GetPath());
        for (const fs::directory_entry& entry : fs::directory_iterator(game))
            if (entry.path().filename() != "data") fs::create_symlink(entry.path(), folder / entry.path().filename());
        fs::create_directory(folder / "data");
        for (const fs::directory_entry& entry : fs::directory_iterator(game / "data")) fs::create_symlink(entry.path(), folder / "data" / entry.path().filename());
        fs::current_path(folder);
        ClearClientErrorList();
        SetTokenStore(&m_tokens);

        AnswerEverything();
    }
    ~cMenuOnlineTest() override
    {
        g_pGame.reset();
        g_pOnline.reset();
        SetTokenStore(nullptr);
        std::filesystem::current_path(VELLUNOR_GAME_DIR);
    }

    // The replies of a service that takes everything; tests replace what they need.
    void AnswerEverything()
    {
        m_service.SetReply("/users/auth/", gjReplyBody({{"success", "true"}}));
        for (const char* path : {"/sessions/open/", "/sessions/ping/", "/sessions/close/", "/data-store/get-keys/", "/scores/add/", "/trophies/add-achieved/"})
            m_service.SetReply(path, gjReplyBody({{"success", "true"}}));
        m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "7"}, {"type", "User"}, {"username", "Rock Star"}}));
        m_service.SetReply("/trophies/", gjTrophiesBody(std::vector<int>(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS))));
        m_service.SetReply("/scores/tables/", "success:\"true\"\n" + gjReplyBody({{"id", "19508"}, {"name", "Points"}, {"description", ""}, {"primary", "1"}}) +
                                                  gjReplyBody({{"id", "19695"}, {"name", "Time"}, {"description", ""}, {"primary", "0"}}));
        m_service.SetReply("/scores/", ScoresBody({}));
    }

    gjAPI* Api() { return g_pOnline->GetAPI(); }

    // A test that holds an answer back on purpose gives its transfers a longer limit.
    void MakeOnline(long transferTimeoutMs = GJ_TEST_TRANSFER_MS)
    {
        gjConnection connection;
        connection.m_serviceRoot = m_service.Root();
        connection.m_connectTimeoutMs = GJ_TEST_CONNECT_MS;
        connection.m_transferTimeoutMs = transferTimeoutMs;
        g_pOnline = std::make_unique<cOnline>(GJ_TEST_KEY, connection);
        g_pOnline->SetCredentialsPath(m_folder / "credentials.txt");
    }

    // A frame as the application runs it: the menu, its command, then the client. Each of the
    // menu's and the client's calls is timed.
    void MoveFrame() override
    {
        Timed([]
              { g_pMenu->Move(); });
        ReactToMenu();
        if (g_pOnline) Timed([]
                             { g_pOnline->Update(); });
    }
    // The tasks of the resource thread, as the engine runs them without a resource context.
    void AfterFrame() override { Core::ResourceManager->UpdateFunctions(); }
    // Frames until the condition holds; a failure says why it gave up. Frames in which nothing
    // is on its way are counted, since only they can be waited through in vain.
    ::testing::AssertionResult PumpUntil(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GJ_TEST_WAIT_LIMIT_MS);
        int idleFrames = 0;
        while (!condition())
        {
            if (idleFrames >= GJ_TEST_IDLE_ROUNDS) return ::testing::AssertionFailure() << "nothing was on its way for " << idleFrames << " frames";
            if (std::chrono::steady_clock::now() > until)
                return ::testing::AssertionFailure() << "requests still on their way after " << GJ_TEST_WAIT_LIMIT_MS << " ms";
            MenuFrame();
            idleFrames = (g_pOnline && g_pOnline->GetAPI()->Network()->PendingCount() > 0) ? 0 : idleFrames + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult Drain()
    {
        return PumpUntil([]
                         { return g_pOnline->GetAPI()->Network()->PendingCount() == 0; });
    }
    // The longest call in which the thread waited; one that was only preempted on a busy
    // machine (or slowed by a sanitizer) does not count.
    void Timed(const std::function<void()>& call)
    {
        const long switches = VoluntarySwitches();
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto took = std::chrono::steady_clock::now() - start;
        if (VoluntarySwitches() != switches) m_worstCall = std::max(m_worstCall, took);
    }

    // The rock falls out after the given game time and score: the results page.
    void Fall(float time, double score)
    {
        cMenuTest::Fall(time, score);
        ASSERT_EQ(Menu().GetCurSurface(), MENU_RESULTS);
    }
    // Logs in through the client and lets the prefetches and the menu's fetches finish.
    void LogIn()
    {
        ASSERT_EQ(Menu().Login("Rock Star", "token-1"), GJ_OK);
        ASSERT_TRUE(PumpUntil([this]
                              { return Api()->IsConnected(); }));
        ASSERT_TRUE(Drain());
    }
    // From the title: the options page and its log-in button, which opens the login dialog.
    void OpenLoginDialog()
    {
        ToTitle();
        Click(Menu().m_sideConfig);
        Frames(20);
        Click(Menu().m_loginButtonOptions);
        Frames(20);
        ASSERT_EQ(Menu().GetCurSurface(), MENU_LOGIN_TITLE);
    }
    // The login dialog opened, its boxes typed in, OK.
    void LogInThroughTheDialog()
    {
        ASSERT_NO_FATAL_FAILURE(OpenLoginDialog());
        Menu().m_userNameBox.SetInput(false);
        Menu().m_userNameBox.SetText("Rock Star");
        Menu().m_tokenBox.SetText("token-1");
        Click(Menu().m_dialogOk);
    }
    std::vector<gjStandInService::Request> Requests(const std::string& path) const { return m_service.Requests(path); }
    std::string ConfigFile() const { return coreReadText(Core::Config->GetPath()); }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        for (const coreLabel& line : g_pMenu->m_tableMessages) lines.push_back(line.GetText());
        return lines;
    }
    // Name and value label of row r of table t.
    const std::string& RowName(int t, int r) const { return g_pMenu->m_tableLabels[3 + t * 24 + r * 3].GetText(); }
    const std::string& RowValue(int t, int r) const { return g_pMenu->m_tableLabels[4 + t * 24 + r * 3].GetText(); }

    coreTestFolder m_folder;
    gjStandInService m_service;
    cRecordingTokenStore m_tokens;
    std::chrono::steady_clock::duration m_worstCall = std::chrono::steady_clock::duration::zero();
};
