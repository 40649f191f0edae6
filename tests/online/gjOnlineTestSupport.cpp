// Shared set-up of the online client's tests.
#include "tests/online/gjOnlineTestSupport.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "online/gjErrorLog.h"
#include "online/gjText.h"

// Gives each test a folder of its own as working directory, an empty error list and a local
// service with replies for a full login. Clients made here talk to that service and read their
// time from m_now, which moves on by m_step at each reading, so the fixture must outlive them.
// Nothing arrives unless a client is updated: Pump does that until a condition holds, and the
// other waiting helpers are built on it. The free functions and the gate help with held answers,
// blocked reads and reply texts.
gjOnlineTest::gjOnlineTest()
: m_previousFolder(std::filesystem::current_path())
, m_service(GJ_TEST_KEY)
, m_now(1700000000)
, m_step(0)
, m_transferTimeoutMs(GJ_TEST_TRANSFER_MS)
{
    std::filesystem::current_path(m_folder.GetPath());
    std::filesystem::create_directory("data");
    ClearClientErrorList();

    // Replies for a successful login and what it fetches; tests replace what they need.
    m_service.SetReply("/users/auth/", gjReplyBody({{"success", "true"}}));
    for (const char* path : {"/sessions/open/", "/sessions/ping/", "/sessions/close/", "/data-store/get-keys/"}) m_service.SetReply(path, gjReplyBody({{"success", "true"}}));
    m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "7"}, {"type", "User"}, {"username", "Rock Star"}}));
    m_service.SetReply("/trophies/", gjTrophiesBody({1, 2, 3}));
}

gjOnlineTest::~gjOnlineTest()
{
    // The working directory belongs to the whole process, so it is put back before m_folder is
    // destroyed.
    std::filesystem::current_path(m_previousFolder);
}

gjConnection gjOnlineTest::MakeConnection(const std::string& root)
{
    gjConnection connection;
    connection.m_serviceRoot = root.empty() ? m_service.Root() : root;
    connection.m_connectTimeoutMs = GJ_TEST_CONNECT_MS;
    // Copied when the client is made, so a test that wants another limit must set
    // m_transferTimeoutMs before calling MakeApi.
    connection.m_transferTimeoutMs = m_transferTimeoutMs;
    connection.m_clock = [this]
    {
        // Returns the time from before the step: with m_step 1 the first readings are 1700000000
        // and 1700000001. With m_step 0 time stands still.
        const std::int64_t now = m_now;
        m_now += m_step;
        return now;
    };
    return connection;
}

std::unique_ptr<gjAPI> gjOnlineTest::MakeApi(int gameId, const std::string& root, const std::string& key)
{
    return std::make_unique<gjAPI>(gameId, key, MakeConnection(root));
}

::testing::AssertionResult gjOnlineTest::Pump(gjAPI* api, const std::function<bool()>& condition)
{
    // Uses the real clock, since the fixture's may be standing still.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GJ_TEST_WAIT_LIMIT_MS);
    int idleRounds = 0;
    while (!condition())
    {
        // Fails early when nothing is pending for many updates in a row, as the condition can then
        // hardly come true. A new request sets the count back to 0.
        if (idleRounds >= GJ_TEST_IDLE_ROUNDS) return ::testing::AssertionFailure() << "nothing was on its way for " << idleRounds << " updates";
        if (std::chrono::steady_clock::now() > until)
            return ::testing::AssertionFailure() << api->Network()->PendingCount() << " requests still on their way after " << GJ_TEST_WAIT_LIMIT_MS << " ms";
        api->Update();
        idleRounds = (api->Network()->PendingCount() == 0) ? idleRounds + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult gjOnlineTest::PumpUntilRequests(gjAPI* api, std::size_t count)
{
    // Counts requests that have arrived, whether or not they were answered.
    return Pump(api, [&] { return m_service.Requests().size() >= count; });
}

::testing::AssertionResult gjOnlineTest::Drain(gjAPI* api)
{
    return Pump(api, [api]
                { return api->Network()->PendingCount() == 0; });
}

void gjOnlineTest::LogIn(gjAPI* api, const std::string& name, const std::string& token)
{
    ASSERT_EQ(api->SendLogin(true, name, token, false, nullptr), GJ_OK);
    ASSERT_TRUE(Pump(api, [api] { return api->IsConnected(); }));
    // Being connected does not mean being idle: requests that follow the login may still be
    // pending and would disturb a test's own counts.
    ASSERT_TRUE(Drain(api));
}

std::vector<std::string> gjOnlineTest::LoggedMessages()
{
    std::vector<std::string> messages;
    // Cuts the first 11 characters so that tests can compare the message alone. Lines no longer
    // than that are kept whole.
    for (const std::string& line : ClientErrorList()) messages.push_back(line.size() > 11u ? line.substr(11u) : line);
    return messages;
}

bool gjOnlineTest::HasLogged(const std::string& message)
{
    // Compares whole messages, so part of one does not count as a match.
    const std::vector<std::string> messages = LoggedMessages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

std::string gjOnlineTest::LogFileText() const
{
    return coreReadText(m_folder / GJ_ERROR_LOG_FILE);
}

std::string gjOnlineTest::ClosedRoot() const
{
    return "http://127.0.0.1:" + std::to_string(gjStandInService::ClosedPort());
}

gjAnswerGate::gjAnswerGate()
: m_state(std::make_shared<sState>())
{
}

std::function<void()> gjAnswerGate::Holder() const
{
    // The lambda shares ownership of the state, so it stays valid even if the gate is destroyed
    // first.
    return [state = m_state]
    {
        // Set before waiting, so that a test can tell when an answer is being held. The time limit
        // below ends the wait even if nobody releases it.
        state->m_holding.store(true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GJ_TEST_WAIT_LIMIT_MS);
        while (!state->m_released.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
}

bool gjReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& call)
{
    if (mkfifo(fifo.c_str(), 0600) != 0)
    {
        ADD_FAILURE() << "no FIFO at " << fifo;
        return false;
    }
    // Runs on its own thread, because the call may block on opening or reading the FIFO.
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return true;

    // A waiting reader counts as one, so the writing end opens at once; closing it ends the read.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    // The call must have ended before this function returns, since it may use objects of the
    // caller.
    done.wait();
    return false;
}

std::string gjTrophiesBody(const std::vector<int>& ids, const std::string& achievedId)
{
    std::string body = "success:\"true\"\n";
    for (const int id : ids)
    {
        const std::string text = IntToText(id);
        // With ids 1 and 2 and achievedId "2", trophy 1 gets "false" and trophy 2 gets "2 days
        // ago". An empty list leaves only the success line.
        body += gjReplyBody({{"id", text}, {"title", "Trophy " + text}, {"description", "Do thing " + text}, {"difficulty", "Silver"},
                             {"image_url", "https://example.invalid/" + text + ".png"}, {"achieved", text == achievedId ? "2 days ago" : "false"}});
    }
    return body;
}
