// Play never waits on the network: with a service that reads every request and never answers,
// a game that wins trophies while the trophy list is still on its way waits in no frame of
// cGame::Move.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/Core.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGame.h"
#include "game/cOnline.h"
#include "tests/game/cGameTestSupport.h"
#include "tests/game/cVoluntarySwitches.h"
#include "tests/online/gjOnlineTestSupport.h"
#include "tests/online/gjStandInService.h"

namespace
{
// A frame that waits for the service waits at least a second (the client's waits count whole
// seconds, a blocking transfer lasts until its limit); a quarter of that tells it from a busy
// machine, which may leave a thread that waited briefly for something else without a processor.
constexpr double MOVE_LIMIT_MS = 250.0;

class cGameHangTest : public cGameWorldTest
{
protected:
    cGameHangTest()
        : m_service(GJ_TEST_KEY)
    {
        // The login goes through; everything after it hangs, the trophy list too.
        m_service.SetReply("/users/auth/", gjReplyBody({{"success", "true"}}));
        const gjStandInService::Script hang{std::string(), 0, gjStandInService::Action::Hang};
        for (const char* path : {"/sessions/open/", "/sessions/ping/", "/sessions/close/", "/users/", "/trophies/", "/trophies/add-achieved/", "/scores/", "/scores/tables/", "/scores/add/", "/data-store/get-keys/"})
            m_service.SetReply(path, hang);

        gjConnection connection;
        connection.m_serviceRoot = m_service.Root();
        connection.m_connectTimeoutMs = GJ_TEST_CONNECT_MS;
        connection.m_transferTimeoutMs = GJ_TEST_TRANSFER_MS;
        g_pOnline = std::make_unique<cOnline>(GJ_TEST_KEY, connection);
    }
    ~cGameHangTest() override
    {
        g_pGame.reset();
        g_pOnline.reset();
    }

    // One frame with the game's Move timed; a frame over the limit counts only when the thread
    // waited in it (was not merely preempted on a busy machine).
    void TimedFrame(std::initializer_list<SDL_Event> events = {})
    {
        Frame([this]
              {
            const long switches = VoluntarySwitches();
            const auto start = std::chrono::steady_clock::now();
            g_pGame->Move();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const bool waited = VoluntarySwitches() != switches;
            m_longest = std::max(m_longest, ms);
            if (ms > MOVE_LIMIT_MS && waited) m_slow.push_back(ms);
            g_pOnline->Update(); },
              1.0f / 60.0f, events);
    }

    gjStandInService m_service;
    double m_longest = 0.0;
    std::vector<double> m_slow;
};
}

TEST_F(cGameHangTest, NoFrameOfPlayWaitsForAServiceThatNeverAnswers)
{
    gjAPI* api = g_pOnline->GetAPI();
    ASSERT_EQ(api->SendLogin(true, "Rock Star", "token-1", false, nullptr), GJ_OK);
    ASSERT_TRUE(coreRunUntil([api]
                             { return api->IsConnected(); },
                             [api]
                             { api->Update(); },
                             5.0f));

    g_pGame = std::make_unique<cGame>(false);
    LoadResources();
    cGame& game = *g_pGame;
    cRock& rock = game.GetRock();

    // The drop-in and its first landing, then a jump in the bounce (the first trophy).
    for (int frame = 0; frame < 120 && !rock.HasLanded(); ++frame) TimedFrame();
    ASSERT_TRUE(rock.HasLanded());
    TimedFrame({Key(SDL_SCANCODE_SPACE, true)});
    TimedFrame({Key(SDL_SCANCODE_SPACE, false)});
    EXPECT_TRUE(game.IsTrophySent(0));

    // Half a minute with few points, then many points with no combo, then an early fall.
    game.SetTime(30.0f);
    for (int frame = 0; frame < 30; ++frame) TimedFrame();
    EXPECT_TRUE(game.IsTrophySent(9));
    game.SetScore(60000.0);
    for (int frame = 0; frame < 30; ++frame) TimedFrame();
    EXPECT_TRUE(game.IsTrophySent(10));
    EXPECT_TRUE(game.IsTrophySent(13));

    game.SetTime(1.0f);
    const bool holes[8] = {true, true, true, true, true, true, true, true};
    for (int row = 0; row < FLOOR_ROWS; ++row) g_pBackground->UpdateRow(row, holes);
    rock.SetJumping(false);
    rock.SetHeight(-0.1f);
    rock.SetVelocity(0.0f);
    rock.SetPosition(coreVector3(rock.GetPosition().x, 0.0f, rock.GetGround() - 0.1f));
    for (int frame = 0; frame < 60; ++frame) TimedFrame();
    EXPECT_TRUE(rock.IsFallen());
    EXPECT_TRUE(game.IsTrophySent(1));

    // The look-ups reach the service (which keeps them hanging) while the frames go on; on a busy
    // machine the stand-in may take the connection some time after the last frame.
    EXPECT_TRUE(coreRunUntil([this]
                             { return !m_service.Requests("/trophies/").empty(); },
                             []
                             { g_pOnline->Update(); },
                             10.0f));
    EXPECT_TRUE(m_slow.empty()) << m_slow.size() << " frames of Move over " << MOVE_LIMIT_MS << " ms, the first " << m_slow.front() << " ms";
    RecordProperty("LongestMoveMicroseconds", static_cast<int>(m_longest * 1000.0));
}
