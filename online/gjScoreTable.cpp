// Score tables: fetching and caching entries, own scores and submissions.
#include "online/gjScoreTable.h"

#include <algorithm>

#include "online/gjAPI.h"
#include "online/gjErrorLog.h"
#include "online/gjReply.h"
#include "online/gjText.h"
#include "online/gjUser.h"

gjScoreTable* gjScoreTable::s_primary = nullptr;

namespace
{
// How many entries the check of a lost submission reads back.
constexpr int GJ_SUBMIT_CHECK_LIMIT = 100;

// The service writes booleans as "true" or as "1".
bool IsTrueText(const std::string& text)
{
    return text == "true" || text == "1";
}
}

gjScoreTable::gjScoreTable(const gjRecord& item, gjAPI* api)
: m_id(TextToInt(item.Get("id")))
, m_name(item.Get("name"))
, m_description(item.Get("description"))
, m_sortDirection(GJ_SORT_UNKNOWN)
, m_primary(IsTrueText(item.Get("primary")))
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

bool gjScoreTable::RefuseUnknownTable() const
{
    if (m_id != 0) return false;
    LogClientError("API Error: score table is not known, request not sent");
    return true;
}

int gjScoreTable::FetchScores(bool ownOnly, int limit, std::vector<gjScore*>* out, std::unique_ptr<gjNetwork::sOutput<std::vector<gjScore*>>> output)
{
    if (ownOnly && !m_api->IsConnected()) return GJ_NO_USER;
    if (limit < 1) return GJ_BAD_ARGUMENT;
    if (RefuseUnknownTable()) return GJ_NO_DATA;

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

    if (RefuseUnknownTable()) return GJ_NO_DATA;

    // A user's submission needs the logged-in name and token only; the user's id is filled in
    // from the user cache, now or once the record is there.
    gjRecord record;
    if (!guest)
    {
        record["user_id"] = IntToText(OwnUserId());
        record["user"] = m_api->UserName();
    }
    record["score"] = score;
    record["sort"] = IntToText(sort);
    record["extra_data"] = extraData;
    record["stored"] = "now";
    record["guest"] = guestName;
    auto entry = std::make_unique<gjScore>(record, this);
    if (HoldsEntry(*entry)) return GJ_DECLINED;

    // The answer to an equal submission was lost, so the service may hold it: the table is read
    // back first, and the score is sent only when it is not there.
    const auto lost = std::find_if(m_uncertain.begin(), m_uncertain.end(), [&](const auto& held) { return IsSameEntry(*held, *entry); });
    if (lost != m_uncertain.end())
    {
        m_uncertain.erase(lost);
        return CheckThenSubmit(std::move(entry), blocking, std::move(output));
    }
    return SendSubmission(std::move(entry), blocking, std::move(output));
}

int gjScoreTable::SendSubmission(std::unique_ptr<gjScore> entry, bool blocking, std::unique_ptr<gjNetwork::sOutput<gjScore*>> output)
{
    gjScore* sent = entry.get();
    m_pending.push_back(std::move(entry));

    std::string request = "/scores/add/?game_id=" + m_api->GameIdText() + "&table_id=" + IntToText(m_id) + "&score=" + EscapeUrlText(sent->GetScore()) +
                          "&sort=" + IntToText(sent->GetSort()) + "&extra_data=" + EscapeUrlText(sent->GetExtraData());
    request += sent->IsGuest() ? ("&guest=" + EscapeUrlText(sent->GetName())) : m_api->UserQuery();

    const int result = m_api->Network()->SendAndProcess<gjScoreTable, gjScore*>(request, blocking, this, &gjScoreTable::ProcessSubmit, sent, nullptr, std::move(output));
    // Still pending after a failure means the processor never saw it: nothing went out when the
    // send was queued, but a blocking transfer may have been stored before it failed.
    const auto left = std::find_if(m_pending.begin(), m_pending.end(), [sent](const auto& pending) { return pending.get() == sent; });
    if (result != GJ_OK && left != m_pending.end())
    {
        if (blocking) m_uncertain.push_back(std::move(*left));
        m_pending.erase(left);
    }
    return result;
}

int gjScoreTable::CheckThenSubmit(std::unique_ptr<gjScore> entry, bool blocking, std::unique_ptr<gjNetwork::sOutput<gjScore*>> output)
{
    const bool guest = entry->IsGuest();
    m_checks.push_back(std::make_unique<gjSubmitCheck>(gjSubmitCheck{std::move(entry), std::move(output), blocking}));
    gjSubmitCheck* check = m_checks.back().get();

    std::string request = "/scores/?game_id=" + m_api->GameIdText() + "&table_id=" + IntToText(m_id) + "&limit=" + IntToText(GJ_SUBMIT_CHECK_LIMIT);
    if (!guest) request += m_api->UserQuery();

    gjScore* stored = nullptr;
    const int result = m_api->Network()->SendAndProcess<gjScoreTable, gjScore*>(request, blocking, this, &gjScoreTable::ProcessSubmitCheck, check, blocking ? &stored : nullptr, nullptr);
    const auto left = std::find_if(m_checks.begin(), m_checks.end(), [check](const auto& held) { return held.get() == check; });
    if (result != GJ_OK && left != m_checks.end())
    {
        // Nothing was read back: the score stays as uncertain as before, and submittable.
        m_uncertain.push_back(std::move((*left)->m_entry));
        m_checks.erase(left);
    }
    return result;
}

int gjScoreTable::ProcessSubmitCheck(const std::string& reply, void* processorData, gjScore** out)
{
    const auto found = std::find_if(m_checks.begin(), m_checks.end(), [processorData](const auto& held) { return held.get() == processorData; });
    if (found == m_checks.end()) return GJ_API_FAILED;
    std::unique_ptr<gjSubmitCheck> check = std::move(*found);
    m_checks.erase(found);

    std::vector<gjScore*> listed;
    if (IsUnusableReply(ProcessScores(reply, nullptr, &listed)))
    {
        m_uncertain.push_back(std::move(check->m_entry));
        return GJ_API_FAILED;
    }

    // A user's read-back lists that user's entries only, whatever name they show.
    const gjScore& entry = *check->m_entry;
    const auto stored = std::find_if(listed.begin(), listed.end(), [&entry](const gjScore* score)
                                     { return entry.IsGuest() ? IsSameEntry(entry, *score) : (!score->IsGuest() && score->GetSort() == entry.GetSort()); });
    if (stored == listed.end()) return SendSubmission(std::move(check->m_entry), check->m_blocking, std::move(check->m_output));

    // The lost answer's score was stored: it is done, as if the answer had arrived.
    if (out) *out = *stored;
    if (!check->m_blocking && check->m_output) check->m_output->Execute(*stored);
    return GJ_OK;
}

int gjScoreTable::ProcessScores(const std::string& reply, void*, std::vector<gjScore*>* out)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse scores") != GJ_OK) return GJ_API_FAILED;

    FillOwnUserIds();
    std::vector<gjScore*> local;
    std::vector<gjScore*>* used = out ? out : &local;
    const std::size_t firstUsed = used->size();
    for (const gjRecord& item : items)
    {
        auto score = std::make_unique<gjScore>(item, this);
        if (score->GetName().empty()) continue;

        const auto held = std::find_if(m_scores.begin(), m_scores.end(), [&](const auto& entry) { return IsSameEntry(*entry, *score); });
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

    // A submission counts only when the service says it stored it. An explicit refusal stored
    // nothing; a lost or unreadable answer may have been stored, so a later equal submission
    // checks the table first.
    std::vector<gjRecord> items;
    if (ParseKeyValueReply(reply, &items) != GJ_OK)
    {
        LogClientError("API Error: could not submit score");
        if (items.front().Get("success") != "false") m_uncertain.push_back(std::move(entry));
        return GJ_API_FAILED;
    }

    FillOwnUserIds();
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

bool gjScoreTable::HoldsEntry(const gjScore& candidate) const
{
    // Entries on their way count too: a second equal submission would store the score twice.
    const auto same = [&](const auto& entry) { return IsSameEntry(*entry, candidate); };
    return std::any_of(m_scores.begin(), m_scores.end(), same) || std::any_of(m_pending.begin(), m_pending.end(), same) ||
           std::any_of(m_checks.begin(), m_checks.end(), [&](const auto& check) { return IsSameEntry(*check->m_entry, candidate); });
}

bool gjScoreTable::IsSameEntry(const gjScore& first, const gjScore& second)
{
    if (first.GetSort() != second.GetSort() || first.IsGuest() != second.IsGuest()) return false;
    if (first.IsGuest()) return first.GetName() == second.GetName();
    // The service lists a user's entry under the display name, not the login name: users are
    // told apart by id, and by name only while an id is not known yet.
    if (first.GetUserId() != 0 && second.GetUserId() != 0) return first.GetUserId() == second.GetUserId();
    return first.GetName() == second.GetName();
}

int gjScoreTable::OwnUserId() const
{
    gjUser* user = nullptr;
    if (!m_api->IsConnected() || m_api->Users()->FindCached(m_api->UserName(), &user) != GJ_OK) return 0;
    return user->GetId();
}

void gjScoreTable::FillOwnUserIds()
{
    const int own = OwnUserId();
    if (own == 0) return;
    for (auto* list : {&m_scores, &m_pending, &m_uncertain})
    {
        for (auto& entry : *list)
        {
            if (!entry->IsGuest() && entry->GetUserId() == 0 && entry->GetName() == m_api->UserName()) entry->SetUserId(own);
        }
    }
}
