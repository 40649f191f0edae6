// Shared set-up of the online client's tests: a fresh working folder, a stand-in service, a
// replaceable clock, and helpers that drive the client until something happened.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/gjAPI.h"
#include "online/gjErrorLog.h"
#include "tests/online/gjStandInService.h"
#include "tests/support/coreTestSupport.h"

// The key the stand-in checks signatures with; tests never use the build's key.
constexpr const char* GJ_TEST_KEY = "0123456789abcdef0123456789abcdef";
constexpr int GJ_TEST_GAME = 18996;

// Short limits so that failing transfers end within a test's time.
constexpr long GJ_TEST_CONNECT_MS = 1000;
constexpr long GJ_TEST_TRANSFER_MS = 1500;
// A wait for the client gives up after this many rounds in a row with nothing on its way:
// nothing more can arrive then. While replies are on their way it waits up to the limit, which
// a sanitizer build among many tests on a loaded machine stays far below; ctest's 120 s per
// test stops the rest.
constexpr int GJ_TEST_IDLE_ROUNDS = 600;
constexpr int GJ_TEST_WAIT_LIMIT_MS = 60000;

// Runs each test in a fresh working folder (with a "data" folder, as the game has) next to a
// stand-in service, with the client's error list emptied.
class gjOnlineTest : public ::testing::Test
{
protected:
    gjOnlineTest();
    ~gjOnlineTest() override;

    // A client pointed at the stand-in (or at another root), on the test clock.
    std::unique_ptr<gjAPI> MakeApi(int gameId = 0, const std::string& root = std::string(), const std::string& key = GJ_TEST_KEY);
    gjConnection MakeConnection(const std::string& root = std::string());

    // Updates the client until the condition holds; a failure says why it gave up.
    static ::testing::AssertionResult Pump(gjAPI* api, const std::function<bool()>& condition);
    // Updates until the stand-in has received this many requests.
    ::testing::AssertionResult PumpUntilRequests(gjAPI* api, std::size_t count);
    // Updates until nothing is pending.
    static ::testing::AssertionResult Drain(gjAPI* api);
    // Drives a login that the stand-in accepts, then the prefetches it starts.
    void LogIn(gjAPI* api, const std::string& name = "Rock Star", const std::string& token = "token-1");

    // The error list without the time stamps, oldest first.
    static std::vector<std::string> LoggedMessages();
    // Whether a line of the error list is exactly this message.
    static bool HasLogged(const std::string& message);
    std::string LogFileText() const;
    std::string ClosedRoot() const;

    coreTestFolder m_folder;
    std::filesystem::path m_previousFolder;
    gjStandInService m_service;
    // The client's clock: each reading returns m_now and then adds m_step.
    std::int64_t m_now;
    std::int64_t m_step;
    // The transfer limit of the clients made after it is set.
    long m_transferTimeoutMs;
};

// An object whose members are bound as outputs; it records every call.
template <typename T>
class gjRecorder
{
public:
    void Receive(const T& result, void* data)
    {
        m_results.push_back(result);
        m_data.push_back(data);
    }
    std::vector<T> m_results;
    std::vector<void*> m_data;
};

// Holds answers of the stand-in back until the case lets them go: a responder calls the holder
// on the service's connection thread, which waits there. The gate lets go at its end too, so no
// case that fails leaves that thread waiting; the holder keeps the shared state, so it may
// outlive the gate.
class gjAnswerGate
{
public:
    gjAnswerGate();
    ~gjAnswerGate() { Release(); }

    gjAnswerGate(const gjAnswerGate&) = delete;
    gjAnswerGate& operator=(const gjAnswerGate&) = delete;

    // Runs on the stand-in's connection thread: waits until the gate lets go, at most the wait
    // limit of the tests.
    std::function<void()> Holder() const;
    // An answer has reached the holder.
    bool IsHolding() const { return m_state->m_holding.load(); }
    void Release() { m_state->m_released.store(true); }

private:
    struct sState
    {
        std::atomic<bool> m_holding{false};
        std::atomic<bool> m_released{false};
    };
    std::shared_ptr<sState> m_state;
};

// Makes a FIFO and runs the call, which reads it, on a thread of its own. Opening a FIFO for
// reading waits for a writer, so a call that does not return within a generous bound is let go
// by opening the FIFO's writing end once; false then.
bool gjReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& call);

// A trophies reply body for the ids given, titled "Trophy <id>".
std::string gjTrophiesBody(const std::vector<int>& ids, const std::string& achievedId = std::string());
