// The client's user cache: lookups by id and name, fetches and the "/users/" reply.
#include "online/gjAPI.h"

#include "online/gjErrorLog.h"
#include "online/gjReply.h"
#include "online/gjText.h"

// Keeps the users fetched so far in a map by id and answers lookups by id or name from it before
// asking the service. A fetch looks in the map and passes what it found, or null, to
// ServeOrRequest, which either answers at once or sends a request whose reply ProcessUser enters
// into the map. The map owns the users and callers get bare pointers. Two made-up users, 0 for
// "not found" and -1 for the guest, are entered here because the fallbacks read entry 0 without
// checking for it.
gjAPI::gjInterUser::gjInterUser(gjAPI* api, gjNetwork* network)
: m_api(api)
, m_network(network)
{
    const std::string avatar = network->ServiceRoot() + "/img/no-avatar-1.png";

    gjRecord notFound;
    notFound["id"] = "0";
    notFound["username"] = "NOT FOUND";
    notFound["type"] = "Guest";
    notFound["avatar_url"] = avatar;
    m_users[0] = std::make_unique<gjUser>(notFound, api);

    gjRecord guest;
    guest["id"] = "-1";
    guest["username"] = "Guest";
    guest["type"] = "Guest";
    guest["avatar_url"] = avatar;
    m_users[-1] = std::make_unique<gjUser>(guest, api);
}

gjAPI::gjInterUser::~gjInterUser() = default;

void gjAPI::gjInterUser::ClearCache()
{
    // Destroys the fetched users, so pointers handed out for them earlier must not be used
    // afterwards. The two made-up users stay.
    std::erase_if(m_users, [](const auto& entry) { return entry.first != 0 && entry.first != -1; });
}

int gjAPI::gjInterUser::FindCached(int id, gjUser** out) const
{
    const auto found = m_users.find(id);
    if (found == m_users.end()) return GJ_NO_DATA;
    if (out) *out = found->second.get();
    return GJ_OK;
}

int gjAPI::gjInterUser::FindCached(const std::string& name, gjUser** out) const
{
    // The map is keyed by id, so a name needs a walk through the entries; the comparison is exact,
    // case included.
    for (const auto& entry : m_users)
    {
        if (entry.second->GetName() != name) continue;
        if (out) *out = entry.second.get();
        return GJ_OK;
    }
    return GJ_NO_DATA;
}

int gjAPI::gjInterUser::FetchUser(const std::string& name, gjUser** out, std::unique_ptr<gjNetwork::sOutput<gjUser*>> output)
{
    if (name.empty()) return GJ_BAD_ARGUMENT;

    gjUser* cached = nullptr;
    // The result can be ignored: on a miss the pointer stays null, which makes ServeOrRequest send
    // the request.
    FindCached(name, &cached);
    return ServeOrRequest(cached, "/users/?game_id=" + m_api->GameIdText() + "&username=" + EscapeUrlText(name), out, std::move(output));
}

int gjAPI::gjInterUser::FetchUser(int id, gjUser** out, std::unique_ptr<gjNetwork::sOutput<gjUser*>> output)
{
    // Here 0 means the user named by the API object, not map entry 0. GetUser(0) differs: it finds
    // entry 0 in the map first and returns the "not found" user.
    if (id == 0)
    {
        if (m_api->UserName().empty()) return GJ_BAD_ARGUMENT;
        return FetchUser(m_api->UserName(), out, std::move(output));
    }

    gjUser* cached = nullptr;
    FindCached(id, &cached);
    return ServeOrRequest(cached, "/users/?game_id=" + m_api->GameIdText() + "&user_id=" + IntToText(id), out, std::move(output));
}

gjUser* gjAPI::gjInterUser::GetUser(const std::string& name)
{
    gjUser* user = nullptr;
    if (FindCached(name, &user) == GJ_OK || FetchUser(name, &user) == GJ_OK) return user;
    return m_users[0].get();
}

gjUser* gjAPI::gjInterUser::GetUser(int id)
{
    gjUser* user = nullptr;
    if (FindCached(id, &user) == GJ_OK || FetchUser(id, &user) == GJ_OK) return user;
    return m_users[0].get();
}

gjUser* gjAPI::gjInterUser::GetLoggedInUser()
{
    return m_api->IsConnected() ? GetUser(m_api->UserName()) : m_users[0].get();
}

int gjAPI::gjInterUser::ProcessUser(const std::string& reply, void*, gjUser** out)
{
    std::vector<gjRecord> items;
    if (ParseKeyValueLines(reply, &items) != GJ_OK)
    {
        LogClientError("API Error: could not parse user");
        if (out) *out = m_users[0].get();
        return GJ_API_FAILED;
    }

    auto user = std::make_unique<gjUser>(items.front(), m_api);
    auto& cached = m_users[user->GetId()];
    // A user already in the map is kept and the new copy dropped, so pointers handed out stay
    // valid, but newer data for that id is not taken over until ClearCache.
    if (!cached) cached = std::move(user);
    if (out) *out = cached.get();
    return GJ_OK;
}

int gjAPI::gjInterUser::ServeOrRequest(gjUser* cached, const std::string& request, gjUser** out, std::unique_ptr<gjNetwork::sOutput<gjUser*>> output)
{
    if (cached)
    {
        // With both given, out wins and the output is not run. From the cache the output runs
        // before this call returns.
        if (out)
            *out = cached;
        else if (output)
            output->Execute(cached);
        return GJ_OK;
    }
    return m_network->SendAndProcess<gjInterUser, gjUser*>(request, out != nullptr, this, &gjInterUser::ProcessUser, nullptr, out, std::move(output));
}
