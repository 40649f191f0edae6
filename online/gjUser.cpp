// User records.
#include "online/gjUser.h"

#include <vector>

#include "online/gjReply.h"
#include "online/gjResult.h"
#include "online/gjText.h"

// Takes each text from the reply by its key; TextToInt makes an id that is no number 0.
// ProcessUpdate builds a fresh record this way and assigns it over the old one, keeping the same
// api pointer.
gjUser::gjUser(const gjRecord& item, gjAPI* api)
: m_id(TextToInt(item.Get("id")))
, m_name(item.Get("username"))
, m_type(item.Get("type"))
, m_avatarUrl(item.Get("avatar_url"))
, m_signedUp(item.Get("signed_up"))
, m_lastLoggedIn(item.Get("last_logged_in"))
, m_status(item.Get("status"))
, m_developerName(item.Get("developer_name"))
, m_developerWebsite(item.Get("developer_website"))
, m_developerDescription(item.Get("developer_description"))
, m_api(api)
{
}

int gjUser::ProcessUpdate(const std::string& reply, void*, gjUser** output)
{
    std::vector<gjRecord> items;
    // On failure the record and the output stay untouched.
    if (ParseProcessorReply(reply, &items, "API Error: could not parse user") != GJ_OK) return GJ_API_FAILED;
    *this = gjUser(items.front(), m_api);
    if (output) *output = this;
    return GJ_OK;
}
