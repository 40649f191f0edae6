// The client's score-table cache and the "/scores/tables/" reply.
#include "online/gjAPI.h"

#include "online/gjReply.h"
#include "online/gjText.h"

gjAPI::gjInterScore::gjInterScore(gjAPI* api, gjNetwork* network)
: m_api(api)
, m_network(network)
{
    gjRecord notFound;
    notFound["id"] = "0";
    notFound["name"] = "NOT FOUND";
    m_tables[0] = std::make_unique<gjScoreTable>(notFound, api);
}

gjAPI::gjInterScore::~gjInterScore() = default;

gjScoreTable* gjAPI::gjInterScore::GetScoreTable(int id)
{
    if (m_tables.size() < 2u)
    {
        m_network->WaitFor(2);
        if (m_tables.size() < 2u)
        {
            gjScoreTableMap fetched;
            FetchScoreTables(&fetched);
        }
    }

    if (id == 0) return gjScoreTable::GetPrimary() ? gjScoreTable::GetPrimary() : m_tables[0].get();
    const auto found = m_tables.find(id);
    return (found != m_tables.end()) ? found->second.get() : m_tables[0].get();
}

int gjAPI::gjInterScore::FetchScoreTables(gjScoreTableMap* out, std::unique_ptr<gjNetwork::sOutput<gjScoreTableMap>> output)
{
    // A tables reply on its way may fill the cache within the second.
    if (out && m_tables.size() < 2u) m_network->WaitFor(1);

    if (m_tables.size() > 1u)
    {
        if (out)
        {
            CopyFromCache(out);
        }
        else if (output)
        {
            gjScoreTableMap tables;
            CopyFromCache(&tables);
            output->Execute(tables);
        }
        return GJ_OK;
    }

    return m_network->SendAndProcess<gjInterScore, gjScoreTableMap>("/scores/tables/?game_id=" + m_api->GameIdText(), out != nullptr, this, &gjInterScore::ProcessScoreTables, nullptr,
                                                                     out, std::move(output));
}

int gjAPI::gjInterScore::ReadCache(gjScoreTableMap* out)
{
    if (m_tables.size() < 2u) return GJ_NO_DATA;
    if (out) CopyFromCache(out);
    return GJ_OK;
}

int gjAPI::gjInterScore::CopyFromCache(gjScoreTableMap* out)
{
    for (const auto& entry : m_tables)
    {
        if (entry.first != 0) (*out)[entry.first] = entry.second.get();
    }
    return GJ_OK;
}

int gjAPI::gjInterScore::ProcessScoreTables(const std::string& reply, void*, gjScoreTableMap* out)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse score tables") != GJ_OK) return GJ_API_FAILED;

    // Tables are built only for new ids, so a discarded copy never claims the primary mark.
    for (const gjRecord& item : items)
    {
        auto& cached = m_tables[TextToInt(item.Get("id"))];
        if (!cached) cached = std::make_unique<gjScoreTable>(item, m_api);
    }

    if (m_tables.size() < 2u) return GJ_NO_DATA;
    if (out) CopyFromCache(out);
    return GJ_OK;
}

void gjAPI::gjInterScore::ClearCache()
{
    for (auto entry = m_tables.begin(); entry != m_tables.end();)
    {
        if (entry->first == 0)
        {
            ++entry;
            continue;
        }
        // Pending score requests point at their table; they end before it does.
        m_network->CancelTarget(entry->second.get());
        entry = m_tables.erase(entry);
    }
}
