// The request transport. Pending calls live in one list in order of sending; a call leaves the
// list before its processor and outputs run, because they may send new requests (appended to
// the list) or wait for others (running Update again), and such a request must never join a
// call whose reply has been read already. Easy handles are always detached from the multi handle
// before the call that owns their reply buffer goes away.
#include "online/gjNetwork.h"

#include <algorithm>
#include <string_view>

#include <curl/curl.h>

#include "online/gjAPI.h"
#include "online/gjErrorLog.h"
#include "online/gjMd5.h"
#include "online/gjText.h"

namespace
{
constexpr std::string_view GJ_API_PATH = "/api/game/v1";
constexpr std::string_view GJ_POST_MARKER = "&POST";

// libcurl's global set-up is not thread-safe and must run only once per process, so it lives in
// one static object that cleans up at exit.
class gjCurlGlobal final
{
public:
    gjCurlGlobal()
    : m_ready(curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK)
    {
    }
    ~gjCurlGlobal()
    {
        if (m_ready) curl_global_cleanup();
    }
    bool IsReady() const { return m_ready; }

private:
    bool m_ready;
};

bool PrepareCurl()
{
    static gjCurlGlobal s_global;
    return s_global.IsReady();
}

// The user token travels in the URL, so it may only go encrypted, or to this machine itself. The
// root is parsed rather than matched by prefix: "http://127.0.0.1:1@elsewhere" names the host
// "elsewhere" with a user part, and no user part is accepted at all.
bool IsAllowedUrl(std::string_view url)
{
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    const std::string_view scheme = url.substr(0u, schemeEnd);
    if (scheme != "http" && scheme != "https") return false;

    const std::string_view rest = url.substr(schemeEnd + 3u);
    const std::string_view authority = rest.substr(0u, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

    std::string_view host = authority;
    std::string_view port;
    if (authority.front() == '[')
    {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0u, close + 1u);
        const std::string_view after = authority.substr(close + 1u);
        if (!after.empty() && after.front() != ':') return false;
        if (!after.empty()) port = after.substr(1u);
    }
    else
    {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0u, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1u);
    }
    if (host.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return false;

    if (scheme == "https") return true;
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// Requests that change something at the service. libcurl re-sends a request on its own when a
// reused connection turns out dead after the request went out, and the service may have read
// (and stored) it by then, so these always go on a fresh connection that nothing reuses.
bool HasSideEffect(std::string_view key, bool post)
{
    if (post) return true;
    const std::string_view path = key.substr(0u, key.find('?'));
    for (const std::string_view changing : {"/scores/add/", "/trophies/add-achieved/", "/data-store/set/", "/data-store/update/", "/data-store/remove/"})
    {
        if (path.size() >= changing.size() && path.substr(path.size() - changing.size()) == changing) return true;
    }
    return false;
}

CURL* Easy(void* handle)
{
    return static_cast<CURL*>(handle);
}
CURLM* Multi(void* handle)
{
    return static_cast<CURLM*>(handle);
}
}

gjNetwork::gjCall::gjCall(std::string key)
: m_httpStatus(0)
, m_easyHandle(nullptr)
, m_form(nullptr)
, m_key(std::move(key))
{
}

gjNetwork::gjCall::~gjCall()
{
    curl_mime_free(m_form);
}

gjNetwork::gjNetwork(gjAPI* api, gjConnection connection)
: m_multiHandle(nullptr)
, m_running(0)
, m_api(api)
, m_connection(std::move(connection))
, m_closed(false)
, m_lastHttpStatus(0)
{
    m_calls.reserve(16u);
    // "https://host/" and "https://host" name the same root, and the signature must cover the
    // URL exactly as it is sent, so the root is written one way only.
    while (!m_connection.m_serviceRoot.empty() && m_connection.m_serviceRoot.back() == '/') m_connection.m_serviceRoot.pop_back();
}

gjNetwork::~gjNetwork()
{
    Shutdown();
    if (m_multiHandle) curl_multi_cleanup(Multi(m_multiHandle));
}

int gjNetwork::Update()
{
    if (m_calls.empty()) return 0;

    curl_multi_perform(Multi(m_multiHandle), &m_running);

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(m_multiHandle), &queued))
    {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;

        // Detaching the handle drops its message, so everything needed is read before.
        curl_multi_remove_handle(Multi(m_multiHandle), easy);

        std::unique_ptr<gjCall> call;
        const auto found = std::find_if(m_calls.begin(), m_calls.end(), [easy](const auto& pending) { return pending->m_easyHandle == easy; });
        if (found != m_calls.end())
        {
            call = std::move(*found);
            m_calls.erase(found);
        }

        if (call)
        {
            if (code != CURLE_OK)
            {
                LogClientError("Network Error: sending non-blocking request failed <" + RemoveUserToken(call->GetKey()) + ">");
                LogClientError(std::string("Network Error: ") + curl_easy_strerror(code));
            }
            else
            {
                call->m_httpStatus = ReadHttpStatus(easy, call->GetKey());
            }
            call->Finish(code == CURLE_OK);
            call->m_easyHandle = nullptr;
        }
        curl_easy_cleanup(easy);
    }
    return 1;
}

void gjNetwork::WaitFor(int seconds)
{
    const std::int64_t start = Now();
    while ((seconds == 0 || Now() <= start + seconds) && Update())
    {
        // Sleeps until a transfer's socket is ready or the short wait is over, instead of
        // spinning on the processor.
        curl_multi_poll(Multi(m_multiHandle), nullptr, 0u, GJ_POLL_WAIT_MS, nullptr);
    }
}

void gjNetwork::Shutdown()
{
    if (m_closed) return;
    WaitFor(GJ_DRAIN_SECONDS);

    m_closed = true;
    while (!m_calls.empty())
    {
        gjCall* call = m_calls.front().get();
        LogClientError("Network Error: session had to be killed <" + RemoveUserToken(call->GetKey()) + ">");
        Cancel(call);
    }
}

gjNetwork::gjCall* gjNetwork::FindPending(const std::string& key) const
{
    for (const auto& call : m_calls)
    {
        if (call->GetKey() == key) return call.get();
    }
    return nullptr;
}

void gjNetwork::Cancel(gjCall* call)
{
    const auto found = std::find_if(m_calls.begin(), m_calls.end(), [call](const auto& pending) { return pending.get() == call; });
    if (!call || found == m_calls.end()) return;

    // The transfer writes into the call's reply, so it stops before the call can go.
    std::unique_ptr<gjCall> owned = std::move(*found);
    m_calls.erase(found);
    CURL* easy = Easy(owned->m_easyHandle);
    curl_multi_remove_handle(Multi(m_multiHandle), easy);
    owned->m_easyHandle = nullptr;

    owned->Finish(false);
    curl_easy_cleanup(easy);
}

void gjNetwork::CancelTarget(const void* target)
{
    // Searched afresh after each cancel: the cancelled call's outputs may change the list.
    while (true)
    {
        const auto found = std::find_if(m_calls.begin(), m_calls.end(), [target](const auto& pending) { return pending->IsFor(target); });
        if (found == m_calls.end()) return;
        Cancel(found->get());
    }
}

std::int64_t gjNetwork::Now() const
{
    return m_connection.m_clock ? m_connection.m_clock() : CurrentTimeSeconds();
}

int gjNetwork::PrepareTransfer(const std::string& request, const std::string& key, std::string* reply, void** easyHandle, curl_mime** form)
{
    // Outputs that run while the transport shuts down cannot send anything more.
    if (m_closed) return GJ_NO_NETWORK;

    const std::string& privateKey = m_api->PrivateKey();
    if (privateKey.empty())
    {
        LogClientError("Network Error: no private key in this build, request not sent <" + RemoveUserToken(key) + ">");
        return GJ_NO_NETWORK;
    }

    // A request that names its own scheme near its start is absolute; all others are API paths.
    const bool absolute = request.substr(0u, 8u).find("://") != std::string::npos;
    std::string url = absolute ? std::string() : m_connection.m_serviceRoot + std::string(GJ_API_PATH);
    url += key;
    if (!IsAllowedUrl(url))
    {
        LogClientError("Network Error: request refused without HTTPS <" + RemoveUserToken(key) + ">");
        return GJ_NO_NETWORK;
    }

    CURL* easy = PrepareCurl() ? curl_easy_init() : nullptr;
    if (!easy)
    {
        LogClientError("Network Error: cannot establish curl session");
        return GJ_NO_NETWORK;
    }

    const bool post = key.size() != request.size();
    if (post)
    {
        // One form field "data" holds the body behind the marker.
        *form = curl_mime_init(easy);
        curl_mimepart* part = *form ? curl_mime_addpart(*form) : nullptr;
        if (part)
        {
            curl_mime_name(part, "data");
            curl_mime_data(part, request.data() + key.size() + GJ_POST_MARKER.size(), request.size() - key.size() - GJ_POST_MARKER.size());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, *form);
    }

    // The service's default format may be another one; the client reads key-value pairs only.
    if (url.find("format=") == std::string::npos) url += (url.find('?') == std::string::npos ? "?format=keypair" : "&format=keypair");
    // The signature covers exactly the URL that is sent in front of it, with the private key.
    url += "&signature=" + ComputeMd5Hex(url + privateKey);

    reply->clear();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendResponse);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, reply);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, m_connection.m_connectTimeoutMs);
    // Every request, POST included, has a total limit, or a stalled service would hold a
    // blocking caller (or the drain at exit) forever.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, m_connection.m_transferTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // Signals would reach the game's own handlers; timeouts then rely on the threaded resolver.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (HasSideEffect(key, post))
    {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }

    *easyHandle = easy;
    return GJ_OK;
}

int gjNetwork::SendBlockingRequest(const std::string& request, const std::string& key, std::string* reply)
{
    void* easy = nullptr;
    curl_mime* form = nullptr;
    const int prepared = PrepareTransfer(request, key, reply, &easy, &form);
    if (prepared != GJ_OK) return prepared;

    const CURLcode code = curl_easy_perform(Easy(easy));
    m_lastHttpStatus = (code == CURLE_OK) ? ReadHttpStatus(easy, key) : 0;
    curl_easy_cleanup(Easy(easy));
    curl_mime_free(form);

    if (code != CURLE_OK)
    {
        LogClientError("Network Error: sending direct request failed <" + RemoveUserToken(key) + ">");
        LogClientError(std::string("Network Error: ") + curl_easy_strerror(code));
        return GJ_API_FAILED;
    }
    return GJ_OK;
}

int gjNetwork::StartCall(const std::string& request, std::unique_ptr<gjCall> call)
{
    const int prepared = PrepareTransfer(request, call->GetKey(), &call->m_reply, &call->m_easyHandle, &call->m_form);
    if (prepared != GJ_OK) return prepared;

    // Set up with the first transfer (libcurl is set up by then): libcurl's global set-up starts
    // its TLS library, which makes about 2.3 MiB of the process resident, and a player who never
    // goes online sends nothing.
    if (!m_multiHandle) m_multiHandle = curl_multi_init();
    if (!m_multiHandle || curl_multi_add_handle(Multi(m_multiHandle), Easy(call->m_easyHandle)) != CURLM_OK)
    {
        curl_easy_cleanup(Easy(call->m_easyHandle));
        LogClientError("Network Error: cannot establish curl session");
        return GJ_NO_NETWORK;
    }
    curl_multi_perform(Multi(m_multiHandle), &m_running);
    m_calls.push_back(std::move(call));
    return GJ_OK;
}

long gjNetwork::ReadHttpStatus(void* easy, const std::string& key)
{
    long status = 0;
    curl_easy_getinfo(Easy(easy), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) LogClientError("Network Error: request <" + RequestPath(key) + "> answered with HTTP status " + std::to_string(status));
    return status;
}

std::string gjNetwork::RequestKey(const std::string& request)
{
    return request.substr(0u, request.find(GJ_POST_MARKER));
}

std::size_t AppendResponse(char* data, std::size_t size, std::size_t count, void* reply)
{
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

std::string RequestPath(const std::string& request)
{
    return request.substr(0u, request.find('?'));
}

void LogUnusableReply(const std::string& request, long httpStatus)
{
    LogClientError("API Error: no usable reply to <" + RequestPath(request) + "> (HTTP status " + std::to_string(httpStatus) + ")");
}

std::string RemoveUserToken(const std::string& request)
{
    std::string text = request;
    for (const std::string_view marker : {"?user_token=", "&user_token="})
    {
        for (std::size_t found = text.find(marker); found != std::string::npos; found = text.find(marker, found + marker.size()))
        {
            const std::size_t start = found + marker.size();
            const std::size_t end = text.find('&', start);
            text.erase(start, (end == std::string::npos ? text.size() : end) - start);
        }
    }
    return text;
}
