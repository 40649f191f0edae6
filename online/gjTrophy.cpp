// Trophies and their award request.
#include "online/gjTrophy.h"

#include <cstdint>
#include <vector>

#include "online/gjAPI.h"
#include "online/gjErrorLog.h"
#include "online/gjReply.h"
#include "online/gjText.h"

namespace
{
int DifficultyValue(const std::string& difficulty)
{
    if (difficulty == "Bronze") return 1;
    if (difficulty == "Silver") return 2;
    if (difficulty == "Gold") return 3;
    if (difficulty == "Platinum") return 4;
    return 0;
}
}

gjTrophy::gjTrophy(const gjRecord& item, gjAPI* api)
: m_id(TextToInt(item.Get("id")))
, m_title(item.Get("title"))
, m_description(item.Get("description"))
, m_difficulty(item.Get("difficulty"))
, m_difficultyValue(DifficultyValue(m_difficulty))
, m_imageUrl(item.Get("image_url"))
, m_sortIndex(0)
, m_secret(false)
, m_api(api)
{
    const std::string& achieved = item.Get("achieved");
    if (achieved != "false" && !achieved.empty() && m_api->IsConnected()) m_achieved = achieved;
}

int gjTrophy::Achieve(bool blocking, std::unique_ptr<gjNetwork::sOutput<gjTrophy*>> output)
{
    // Trophy 0 stands for every id that is not known: it is never awarded or marked.
    if (m_id == 0)
    {
        LogClientError("API Error: trophy is not known, award not sent");
        return GJ_NO_DATA;
    }
    if (!m_achieved.empty()) return GJ_DECLINED;
    if (!m_api->IsConnected())
    {
        m_achieved = "now";
        return GJ_NO_USER;
    }

    const std::string request = "/trophies/add-achieved/?game_id=" + m_api->GameIdText() + m_api->UserQuery() + "&trophy_id=" + IntToText(m_id);
    void* login = reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_api->LoginSerial()));
    return m_api->Network()->SendAndProcess<gjTrophy, gjTrophy*>(request, blocking, this, &gjTrophy::ProcessAchieve, login, nullptr, std::move(output));
}

int gjTrophy::ProcessAchieve(const std::string& reply, void* processorData, gjTrophy** output)
{
    std::vector<gjRecord> items;
    const int parsed = ParseKeyValueReply(reply, &items);
    // The service refuses an award the user holds already; for the player it is won all the same.
    const bool held = parsed == GJ_API_FAILED && items.front().Get("message").find(GJ_TROPHY_ALREADY_ACHIEVED) != std::string::npos;
    if (parsed != GJ_OK && !held)
    {
        LogClientError("API Error: could not parse trophy");
        return GJ_API_FAILED;
    }
    // The award is another user's while someone else is logged in now: marked won, the trophy
    // would decline that user's own award of it.
    const bool otherLogin = m_api->IsConnected() && static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(processorData)) != m_api->LoginSerial();
    if (!otherLogin) m_achieved = "now";
    if (output) *output = this;
    return GJ_OK;
}

int gjTrophy::ProcessUpdate(const std::string& reply, void*, gjTrophy** output)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse trophy") != GJ_OK) return GJ_API_FAILED;
    const int sortIndex = m_sortIndex;
    const bool secret = m_secret;
    *this = gjTrophy(items.front(), m_api);
    m_sortIndex = sortIndex;
    m_secret = secret;
    if (output) *output = this;
    return GJ_OK;
}
