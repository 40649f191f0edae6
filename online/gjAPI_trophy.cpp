// The client's trophy cache: fetches, the display order, secret and hidden trophies, and the
// trophy cache file that keeps the last trophies reply for the next start.
#include "online/gjAPI.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "online/gjErrorLog.h"
#include "online/gjFiles.h"
#include "online/gjReply.h"
#include "online/gjText.h"

namespace
{
bool PassesFilter(const gjTrophy& trophy, int achieved)
{
    if (achieved > 0) return trophy.IsAchieved();
    if (achieved < 0) return !trophy.IsAchieved();
    return true;
}

void StoreList(std::vector<int>* list, const int* ids, int count)
{
    if (count <= 0 || !ids) return;
    list->assign(ids, ids + count);
}

// The parts of a fetch's processor data, as MakeFetchData puts them.
int FilterOf(void* data)
{
    const std::uintptr_t bits = reinterpret_cast<std::uintptr_t>(data) & 3u;
    return (bits == 1u) ? 1 : ((bits == 2u) ? -1 : 0);
}
unsigned LoginOf(void* data)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data) >> 2);
}
}

void* gjAPI::gjInterTrophy::MakeFetchData(int achieved, unsigned loginSerial)
{
    // The filter's sign in the two lowest bits (0 all, 1 achieved, 2 unachieved), so that no
    // data at all means every trophy; the login above them.
    const std::uintptr_t filter = (achieved > 0) ? 1u : ((achieved < 0) ? 2u : 0u);
    return reinterpret_cast<void*>((static_cast<std::uintptr_t>(loginSerial) << 2) | filter);
}

gjAPI::gjInterTrophy::gjInterTrophy(gjAPI* api, gjNetwork* network)
: m_cacheState(GJ_TROPHY_CACHE_FETCH)
, m_api(api)
, m_network(network)
{
    m_sortOrder.reserve(32u);
    m_secretList.reserve(32u);
    m_hiddenList.reserve(32u);

    gjRecord notFound;
    notFound["id"] = "0";
    notFound["title"] = "NOT FOUND";
    notFound["difficulty"] = "Bronze";
    notFound["image_url"] = network->ServiceRoot() + "/img/trophy-bronze-1.jpg";
    m_trophies[0] = std::make_unique<gjTrophy>(notFound, api);

    RemoveTemporaryFiles(GJ_CACHE_FILE);
    LoadCacheFile();
}

gjAPI::gjInterTrophy::~gjInterTrophy() = default;

gjTrophy* gjAPI::gjInterTrophy::GetTrophy(int id)
{
    if ((m_api->IsConnected() || m_cacheState != GJ_TROPHY_CACHE_FETCH) && m_trophies.size() < 2u)
    {
        m_network->WaitFor(2);
        if (m_trophies.size() < 2u)
        {
            gjTrophyList fetched;
            FetchTrophies(0, &fetched);
        }
    }

    const auto found = m_trophies.find(id);
    return (found != m_trophies.end()) ? found->second.get() : m_trophies[0].get();
}

gjTrophy* gjAPI::gjInterTrophy::FindTrophy(int id)
{
    if (m_trophies.size() < 2u) FetchTrophies(0, nullptr, m_api, &gjAPI::IgnoreOutput, nullptr);
    const auto found = m_trophies.find(id);
    return (id != 0 && found != m_trophies.end()) ? found->second.get() : nullptr;
}

int gjAPI::gjInterTrophy::AchieveTrophy(int id, std::unique_ptr<gjNetwork::sOutput<gjTrophy*>> output)
{
    if (id == 0) return GJ_BAD_ARGUMENT;
    const auto found = m_trophies.find(id);
    if (found != m_trophies.end()) return found->second->Achieve(false, std::move(output));

    // The trophies are not known yet: the award waits for the list, which is fetched now (or
    // joins the fetch on its way), and is sent when the list knows the id.
    const int fetched = FetchTrophies(0, nullptr, m_api, &gjAPI::IgnoreOutput, nullptr);
    if (fetched == GJ_NO_USER) return GJ_NO_USER;
    // Served from the cache (the state did not ask for a fetch and trophies are cached): the
    // list is known and lacks it. Otherwise a fetch is on its way.
    const bool sent = fetched == GJ_OK && (m_cacheState == GJ_TROPHY_CACHE_FETCH || m_trophies.size() < 2u);
    if (!sent)
    {
        LogClientError("API Error: trophy <" + IntToText(id) + "> is not known, award not sent");
        return (fetched != GJ_OK) ? GJ_API_FAILED : GJ_NO_DATA;
    }
    m_waitingAwards.push_back({id, std::move(output)});
    return GJ_OK;
}

void gjAPI::gjInterTrophy::SendWaitingAwards()
{
    // Taken out first: an award that fails at once may log, but nothing here runs twice.
    std::vector<gjWaitingAward> waiting;
    waiting.swap(m_waitingAwards);
    for (gjWaitingAward& award : waiting)
    {
        const auto found = m_trophies.find(award.m_id);
        if (found == m_trophies.end())
        {
            LogClientError("API Error: trophy <" + IntToText(award.m_id) + "> is not known, award not sent");
            continue;
        }
        found->second->Achieve(false, std::move(award.m_output));
    }
}

int gjAPI::gjInterTrophy::FetchTrophies(int achieved, gjTrophyList* out, std::unique_ptr<gjNetwork::sOutput<gjTrophyList>> output)
{
    if (m_api->IsConnected() && m_cacheState != GJ_TROPHY_CACHE_FETCHED) m_cacheState = GJ_TROPHY_CACHE_FETCH;
    if (!m_api->IsConnected() && m_cacheState == GJ_TROPHY_CACHE_FETCH) return GJ_NO_USER;

    // A trophies reply on its way may fill the cache within the second.
    if (out && m_trophies.size() < 2u) m_network->WaitFor(1);

    if (m_cacheState != GJ_TROPHY_CACHE_FETCH && m_trophies.size() > 1u)
    {
        gjTrophyList list;
        CopyFromCache(achieved, &list);
        if (out)
            out->insert(out->end(), list.begin(), list.end());
        else if (output)
            output->Execute(list);
        return GJ_OK;
    }

    const std::string request = "/trophies/?game_id=" + m_api->GameIdText() + m_api->UserQuery();
    void* data = MakeFetchData(achieved, m_api->LoginSerial());
    return m_network->SendAndProcess<gjInterTrophy, gjTrophyList>(request, out != nullptr, this, &gjInterTrophy::ProcessTrophies, data, out, std::move(output));
}

int gjAPI::gjInterTrophy::ReadCache(int achieved, gjTrophyList* out)
{
    if (m_trophies.size() < 2u) return GJ_NO_DATA;
    if (out) CopyFromCache(achieved, out);
    return GJ_OK;
}

int gjAPI::gjInterTrophy::CopyFromCache(int achieved, gjTrophyList* out)
{
    gjTrophyList ordered;
    ordered.reserve(m_trophies.size());
    for (const int id : m_sortOrder)
    {
        const auto found = m_trophies.find(id);
        if (found == m_trophies.end() || std::find(ordered.begin(), ordered.end(), found->second.get()) != ordered.end()) continue;
        ordered.push_back(found->second.get());
    }
    for (const auto& entry : m_trophies)
    {
        if (entry.first == 0 || std::find(ordered.begin(), ordered.end(), entry.second.get()) != ordered.end()) continue;
        ordered.push_back(entry.second.get());
    }

    for (gjTrophy* trophy : ordered)
    {
        if (PassesFilter(*trophy, achieved)) out->push_back(trophy);
    }
    return GJ_OK;
}

int gjAPI::gjInterTrophy::ProcessTrophies(const std::string& reply, void* processorData, gjTrophyList* out)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse trophies") != GJ_OK)
    {
        SendWaitingAwards();
        return GJ_API_FAILED;
    }

    // A reply of a login that has ended since (a logout, maybe another user's login) holds the
    // achieved texts of a user who is gone: were they taken, the current user's awards of those
    // trophies would be declined and never sent. It is not the reply of this login either, for
    // the cache's state and file. Titles and the rest are the same for every user.
    const bool sameLogin = LoginOf(processorData) == m_api->LoginSerial();
    if (sameLogin)
    {
        SaveCacheFile(reply);
        if (m_cacheState == GJ_TROPHY_CACHE_FETCH) m_cacheState = GJ_TROPHY_CACHE_FETCHED;
    }

    for (const gjRecord& item : items)
    {
        gjTrophy trophy(item, m_api);
        // An item without an id (a reply that lists no trophy) must not overwrite trophy 0,
        // which stands for every unknown id.
        if (trophy.GetId() == 0) continue;

        auto& cached = m_trophies[trophy.GetId()];
        if (!sameLogin)
        {
            // Each trophy keeps its achieved text, a new one gets none. With nobody connected
            // the trophy takes none anyway, as every reply then.
            gjRecord kept = item;
            kept["achieved"] = cached ? cached->GetAchieved() : std::string();
            trophy = gjTrophy(kept, m_api);
        }
        if (cached)
            *cached = trophy;
        else
            cached = std::make_unique<gjTrophy>(trophy);
    }
    ApplyLists();
    SendWaitingAwards();

    if (m_trophies.size() < 2u) return GJ_NO_DATA;
    if (out) CopyFromCache(FilterOf(processorData), out);
    return GJ_OK;
}

void gjAPI::gjInterTrophy::SetSortOrder(const int* ids, int count)
{
    StoreList(&m_sortOrder, ids, count);
    ApplyLists();
}

void gjAPI::gjInterTrophy::SetSecretList(const int* ids, int count)
{
    StoreList(&m_secretList, ids, count);
    ApplyLists();
}

void gjAPI::gjInterTrophy::SetHiddenList(const int* ids, int count)
{
    StoreList(&m_hiddenList, ids, count);
    ApplyLists();
}

void gjAPI::gjInterTrophy::ResetCache(bool full)
{
    if (!full)
    {
        m_cacheState = GJ_TROPHY_CACHE_ONLY;
        return;
    }

    std::vector<int> ids;
    for (const auto& entry : m_trophies)
    {
        if (entry.first != 0) ids.push_back(entry.first);
    }
    for (const int id : ids) RemoveTrophy(id);
    m_cacheState = GJ_TROPHY_CACHE_FETCH;
}

void gjAPI::gjInterTrophy::SaveCacheFile(const std::string& reply)
{
    if (m_cacheState != GJ_TROPHY_CACHE_FETCH) return;

    // Written beside the file and renamed over it, so that a cut-short write never leaves a
    // half file in its place. The temporary file is created anew under a name of its own, so
    // nothing planted beside the cache (a link, a folder) is written through or blocks the save.
    std::string temporary;
    std::FILE* file = CreateTemporaryFile(std::string(GJ_CACHE_FILE) + ".tmp", &temporary);
    if (!file) return;
    bool written = std::fputs(GJ_CACHE_HEADER, file) >= 0 && std::fputc('\n', file) != EOF && std::fwrite(reply.data(), 1u, reply.size(), file) == reply.size();
    written = (std::fflush(file) == 0) && written;
    written = (std::fclose(file) == 0) && written;
    if (!written || std::rename(temporary.c_str(), GJ_CACHE_FILE) != 0) std::remove(temporary.c_str());
}

void gjAPI::gjInterTrophy::LoadCacheFile()
{
    if (m_cacheState != GJ_TROPHY_CACHE_FETCH) return;

    std::string text;
    if (!ReadFileText(GJ_CACHE_FILE, &text)) return;

    const std::string reply = ExtractCachedReply(text);
    if (reply.empty()) return;

    // Nobody is connected yet, so the trophies come back without achieved texts. The state is
    // set first so that the reply is not written back; a file without trophies (a refused
    // reply, an empty list, garbage) leaves nothing cached, and the trophies are fetched.
    m_cacheState = GJ_TROPHY_CACHE_ONLY;
    ProcessTrophies(reply, nullptr, nullptr);
    if (m_trophies.size() < 2u) m_cacheState = GJ_TROPHY_CACHE_FETCH;
}

void gjAPI::gjInterTrophy::ApplyLists()
{
    for (auto& entry : m_trophies)
    {
        entry.second->SetSortIndex(0);
        entry.second->SetSecret(false);
    }
    for (std::size_t i = 0u; i < m_sortOrder.size(); ++i)
    {
        const auto found = m_trophies.find(m_sortOrder[i]);
        if (found != m_trophies.end()) found->second->SetSortIndex(static_cast<int>(i) + 1);
    }
    for (const int id : m_secretList)
    {
        const auto found = m_trophies.find(id);
        if (found != m_trophies.end()) found->second->SetSecret(true);
    }
    for (const int id : m_hiddenList)
    {
        if (id != 0) RemoveTrophy(id);
    }
}

void gjAPI::gjInterTrophy::RemoveTrophy(int id)
{
    const auto found = m_trophies.find(id);
    if (found == m_trophies.end()) return;

    // A pending award request points at the trophy; it ends before the trophy does.
    m_network->CancelTarget(found->second.get());
    m_trophies.erase(id);
}
