// The stand-in service. Each connection is served on a thread of its own, so that delayed and
// hanging answers never hold the others up; every answer closes its connection unless
// keep-alive is switched on.
#include "tests/online/gjStandInService.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <glib.h>

namespace
{
constexpr const char* API_BASE = "/api/game/v1";
// Threads that wait on a socket wake at this interval to look at m_stop, so it bounds how long an
// idle one holds up the destructor.
constexpr int POLL_STEP_MS = 20;

// Port 0 lets the kernel pick a free port, which getsockname then reads back. On failure the
// result is -1 and *port keeps its old value; on success the caller owns the handle and has to
// close it.
int OpenLoopbackSocket(int* port, bool listening)
{
    const int handle = socket(AF_INET, SOCK_STREAM, 0);
    if (handle < 0) return -1;
    const int yes = 1;
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || (listening && listen(handle, 64) != 0) ||
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(handle);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return handle;
}

// send may take just part of the text, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a client that has hung up into an error return; without it SIGPIPE could end the whole
// test process.
void SendAll(int socket, const std::string& text)
{
    std::size_t sent = 0u;
    while (sent < text.size())
    {
        const ssize_t written = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) return;
        sent += static_cast<std::size_t>(written);
    }
}

// GLib's MD5, not the client's own: a signature that the client's digest gets wrong is refused.
std::string Md5Hex(const std::string& text)
{
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string hex = digest ? digest : "";
    g_free(digest);
    return hex;
}

// The leading line break in each name ties the match to the start of a header line. Without such a
// header the result is 0, which makes a request complete as soon as its head is.
std::size_t ContentLength(const std::string& head)
{
    for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"})
    {
        const std::size_t found = head.find(name);
        if (found != std::string::npos) return static_cast<std::size_t>(std::strtoul(head.c_str() + found + std::char_traits<char>::length(name), nullptr, 10));
    }
    return 0u;
}
}

gjStandInService::gjStandInService(std::string privateKey)
: m_privateKey(std::move(privateKey))
, m_listenSocket(-1)
, m_stop(false)
, m_keepAlive(false)
{
    int port = 0;
    // The socket listens before the thread starts, so a client may connect as soon as the
    // constructor returns and waits in the backlog. If opening fails, the handle is -1 and
    // AcceptLoop ends at once.
    m_listenSocket = OpenLoopbackSocket(&port, true);
    m_root = "http://127.0.0.1:" + std::to_string(port);
    m_acceptThread = std::thread(&gjStandInService::AcceptLoop, this);
}

gjStandInService::~gjStandInService()
{
    m_stop = true;
    // Once the accepting thread has ended, m_connections can't grow any more, so the swap below
    // catches every connection thread.
    m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        connections.swap(m_connections);
    }
    // Joined without m_lock, since a connection thread may still need it to pick a script or
    // record its request; holding it here would deadlock.
    for (std::thread& connection : connections) connection.join();
    if (m_listenSocket >= 0) close(m_listenSocket);
}

void gjStandInService::SetReply(const std::string& path, Script script)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[path] = std::move(script);
}

void gjStandInService::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_responder = std::move(responder);
}

void gjStandInService::QueueReply(const std::string& path, Script script)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queued[path].push_back(std::move(script));
}

std::vector<gjStandInService::Request> gjStandInService::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

std::vector<gjStandInService::Request> gjStandInService::Requests(const std::string& path) const
{
    std::vector<Request> matching;
    for (const Request& request : Requests())
    {
        if (request.m_path == path) matching.push_back(request);
    }
    return matching;
}

// Repeated requests stay in the result as repeated entries, and the "?" is there even when the
// query is empty. The format parameter is missing, as Serve cuts it out of m_query.
std::vector<std::string> gjStandInService::RequestSet() const
{
    std::vector<std::string> set;
    for (const Request& request : Requests()) set.push_back(request.m_path + "?" + request.m_query);
    std::sort(set.begin(), set.end());
    return set;
}

void gjStandInService::ClearRequests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.clear();
}

// Binds without listening to learn a free port, then gives it up again. The result is 0 if no
// socket could be opened.
int gjStandInService::ClosedPort()
{
    int port = 0;
    const int handle = OpenLoopbackSocket(&port, false);
    if (handle >= 0) close(handle);
    return port;
}

void gjStandInService::AcceptLoop()
{
    while (!m_stop && m_listenSocket >= 0)
    {
        pollfd ready = {m_listenSocket, POLLIN, 0};
        if (poll(&ready, 1, POLL_STEP_MS) <= 0) continue;

        const int connection = accept(m_listenSocket, nullptr, nullptr);
        if (connection < 0) continue;
        std::lock_guard<std::mutex> guard(m_lock);
        // The size is read before the new thread is added, so the first connection gets number 0.
        // Finished threads stay in the vector until the destructor, which keeps the numbers
        // unique.
        m_connections.emplace_back(&gjStandInService::Serve, this, connection, static_cast<int>(m_connections.size()));
    }
}

void gjStandInService::Serve(int socket, int connection)
{
    // Each pass reads one request: the head, then as many body bytes as it announces. With
    // keep-alive on, the connection stays open for the next request after an answer.
    std::string data;
    char buffer[4096];
    int served = 0;
    while (!m_stop)
    {
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0u;
        while (!m_stop)
        {
            if (headEnd == std::string::npos)
            {
                headEnd = data.find("\r\n\r\n");
                // With the blank line found at offset 100 and a Content-Length of 20, wanted is
                // 100 + 4 + 20 = 124 bytes.
                if (headEnd != std::string::npos) wanted = headEnd + 4u + ContentLength(data.substr(0u, headEnd));
            }
            if (headEnd != std::string::npos && data.size() >= wanted) break;
            if (!WaitOrStop(socket, POLL_STEP_MS)) continue;
            const ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
            // 0 means the client closed the connection, a negative value an error. A request that
            // was read in part is dropped unrecorded.
            if (got <= 0)
            {
                close(socket);
                return;
            }
            data.append(buffer, static_cast<std::size_t>(got));
        }
        if (m_stop) break;

        const std::string message = data.substr(0u, wanted);
        // Bytes beyond this request belong to the next one and stay in data for the next pass.
        data.erase(0u, wanted);

        Request request;
        const std::size_t methodEnd = message.find(' ');
        const std::size_t targetEnd = message.find(' ', methodEnd + 1u);
        request.m_method = message.substr(0u, methodEnd);
        const std::string target = message.substr(methodEnd + 1u, targetEnd - methodEnd - 1u);
        request.m_body = message.substr(headEnd + 4u);
        request.m_connection = connection;
        request.m_onReusedConnection = served > 0;

        // The signature is the last parameter: MD5 of the URL in front of it and the private key.
        const std::size_t signature = target.rfind("&signature=");
        const std::string signedPart = target.substr(0u, signature);
        // 11 is the length of "&signature=". The npos test has to come first, or the offset would
        // wrap around. The digest covers m_root as well, so the client must have signed the very
        // URL that Root() gives out.
        request.m_signatureValid = (signature != std::string::npos) && target.substr(signature + 11u) == Md5Hex(m_root + signedPart + m_privateKey);

        const std::size_t question = signedPart.find('?');
        std::string path = signedPart.substr(0u, question);
        // rfind at position 0 tests for a prefix: "/api/game/v1/users/auth/" becomes
        // "/users/auth/", the form under which scripts are stored.
        if (path.rfind(API_BASE, 0u) == 0u) path.erase(0u, std::char_traits<char>::length(API_BASE));
        request.m_path = path;
        request.m_query = (question == std::string::npos) ? std::string() : signedPart.substr(question + 1u);
        // The format the client asks for is kept apart, so tests compare the rest of the query.
        for (const char* format : {"&format=", "format="})
        {
            const std::size_t found = request.m_query.find(format);
            // The form without "&" counts just at the start of the query, so a longer parameter
            // name that ends in "format" isn't taken for it.
            if (found == std::string::npos || (format[0] != '&' && found != 0u)) continue;
            // Searching from found + 1 skips the parameter's own "&". For
            // "a=1&format=keypair&b=2", found is 3 and end is 18, which gives "keypair" and leaves
            // "a=1&b=2".
            const std::size_t end = request.m_query.find('&', found + 1u);
            request.m_format = request.m_query.substr(found + std::char_traits<char>::length(format), (end == std::string::npos ? request.m_query.size() : end) - found - std::char_traits<char>::length(format));
            request.m_query.erase(found, (end == std::string::npos ? request.m_query.size() : end) - found);
            break;
        }

        const bool valid = request.m_signatureValid;
        // A wrong signature bypasses NextScript, so it uses up no queued script.
        Script script = valid ? NextScript(request) : Script{gjReplyBody({{"success", "false"}, {"message", "The signature you entered for the request is invalid."}})};
        // Like the service, a request that names no format is answered in JSON.
        if (request.m_format != "keypair" && script.m_action == Action::Reply) script.m_body = "{\"response\":{\"success\":\"true\"}}";
        {
            // Recorded before the delay and the answer, so a client that has its answer will find
            // its request in Requests(); hanging and dropped requests are listed too. The move
            // comes after the last use of request.
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(std::move(request));
        }
        ++served;

        if (script.m_action == Action::Hang)
        {
            // Until the client gives up or the service stops.
            while (!m_stop)
            {
                // Whatever the client still sends is read and thrown away; a result of 0 or less
                // shows that it has gone.
                if (WaitOrStop(socket, POLL_STEP_MS) && recv(socket, buffer, sizeof(buffer), 0) <= 0) break;
            }
            break;
        }
        // The delay is slept in short slices so that stopping the service cuts it short.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(script.m_delayMs);
        while (!m_stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (script.m_action == Action::Drop) break;
        // Read once, so that the Connection header and the decision to close agree even if a test
        // switches the setting meanwhile.
        const bool keepAlive = m_keepAlive;
        SendAll(socket, "HTTP/1.1 " + std::to_string(script.m_status) + " " + (script.m_status == 200 ? "OK" : "Error") +
                            "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(script.m_body.size()) +
                            (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n") + script.m_body);
        if (!keepAlive) break;
    }
    close(socket);
}

// Sources are tried in order: the path's queue, the responder, the standing reply, then a failure
// body that names the path. A queued script is removed when taken, while a standing one is copied
// and stays.
gjStandInService::Script gjStandInService::NextScript(const Request& request)
{
    const std::string& path = request.m_path;
    Responder responder;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto queued = m_queued.find(path);
        if (queued != m_queued.end() && !queued->second.empty())
        {
            Script script = std::move(queued->second.front());
            queued->second.pop_front();
            return script;
        }
        // Copied under the lock but called after its release, so a responder may itself call
        // SetReply or Requests. Several connections can run it at once, so state it shares needs
        // its own guard.
        responder = m_responder;
    }
    Script computed;
    // When the responder returns false, whatever it wrote to computed is discarded.
    if (responder && responder(request, &computed)) return computed;

    std::lock_guard<std::mutex> guard(m_lock);
    const auto standing = m_replies.find(path);
    if (standing != m_replies.end()) return standing->second;
    return Script{gjReplyBody({{"success", "false"}, {"message", "Unknown request " + path}})};
}

// True when there is something to read or the connection has ended or failed, so a following recv
// won't block. It doesn't look at m_stop itself; the callers' loops do that between waits.
bool gjStandInService::WaitOrStop(int socket, int milliseconds) const
{
    pollfd ready = {socket, POLLIN, 0};
    return poll(&ready, 1, milliseconds) > 0;
}

// The pair {"success", "true"} becomes the line success:"true". Pairs keep their order, and an
// empty list gives an empty body.
std::string gjReplyBody(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string body;
    for (const auto& pair : pairs) body += pair.first + ":\"" + pair.second + "\"\n";
    return body;
}
