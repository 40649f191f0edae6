// The client's data stores, global and the logged-in user's: their items and the keys request.
#include "online/gjAPI.h"

#include <cstdint>

#include "online/gjReply.h"

// Holds the items of one store by key and fills them from the service's list of keys. FetchKeys
// builds the request, and ProcessKeys turns the records of the reply into items. The map keeps
// ownership: the pointers handed out by GetItem and in the output maps end with ClearCache. The
// mode set here decides whether the login matters, since only GJ_STORE_USER requires a connected
// user, answers from held items and compares login serials.
gjAPI::gjInterDataStore::gjInterDataStore(int mode, gjAPI* api, gjNetwork* network)
: m_mode(mode)
, m_api(api)
, m_network(network)
{
}

gjAPI::gjInterDataStore::~gjInterDataStore() = default;

void gjAPI::gjInterDataStore::ClearCache()
{
    m_items.clear();
}

gjDataItem* gjAPI::gjInterDataStore::GetItem(const std::string& key)
{
    // The lookup inserts an empty slot for a missing key, which is filled at once so that no null
    // item stays in the map.
    auto& item = m_items[key];
    if (!item)
    {
        gjRecord record;
        record["key"] = key;
        item = std::make_unique<gjDataItem>(record, m_mode);
    }
    return item.get();
}

int gjAPI::gjInterDataStore::CopyFromCache(gjDataItemMap* out)
{
    if (m_items.empty()) return GJ_NO_DATA;
    if (out)
    {
        for (const auto& entry : m_items) (*out)[entry.first] = entry.second.get();
    }
    return GJ_OK;
}

int gjAPI::gjInterDataStore::FetchKeys(std::unique_ptr<gjNetwork::sOutput<gjDataItemMap>> output)
{
    std::string request = "/data-store/get-keys/?game_id=" + m_api->GameIdText();
    void* login = nullptr;
    if (m_mode == GJ_STORE_USER)
    {
        if (!m_api->IsConnected()) return GJ_NO_USER;

        gjDataItemMap items;
        // An empty user store gives GJ_NO_DATA here, so a user without keys is asked for again on
        // each call.
        if (CopyFromCache(&items) == GJ_OK)
        {
            if (output) output->Execute(items);
            return GJ_OK;
        }
        request += m_api->UserQuery();
        // The serial travels as the pointer's value, so nothing is allocated or freed; ProcessKeys
        // casts it back.
        login = reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_api->LoginSerial()));
    }
    return m_network->SendAndProcess<gjInterDataStore, gjDataItemMap>(request, false, this, &gjInterDataStore::ProcessKeys, login, nullptr, std::move(output));
}

int gjAPI::gjInterDataStore::ProcessKeys(const std::string& reply, void* processorData, gjDataItemMap* out)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse data store items") != GJ_OK) return GJ_API_FAILED;
    // The keys of a user whose login has ended since: held, they would stand for the current
    // user's, whose own would then never be asked for.
    if (m_mode == GJ_STORE_USER && static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(processorData)) != m_api->LoginSerial()) return GJ_WRONG_STATE;

    for (const gjRecord& item : items)
    {
        // A key listed twice finds its item held the second time. The out receives this reply's
        // keys, not the whole store.
        auto& held = m_items[item.Get("key")];
        if (!held) held = std::make_unique<gjDataItem>(item, m_mode);
        if (out) (*out)[held->GetKey()] = held.get();
    }
    return GJ_OK;
}
