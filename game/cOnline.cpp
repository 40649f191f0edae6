// The online holder: the game's id, trophy order and secret trophies given to the client.
#include "game/cOnline.h"

#include <cstdint>

#include "game/Globals.h"
#include "game/cGame.h"
#include "online/gjSettings.h"

cOnline::cOnline()
    : m_api(std::make_unique<gjAPI>(GAME_ID, GJ_PRIVATE_KEY))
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
    m_api->SetSessionActive(g_pGame != nullptr);
    m_api->Update();
}

void cOnline::OnTrophyAchieved(gjTrophy* const& trophy, void* data)
{
    if (g_pGame) g_pGame->OnTrophyAchieved(trophy, data);
    else cGame::StoreTrophy(trophy, static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
}
