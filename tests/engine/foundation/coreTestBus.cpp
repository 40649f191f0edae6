// The tests' session bus: the text authentication of D-Bus, then just enough of its binary
// messages to answer method calls (every call gets one string back).
#include "tests/engine/foundation/coreTestBus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr std::uint8_t MESSAGE_METHOD_CALL = 1u;
constexpr std::uint8_t FLAG_NO_REPLY_EXPECTED = 0x01u;

std::uint32_t ReadWord(const std::vector<char>& bytes, std::size_t at)
{
    std::uint32_t word = 0u;
    std::memcpy(&word, bytes.data() + at, 4u);
    return word;
}

void AppendWord(std::vector<char>& bytes, std::uint32_t word)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + 4u);
    std::memcpy(bytes.data() + at, &word, 4u);
}

// A method return (little-endian) to the call with the serial, whose body is the string ":1.1"
// (the unique name Hello gives, and a plain string for any other call).
std::vector<char> MethodReturn(std::uint32_t serial, std::uint32_t replyTo)
{
    static const char body[] = ":1.1";
    std::vector<char> bytes = {'l', 2, 0, 1};
    AppendWord(bytes, 4u + 4u + 1u);
    AppendWord(bytes, serial);
    AppendWord(bytes, 15u);
    // Header field 5, the reply serial: a variant of type "u".
    bytes.insert(bytes.end(), {5, 1, 'u', 0});
    AppendWord(bytes, replyTo);
    // Header field 8, the body's signature: a variant of type "g" holding "s".
    bytes.insert(bytes.end(), {8, 1, 'g', 0, 1, 's', 0});
    bytes.push_back(0);
    AppendWord(bytes, 4u);
    bytes.insert(bytes.end(), body, body + 5);
    return bytes;
}

bool SendAll(int socket, const char* data, std::size_t size)
{
    return send(socket, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}
}

cTestBus::cTestBus(const std::string& path, cTestBusBehaviour behaviour, std::chrono::milliseconds delay)
    : m_behaviour(behaviour)
    , m_delay(delay)
{
    if (path.empty())
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    else
    {
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1u);
        if (path[0] == '@') address.sun_path[0] = '\0';
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '@' ? 0u : 1u));
        bind(m_socket, reinterpret_cast<const sockaddr*>(&address), length);
    }
    listen(m_socket, 4);
    if (m_behaviour == cTestBusBehaviour::Silent) return;

    m_server = std::thread([this]
                           {
        for (;;)
        {
            const int client = accept(m_socket, nullptr, nullptr);
            if (client < 0) return;
            Serve(client);
            close(client);
        } });
}

cTestBus::~cTestBus()
{
    m_stopping.store(true);
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    if (m_server.joinable()) m_server.join();
}

void cTestBus::Serve(int client)
{
    std::vector<char> input;
    const auto readMore = [&]
    {
        for (;;)
        {
            if (m_stopping.load()) return false;
            pollfd ready = {client, POLLIN, 0};
            if (poll(&ready, 1u, 50) <= 0) continue;
            char buffer[512];
            const ssize_t count = read(client, buffer, sizeof(buffer));
            if (count <= 0) return false;
            input.insert(input.end(), buffer, buffer + count);
            return true;
        }
    };
    const auto answer = [&](const char* data, std::size_t size)
    {
        std::this_thread::sleep_for(m_delay);
        return SendAll(client, data, size);
    };

    if (!readMore()) return;
    m_connections.fetch_add(1);
    if (m_behaviour == cTestBusBehaviour::Closes) return;

    // The authentication: a NUL byte, then lines ending in "\r\n" up to "BEGIN".
    std::size_t at = input[0] == '\0' ? 1u : 0u;
    for (bool begun = false; !begun;)
    {
        const std::string text(input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
        const std::size_t end = text.find("\r\n");
        if (end == std::string::npos)
        {
            if (!readMore()) return;
            continue;
        }
        const std::string line = text.substr(0u, end);
        at += end + 2u;
        if (line.rfind("AUTH", 0u) == 0u)
        {
            const std::string ok = std::string("OK ") + GUID + "\r\n";
            if (!answer(ok.data(), ok.size())) return;
            if (m_behaviour == cTestBusBehaviour::AnswersAuth) break;
        }
        else if (line == "NEGOTIATE_UNIX_FD")
        {
            if (!answer("AGREE_UNIX_FD\r\n", 15u)) return;
        }
        else if (line == "BEGIN")
            begun = true;
        else if (!answer("ERROR\r\n", 7u))
            return;
    }
    if (m_behaviour == cTestBusBehaviour::AnswersAuth)
    {
        // Whatever the client says next (its next step of the authentication, or the first
        // message) waits for good.
        if (input.size() > at || readMore()) m_stalls.fetch_add(1);
        while (readMore())
        {
        }
        return;
    }

    // The messages: a fixed header of 16 bytes, the header fields (padded to 8), the body.
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at));
    std::uint32_t serial = 0u;
    int calls = 0;
    for (;;)
    {
        while (input.size() < 16u)
        {
            if (!readMore()) return;
        }
        const std::size_t fields = ReadWord(input, 12u);
        const std::size_t size = ((16u + fields + 7u) & ~std::size_t(7u)) + ReadWord(input, 4u);
        while (input.size() < size)
        {
            if (!readMore()) return;
        }
        const bool call = static_cast<std::uint8_t>(input[1]) == MESSAGE_METHOD_CALL && !(static_cast<std::uint8_t>(input[2]) & FLAG_NO_REPLY_EXPECTED);
        const std::uint32_t callSerial = ReadWord(input, 8u);
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(size));
        if (!call) continue;

        // The first call is the registration (Hello).
        m_calls.fetch_add(1);
        if (++calls > 1 && m_behaviour == cTestBusBehaviour::AnswersHello)
        {
            m_stalls.fetch_add(1);
            continue;
        }
        const std::vector<char> reply = MethodReturn(++serial, callSerial);
        if (!answer(reply.data(), reply.size())) return;
    }
}
