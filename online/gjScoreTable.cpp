// Score tables: fetching and caching entries, own scores and submissions.
#include "online/gjScoreTable.h"

#include <algorithm>

#include "online/gjAPI.h"
#include "online/gjReply.h"
#include "online/gjText.h"
#include "online/gjUser.h"

gjScoreTable* gjScoreTable::s_primary = nullptr;

gjScoreTable::gjScoreTable(const gjRecord& item, gjAPI* api)
: m_id(TextToInt(item.Get("id")))
, m_name(item.Get("name"))
, m_description(item.Get("description"))
, m_sortDirection(GJ_SORT_UNKNOWN)
, m_primary(item.Get("primary") == "1")
, m_api(api)
{
    m_scores.reserve(64u);
    m_pending.reserve(4u);
    if (m_primary && !s_primary) s_primary = this;
}

gjScoreTable::~gjScoreTable()
{
    if (s_primary == this) s_primary = nullptr;
}

int gjScoreTable::FetchScores(bool ownOnly, int limit, std::vector<gjScore*>* out, std::unique_ptr<gjNetwork::sOutput<std::vector<gjScore*>>> output)
{
    if (ownOnly && !m_api->IsConnected()) return GJ_NO_USER;
    if (limit < 1) return GJ_BAD_ARGUMENT;

    if (ownOnly && m_sortDirection != GJ_SORT_UNKNOWN)
    {
        std::vector<gjScore*> own;
        if (FindOwnScores(true, limit, &own) == GJ_OK)
        {
            if (out)
                out->insert(out->end(), own.begin(), own.end());
            else if (output)
                output->Execute(own);
            return GJ_OK;
        }
    }

    std::string request = "/scores/?game_id=" + m_api->GameIdText() + "&table_id=" + IntToText(m_id) + "&limit=" + IntToText(limit);
    if (ownOnly) request += m_api->UserQuery();
    return m_api->Network()->SendAndProcess<gjScoreTable, std::vector<gjScore*>>(request, out != nullptr, this, &gjScoreTable::ProcessScores, nullptr, out, std::move(output));
}

int gjScoreTable::FindOwnScores(bool ownOnly, int limit, std::vector<gjScore*>* out)
{
    if (!ownOnly) return GJ_BAD_ARGUMENT;
    if (m_sortDirection == GJ_SORT_UNKNOWN) return GJ_WRONG_STATE;

    gjUser* user = nullptr;
    if (m_api->Users()->FindCached(m_api->UserName(), &user) != GJ_OK) return GJ_DECLINED;
    if (!out || m_scores.empty()) return GJ_NO_DATA;

    int taken = 0;
    for (const auto& score : m_scores)
    {
        if (taken >= limit) break;
        if (score->GetUserId() != user->GetId()) continue;
        out->push_back(score.get());
        ++taken;
    }
    return taken ? GJ_OK : GJ_NO_DATA;
}

int gjScoreTable::SubmitScore(const std::string& score, int sort, const std::string& extraData, const std::string& guestName, bool blocking,
                              std::unique_ptr<gjNetwork::sOutput<gjScore*>> output)
{
    if (score.empty() || sort == 0) return GJ_BAD_ARGUMENT;

    const bool guest = !guestName.empty();
    if (!guest && !m_api->IsConnected()) return GJ_NO_USER;

    if (!guest && m_sortDirection != GJ_SORT_UNKNOWN)
    {
        std::vector<gjScore*> best;
        if (FindOwnScores(true, 1, &best) == GJ_OK)
        {
            const int bestSort = best.front()->GetSort();
            if ((m_sortDirection == GJ_SORT_DESCENDING) ? (bestSort >= sort) : (sort >= bestSort)) return GJ_DECLINED;
        }
    }

    const std::string name = guest ? guestName : m_api->UserName();
    if (HoldsEntry(guest, name, sort)) return GJ_DECLINED;

    gjRecord record;
    if (!guest)
    {
        gjUser* user = nullptr;
        if (m_api->Users()->FindCached(name, &user) != GJ_OK)
        {
            const int fetched = m_api->Users()->FetchUser(name, &user);
            if (fetched != GJ_OK) return fetched;
        }
        record["user_id"] = IntToText(user->GetId());
        record["user"] = user->GetName();
    }
    record["score"] = score;
    record["sort"] = IntToText(sort);
    record["extra_data"] = extraData;
    record["stored"] = "now";
    record["guest"] = guestName;

    m_pending.push_back(std::make_unique<gjScore>(record, this));
    gjScore* entry = m_pending.back().get();

    std::string request = "/scores/add/?game_id=" + m_api->GameIdText() + "&table_id=" + IntToText(m_id) + "&score=" + EscapeUrlText(score) + "&sort=" + IntToText(sort) +
                          "&extra_data=" + EscapeUrlText(extraData);
    request += guest ? ("&guest=" + EscapeUrlText(guestName)) : m_api->UserQuery();

    const int result = m_api->Network()->SendAndProcess<gjScoreTable, gjScore*>(request, blocking, this, &gjScoreTable::ProcessSubmit, entry, nullptr, std::move(output));
    // Nothing is on its way after a failed send, so the entry must not block a later attempt.
    if (result != GJ_OK) std::erase_if(m_pending, [entry](const auto& pending) { return pending.get() == entry; });
    return result;
}

int gjScoreTable::ProcessScores(const std::string& reply, void*, std::vector<gjScore*>* out)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse scores") != GJ_OK) return GJ_API_FAILED;

    std::vector<gjScore*> local;
    std::vector<gjScore*>* used = out ? out : &local;
    const std::size_t firstUsed = used->size();
    for (const gjRecord& item : items)
    {
        auto score = std::make_unique<gjScore>(item, this);
        if (score->GetName().empty()) continue;

        const auto held = std::find_if(m_scores.begin(), m_scores.end(), [&score](const auto& entry) { return entry->GetName() == score->GetName() && entry->GetSort() == score->GetSort(); });
        if (held != m_scores.end())
        {
            used->push_back(held->get());
        }
        else
        {
            used->push_back(score.get());
            m_scores.push_back(std::move(score));
        }
    }

    // The service lists a table in its own order, so the first two differing sorts reveal it.
    if (m_sortDirection == GJ_SORT_UNKNOWN && items.size() >= 2u)
    {
        const int first = TextToInt(items[0].Get("sort"));
        const int second = TextToInt(items[1].Get("sort"));
        if (first > second) m_sortDirection = GJ_SORT_DESCENDING;
        if (first < second) m_sortDirection = GJ_SORT_ASCENDING;
    }
    SortScores();

    return (used->size() == firstUsed) ? GJ_NO_DATA : GJ_OK;
}

int gjScoreTable::ProcessSubmit(const std::string& reply, void* processorData, gjScore** out)
{
    const auto found = std::find_if(m_pending.begin(), m_pending.end(), [processorData](const auto& pending) { return pending.get() == processorData; });
    if (found == m_pending.end()) return GJ_API_FAILED;
    std::unique_ptr<gjScore> entry = std::move(*found);
    m_pending.erase(found);

    // A submission counts only when the service says it stored it.
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not submit score") != GJ_OK) return GJ_API_FAILED;

    if (out) *out = entry.get();
    m_scores.push_back(std::move(entry));
    SortScores();
    return GJ_OK;
}

void gjScoreTable::SortScores()
{
    if (m_sortDirection == GJ_SORT_UNKNOWN) return;
    const auto compare = (m_sortDirection == GJ_SORT_DESCENDING) ? CompareScoresDescending : CompareScoresAscending;
    std::sort(m_scores.begin(), m_scores.end(), [compare](const auto& first, const auto& second) { return compare(first.get(), second.get()); });
}

bool gjScoreTable::HoldsEntry(bool guest, const std::string& name, int sort) const
{
    // Entries on their way count too: a second equal submission would store the score twice.
    const auto same = [&](const auto& entry) { return entry->IsGuest() == guest && entry->GetName() == name && entry->GetSort() == sort; };
    return std::any_of(m_scores.begin(), m_scores.end(), same) || std::any_of(m_pending.begin(), m_pending.end(), same);
}
