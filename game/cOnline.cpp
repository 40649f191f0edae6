// The online holder: the game's id, trophy order and secret trophies given to the client.
#include "game/cOnline.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "online/gjSettings.h"
#include "online/gjTrophy.h"

namespace
{
// Creates the client that the game reaches the online service through and feeds it the game's
// state. Both constructors build the client first and then hand it the trophy order and the secret
// list, so the tables are in place before the first Update. Each Update passes on whether a game
// exists and then advances the client. Answers to trophy awards come back through
// OnTrophyAchieved, which picks their receiver by whether a game exists at that moment.
bool IsDigits(const char* text, std::size_t length)
{
    for (std::size_t i = 0u; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return length > 0u;
}

// The build's service, unless the environment names a test service on this machine.
std::unique_ptr<gjAPI> MakeGameClient()
{
    const char* root = std::getenv(TEST_SERVICE_ROOT_VARIABLE);
    const char* key = std::getenv(TEST_SERVICE_KEY_VARIABLE);
    // One variable alone is enough to enter, so a half-configured test run gets the warning
    // instead of silently using the build's service.
    if (root || key)
    {
        if (cOnline::IsTestService(root, key))
        {
            if (Core::Log) Core::Log->Info("Online service (%s) of a test run is used", root);
            gjConnection connection;
            connection.m_serviceRoot = root;
            return std::make_unique<gjAPI>(GAME_ID, key, std::move(connection));
        }
        if (Core::Log)
        {
            Core::Log->Warning("Test service (%s) was ignored: it must be http://127.0.0.1:<port> or http://[::1]:<port>, with a key of 32 lowercase hexadecimal digits", root ? root : "");
        }
    }
    return std::make_unique<gjAPI>(GAME_ID, GJ_PRIVATE_KEY);
}
}

bool cOnline::IsTestService(const char* root, const char* key)
{
    if (!root || !key) return false;
    if (std::strlen(key) != 32u) return false;
    for (const char* digit = key; *digit; ++digit)
    {
        if (!((*digit >= '0' && *digit <= '9') || (*digit >= 'a' && *digit <= 'f'))) return false;
    }

    // The host exactly, then a port of 1 to 65535 and nothing after it.
    const char* port = nullptr;
    for (const char* prefix : {"http://127.0.0.1:", "http://[::1]:"})
    {
        if (std::strncmp(root, prefix, std::strlen(prefix)) == 0) port = root + std::strlen(prefix);
    }
    if (!port) return false;
    const std::size_t length = std::strlen(port);
    // The length limit also keeps atoi in range, since five digits give at most 99999. Refusing a
    // leading zero rules out port 0 as well as spellings such as 080.
    if (length > 5u || !IsDigits(port, length) || port[0] == '0') return false;
    return std::atoi(port) <= 65535;
}

cOnline::cOnline()
    : m_api(MakeGameClient())
{
    SetTrophyOrder();
}

cOnline::cOnline(const std::string& privateKey, gjConnection connection)
    : m_api(std::make_unique<gjAPI>(GAME_ID, privateKey, std::move(connection)))
{
    SetTrophyOrder();
}

cOnline::~cOnline() = default;

void cOnline::SetTrophyOrder()
{
    m_api->Trophies()->SetSortOrder(TROPHY_IDS, TROPHY_COUNT);
    m_api->Trophies()->SetSecretList(SECRET_TROPHY_IDS, SECRET_TROPHY_COUNT);
}

void cOnline::Update()
{
    // Set before the update, so the client works with this frame's state and not the last one's.
    m_api->SetSessionActive(g_pGame != nullptr);
    m_api->Update();
}

void cOnline::OnTrophyAchieved(gjTrophy* const& trophy, void* data)
{
    // The data pointer carries a plain number, not an address, and is cast back only for the
    // record. Without a game, a null trophy or one with id 0 stores nothing.
    if (g_pGame)
        g_pGame->OnTrophyAchieved(trophy, data);
    else if (trophy && trophy->GetId())
        cGame::StoreTrophy(static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
}
