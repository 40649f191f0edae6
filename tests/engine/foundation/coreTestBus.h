// A session bus of the tests' own, on a unix or TCP socket, that goes as far through the D-Bus
// handshake as a test asks and then says nothing more.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

enum class cTestBusBehaviour
{
    Silent,       // takes the connection (the system does, without an accept), never answers
    Closes,       // reads the greeting and closes the connection: no bus to speak of
    AnswersAuth,  // accepts the authentication ("OK" and the guid), then says nothing
    AnswersHello, // also registers the connection (Hello), then never answers a call
    Answers       // answers every call
};

class cTestBus final
{
public:
    // The guid the bus gives; an address may name it.
    static constexpr const char* GUID = "0123456789abcdef0123456789abcdef";

    // A unix socket at the path (an abstract name when it starts with "@"), or TCP on
    // 127.0.0.1 at a free port when the path is empty. Every answer waits the delay first.
    cTestBus(const std::string& path, cTestBusBehaviour behaviour, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~cTestBus();

    cTestBus(const cTestBus&) = delete;
    cTestBus& operator=(const cTestBus&) = delete;

    int GetPort() const { return m_port; }
    // Connections the bus took and read from, the method calls it got on them, and the times a
    // client spoke to it where it says nothing more (past the authentication, or a call after the
    // registration), so that the client waits. Each is counted before the bus answers, so it is
    // known once the client is done.
    int GetConnections() const { return m_connections.load(); }
    int GetCalls() const { return m_calls.load(); }
    int GetStalls() const { return m_stalls.load(); }

private:
    void Serve(int client);

    int m_socket = -1;
    int m_port = 0;
    cTestBusBehaviour m_behaviour;
    std::chrono::milliseconds m_delay;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_calls{0};
    std::atomic<int> m_stalls{0};
    std::thread m_server;
};
