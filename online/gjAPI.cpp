// The client root: construction and deletion, the per-frame update, login, logout and sessions.
#include "online/gjAPI.h"

#include <cstdint>

#include "online/gjErrorLog.h"
#include "online/gjReply.h"
#include "online/gjText.h"

namespace
{
// Flags and filters ride in the untyped processor data as integers, so no object has to live
// as long as the request.
void* FlagData(bool flag)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(flag ? 1u : 0u));
}
}

gjAPI::gjAPI(int gameId, const std::string& privateKey, gjConnection connection)
: m_gameId(gameId)
, m_privateKey(privateKey)
, m_nextPingTime(0)
, m_sessionActive(false)
, m_sessionOpen(false)
, m_connected(false)
, m_loginSerial(0u)
, m_gameIdText(IntToText(gameId))
{
    ResetErrorLog();

    m_network = std::make_unique<gjNetwork>(this, std::move(connection));
    m_users = std::make_unique<gjInterUser>(this, m_network.get());
    m_trophies = std::make_unique<gjInterTrophy>(this, m_network.get());
    m_scores = std::make_unique<gjInterScore>(this, m_network.get());
    m_globalStore = std::make_unique<gjInterDataStore>(GJ_STORE_GLOBAL, this, m_network.get());
    m_userStore = std::make_unique<gjInterDataStore>(GJ_STORE_USER, this, m_network.get());
    m_fileCache = std::make_unique<gjInterFileCache>();

    if (m_gameId) m_scores->FetchScoreTables(nullptr, this, &gjAPI::IgnoreOutput, nullptr);
}

gjAPI::~gjAPI()
{
    Logout();

    // Outputs and processors may still run while the transport drains and cancels, and they
    // reach every part of the client, so all of it stays whole until the transport is done.
    m_network->Shutdown();
    m_network.reset();
    m_users.reset();
    m_trophies.reset();
    m_scores.reset();
    m_globalStore.reset();
    m_userStore.reset();
    m_fileCache.reset();
}

void gjAPI::SetGame(int gameId, const std::string& privateKey)
{
    m_gameId = gameId;
    m_privateKey = privateKey;
    m_gameIdText = IntToText(gameId);
    if (m_gameId) m_scores->FetchScoreTables(nullptr, this, &gjAPI::IgnoreOutput, nullptr);
}

void gjAPI::ClearCaches()
{
    m_users->ClearCache();
    m_trophies->ResetCache(true);
    m_scores->ClearCache();
    m_globalStore->ClearCache();
    m_userStore->ClearCache();
    m_fileCache->Clear();
}

void gjAPI::Update()
{
    m_network->Update();

    if (m_connected && m_nextPingTime)
    {
        const std::int64_t now = m_network->Now();
        if (now >= m_nextPingTime)
        {
            m_nextPingTime = now + GJ_PING_INTERVAL;
            // A session the service never opened cannot be pinged: the open is tried again.
            if (m_sessionOpen)
                PingSession(m_sessionActive);
            else
                SendSessionRequest(GJ_SESSION_OPEN);
        }
    }
}

int gjAPI::OpenSession()
{
    if (!m_connected) return GJ_NO_USER;
    m_sessionOpen = false;
    if (SendSessionRequest(GJ_SESSION_OPEN) != GJ_OK) return GJ_API_FAILED;

    m_sessionActive = true;
    m_nextPingTime = m_network->Now() + GJ_PING_INTERVAL;
    return GJ_OK;
}

int gjAPI::PingSession(bool active)
{
    if (!m_connected) return GJ_NO_USER;
    return SendSessionRequest(active ? GJ_SESSION_PING_ACTIVE : GJ_SESSION_PING_IDLE);
}

int gjAPI::CloseSession()
{
    if (!m_connected) return GJ_NO_USER;
    if (SendSessionRequest(GJ_SESSION_CLOSE) != GJ_OK) return GJ_API_FAILED;

    m_nextPingTime = 0;
    m_sessionOpen = false;
    return GJ_OK;
}

int gjAPI::Logout()
{
    if (!m_connected) return GJ_NO_USER;

    m_trophies->ResetCache(false);
    m_userStore->ClearCache();
    if (m_nextPingTime) CloseSession();

    ForgetUser();
    m_connected = false;
    m_sessionOpen = false;
    ++m_loginSerial;
    return GJ_OK;
}

int gjAPI::SendLogin(bool openSession, const std::string& name, const std::string& token, bool blocking, std::unique_ptr<gjNetwork::sOutput<int>> output)
{
    if (m_connected) return GJ_WRONG_STATE;
    if (name.empty() || token.empty())
    {
        if (!blocking && output) output->Execute(GJ_BAD_ARGUMENT);
        return GJ_BAD_ARGUMENT;
    }

    // Name and token stay stored while the request is on its way; only the reply connects.
    m_userName = name;
    m_userToken = token;
    m_escapedUserName = EscapeUrlText(name);
    m_escapedUserToken = EscapeUrlText(token);

    const std::string request = "/users/auth/?game_id=" + m_gameIdText + UserQuery();
    if (!blocking) return m_network->SendAndProcess<gjAPI, int>(request, false, this, &gjAPI::ProcessLogin, FlagData(openSession), nullptr, std::move(output));

    // A service that cannot be reached is no refusal of the credentials.
    std::string reply;
    if (m_network->SendApiRequest<gjAPI, int>(request, &reply, this, &gjAPI::ProcessLogin, FlagData(openSession), nullptr) != GJ_OK)
    {
        ForgetUser();
        return GJ_NO_NETWORK;
    }
    return ProcessLogin(reply, FlagData(openSession), nullptr);
}

int gjAPI::ProcessLogin(const std::string& reply, void* processorData, int* out)
{
    std::vector<gjRecord> items;
    int result = GJ_OK;
    if (ParseKeyValueLines(reply, &items) == GJ_OK)
    {
        m_connected = true;
        ++m_loginSerial;
        if (processorData) OpenSession();
        m_users->FetchUser(0, nullptr, this, &gjAPI::IgnoreOutput, nullptr);
        m_trophies->FetchTrophies(0, nullptr, this, &gjAPI::IgnoreOutput, nullptr);
        if (m_userStore->CopyFromCache(nullptr) == GJ_NO_DATA) m_userStore->FetchKeys(this, &gjAPI::IgnoreOutput, nullptr);
    }
    else
    {
        LogClientError("API Error: could not authenticate user <" + m_userName + ">");
        ForgetUser();
        // Only an explicit refusal of the credentials means wrong credentials; anything else
        // means no usable answer, and a refused signature is the build's fault, logged by the
        // parser. The parser always leaves a first item to look at.
        const bool refused = items.front().Get("success") == "false" && !IsSignatureRefusal(items.front());
        result = refused ? GJ_API_FAILED : GJ_NO_NETWORK;
    }

    if (!out) return result;
    *out = result;
    return GJ_OK;
}

int gjAPI::ProcessSession(const std::string& reply, void* processorData, std::string* out)
{
    if (out) *out = reply;

    const int kind = static_cast<int>(reinterpret_cast<std::uintptr_t>(processorData));
    std::vector<gjRecord> items;
    const int parsed = ParseKeyValueLines(reply, &items);
    // A reply that arrives after a logout or a close concerns no session of this client.
    if (!m_connected || !m_nextPingTime || kind == GJ_SESSION_CLOSE) return GJ_OK;

    if (parsed == GJ_OK)
    {
        if (kind == GJ_SESSION_OPEN) m_sessionOpen = true;
        return GJ_OK;
    }
    LogClientError("API Error: session request failed <" + RequestPath(SessionRequest(kind)) + ">");

    // The service closes sessions it has not heard of for a while: open a new one at once. A
    // failed open is tried again at the next ping time.
    if (kind == GJ_SESSION_OPEN)
        m_sessionOpen = false;
    else if (items.front().Get("message").find("Could not find an open session") != std::string::npos)
        OpenSession();
    return GJ_OK;
}

std::string gjAPI::UserQuery() const
{
    return "&username=" + m_escapedUserName + "&user_token=" + m_escapedUserToken;
}

std::string gjAPI::SessionRequest(int kind) const
{
    const std::string common = "?game_id=" + m_gameIdText + UserQuery();
    switch (kind)
    {
    case GJ_SESSION_OPEN: return "/sessions/open/" + common;
    case GJ_SESSION_PING_ACTIVE: return "/sessions/ping/" + common + "&status=active";
    case GJ_SESSION_PING_IDLE: return "/sessions/ping/" + common + "&status=idle";
    default: return "/sessions/close/" + common;
    }
}

int gjAPI::SendSessionRequest(int kind)
{
    void* data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(kind));
    return m_network->SendAndProcess<gjAPI, std::string>(SessionRequest(kind), false, this, &gjAPI::ProcessSession, data, nullptr,
                                                         gjNetwork::MakeOutput<std::string>(this, &gjAPI::IgnoreOutput, nullptr));
}

void gjAPI::ForgetUser()
{
    m_userName.clear();
    m_userToken.clear();
    m_escapedUserName.clear();
    m_escapedUserToken.clear();
}
