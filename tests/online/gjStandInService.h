// A stand-in of the online game service for tests and benchmarks: a small HTTP server on
// 127.0.0.1 at a free port, on its own thread, that checks each request's signature (with
// GLib's MD5), records every request and answers each API path from scripted replies.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class gjStandInService final
{
public:
    enum class Action
    {
        Reply,   // answer with the body after the delay
        Hang,    // read the request and never answer
        Drop,    // read the request and close the connection without an answer after the delay
    };

    struct Script
    {
        std::string m_body;
        int m_delayMs = 0;
        Action m_action = Action::Reply;
        int m_status = 200;   // the answer's HTTP status
    };

    struct Request
    {
        std::string m_method;
        std::string m_path;     // below the API base, e.g. "/users/auth/"
        std::string m_query;    // without the signature parameter
        std::string m_body;
        std::string m_format;   // the "format" parameter, kept out of the query
        bool m_signatureValid = false;
        int m_connection = 0;   // which connection carried it, counted from 0
        bool m_onReusedConnection = false;   // an earlier request came on the same connection
    };

    explicit gjStandInService(std::string privateKey);
    ~gjStandInService();

    gjStandInService(const gjStandInService&) = delete;
    gjStandInService& operator=(const gjStandInService&) = delete;

    // "http://127.0.0.1:<port>", the service root to hand the client.
    const std::string& Root() const { return m_root; }

    // Every request to the path gets this script until it is replaced.
    void SetReply(const std::string& path, Script script);
    void SetReply(const std::string& path, const std::string& body) { SetReply(path, Script{body}); }
    // One-shot scripts, used in order before the standing one.
    void QueueReply(const std::string& path, Script script);
    // Computes the answer of every request that has no one-shot script queued, before the
    // standing scripts are tried; false passes the request on to them. Runs on the connection's
    // thread, outside the service's lock. Requests with a wrong signature never reach it.
    using Responder = std::function<bool(const Request& request, Script* script)>;
    void SetResponder(Responder responder);
    // Answers keep their connection open for the next request, as the real service does.
    void SetKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }

    std::vector<Request> Requests() const;
    std::vector<Request> Requests(const std::string& path) const;
    // "path?query" of every request, sorted: non-blocking requests arrive in no fixed order.
    std::vector<std::string> RequestSet() const;
    void ClearRequests();

    // A loopback port on which nothing listens: connecting there is refused.
    static int ClosedPort();

private:
    void AcceptLoop();
    void Serve(int socket, int connection);
    Script NextScript(const Request& request);
    bool WaitOrStop(int socket, int milliseconds) const;

    std::string m_privateKey;
    std::string m_root;
    int m_listenSocket;
    std::atomic<bool> m_stop;
    std::atomic<bool> m_keepAlive;
    std::thread m_acceptThread;

    mutable std::mutex m_lock;
    std::vector<std::thread> m_connections;           // Guarded by m_lock.
    std::vector<Request> m_requests;                  // Guarded by m_lock.
    std::map<std::string, Script> m_replies;          // Guarded by m_lock.
    std::map<std::string, std::deque<Script>> m_queued;   // Guarded by m_lock.
    Responder m_responder;                            // Guarded by m_lock.
};

// A key-value reply body: one line per pair, each value in double quotes.
std::string gjReplyBody(const std::vector<std::pair<std::string, std::string>>& pairs);
