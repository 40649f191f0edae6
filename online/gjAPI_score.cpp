// The client's score-table cache and the "/scores/tables/" reply.
#include "online/gjAPI.h"

#include "online/gjErrorLog.h"
#include "online/gjReply.h"
#include "online/gjText.h"

// Keeps the score tables by id and holds back scores submitted before the tables are known. With
// tables cached, SubmitScore goes straight to the table; otherwise it starts a fetch and queues
// the score. ProcessScoreTables fills the cache from the reply and then empties the queue through
// SendWaitingScores. Table 0, made here, is a placeholder, which is why a size below 2 means that
// no table is known.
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
            // Passing a map is what makes the fetch block; its content is not used, as the lookup
            // below reads m_tables.
            gjScoreTableMap fetched;
            FetchScoreTables(&fetched);
        }
    }

    // Id 0 is settled before the map lookup, which would find the placeholder even when a primary
    // table exists.
    if (id == 0) return gjScoreTable::GetPrimary() ? gjScoreTable::GetPrimary() : m_tables[0].get();
    const auto found = m_tables.find(id);
    return (found != m_tables.end()) ? found->second.get() : m_tables[0].get();
}

gjScoreTable* gjAPI::gjInterScore::FindScoreTable(int id)
{
    if (m_tables.size() < 2u) FetchScoreTables(nullptr, m_api, &gjAPI::IgnoreOutput, nullptr);
    if (id == 0) return (m_tables.size() > 1u) ? gjScoreTable::GetPrimary() : nullptr;
    const auto found = m_tables.find(id);
    return (found != m_tables.end() && id != 0) ? found->second.get() : nullptr;
}

int gjAPI::gjInterScore::SubmitScore(int tableId, const std::string& score, int sort, const std::string& extraData, const std::string& guestName,
                                      std::unique_ptr<gjNetwork::sOutput<gjScore*>> output)
{
    if (score.empty() || sort == 0) return GJ_BAD_ARGUMENT;
    if (m_tables.size() > 1u)
    {
        gjScoreTable* table = FindScoreTable(tableId);
        if (table) return table->SubmitScore(score, sort, extraData, guestName, false, std::move(output));
        LogClientError("API Error: score table <" + IntToText(tableId) + "> is not known, score not sent");
        return GJ_NO_DATA;
    }

    // The tables are not known yet: the score waits for them, and is sent when they are in.
    if (FetchScoreTables(nullptr, m_api, &gjAPI::IgnoreOutput, nullptr) != GJ_OK)
    {
        LogClientError("API Error: score table <" + IntToText(tableId) + "> is not known, score not sent");
        return GJ_API_FAILED;
    }
    // Queued only after the fetch returned GJ_OK, because processing the reply is what empties the
    // queue.
    m_waitingScores.push_back({tableId, score, sort, extraData, guestName, std::move(output)});
    return GJ_OK;
}

void gjAPI::gjInterScore::SendWaitingScores()
{
    std::vector<gjWaitingScore> waiting;
    // The swap empties the member first, so a score queued while the loop runs lands in a fresh
    // list and cannot disturb the iteration.
    waiting.swap(m_waitingScores);
    for (gjWaitingScore& entry : waiting)
    {
        // The size is tested first because FindScoreTable starts another fetch when no table is
        // known, and a failed reply would then lead to a new request.
        gjScoreTable* table = (m_tables.size() > 1u) ? FindScoreTable(entry.m_tableId) : nullptr;
        if (!table)
        {
            LogClientError("API Error: score table <" + IntToText(entry.m_tableId) + "> is not known, score not sent");
            continue;
        }
        table->SubmitScore(entry.m_score, entry.m_sort, entry.m_extraData, entry.m_guestName, false, std::move(entry.m_output));
    }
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
        // The placeholder is left out, so callers receive only tables the service listed.
        if (entry.first != 0) (*out)[entry.first] = entry.second.get();
    }
    return GJ_OK;
}

int gjAPI::gjInterScore::ProcessScoreTables(const std::string& reply, void*, gjScoreTableMap* out)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse score tables") != GJ_OK)
    {
        // The queue is run after a failed reply too: with no table cached, its scores are logged
        // and dropped instead of waiting on.
        SendWaitingScores();
        return GJ_API_FAILED;
    }

    // Tables are built only for new ids, so a discarded copy never claims the primary mark.
    for (const gjRecord& item : items)
    {
        // If id 7 comes twice, the first record builds the table and the second changes nothing.
        // An id that reads as 0 meets the placeholder and adds no table.
        auto& cached = m_tables[TextToInt(item.Get("id"))];
        if (!cached) cached = std::make_unique<gjScoreTable>(item, m_api);
    }
    SendWaitingScores();

    // Counts the whole cache: a first reply without tables leaves size 1 and gives GJ_NO_DATA, one
    // with two tables leaves 3.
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
        // Erasing deletes the table and invalidates its iterator, so the loop goes on from the
        // returned one.
        entry = m_tables.erase(entry);
    }
}
