// The menu's records and the end of a game. The online side (score tables, trophies, login,
// submission) only keeps the offline path here: the tables show their empty rows.
#include <cstdio>

#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "game/cGameSound.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cRock.h"
#include "online/gjAPI.h"

namespace
{
const coreVector3 COLOR_GOLD(1.0f, 0.824f, 0.392f);
const coreVector3 GREY_VALUE(0.75f, 0.75f, 0.75f);
}

void cMenu::EndGame()
{
    if (!g_pGame) return;

    SetStatus(2);
    g_bPause = false;
    if (g_pMusicPlayer && g_pMusicPlayer->GetCurrentMusic()) g_pMusicPlayer->GetCurrentMusic()->SetGain(Core::Config->GetFloat("Audio", "MusicVolume", 1.0f));
    Core::Input->ShowCursor(true);

    // The records of the last result.
    for (int w = 0; w < 2; ++w)
    {
        m_tableLabels[52 + w].SetColor3(GREY_VALUE);
        m_resultLabels[2 + w].SetColor3(GREY_VALUE);
        m_tableLabels[54 + w].SetText("");
        m_resultLabels[4 + w].SetText("");
    }

    ChangePage(MENU_FLASH, 0.0f);
    ChangePage(MENU_TITLE, 1.0f);
    m_sideMenu.ChangePage(SIDE_POINTS, 0.0f);
    m_return.SetFocused(false);
    m_whiteFlash.SetAlpha(1.0f);
    m_blackCover.SetAlpha(0.0f);
    PlayGameSound(m_flashSound, nullptr, 0.11f, 1.0f, 0.0f, true);
    m_noSubmit = true;

    if (!(g_pGame->GetRock().GetPosition().z < ROCK_OUT) && g_pGame->GetTime() >= 10.0f) FetchTables();
}

void cMenu::MarkRecord(int table)
{
    if (table < 0 || table > 1) return;
    m_tableLabels[52 + table].SetColor3(COLOR_GOLD);
    m_resultLabels[2 + table].SetColor3(COLOR_GOLD);
    m_tableLabels[54 + table].SetText("NEW RECORD");
    const coreVector2& resolution = Core::System->GetResolution();
    const bool wide = resolution.y > 0.0f && resolution.x / resolution.y >= 1.4f;
    m_resultLabels[4 + table].SetText(wide ? "NEW RECORD" : "");
}

void cMenu::SubmitScore(const char*)
{
    // Nothing reaches the service offline; the result stays submittable.
}

void cMenu::FetchTables()
{
    m_refillMask |= 3;
}

int cMenu::Login(const char*, const char*)
{
    return GJ_NO_NETWORK;
}

void cMenu::Logout()
{
}

void cMenu::FillTable(int table)
{
    if (table < 0 || table > 1) return;
    const std::vector<gjScore*>& scores = m_scores[table];
    for (int r = 0; r < 8; ++r)
    {
        const int i = m_scrollIndex * 8 + r;
        char text[16];
        std::snprintf(text, sizeof(text), "%d.", i + 1);
        m_tableLabels[2 + table * 24 + r * 3].SetText(text);
        coreLabel& name = m_tableLabels[3 + table * 24 + r * 3];
        if (static_cast<std::size_t>(i) >= scores.size())
        {
            name.SetText("-");
            m_tableLabels[4 + table * 24 + r * 3].SetText("-");
        }
        name.SetColor3((i < 3) ? COLOR_GOLD : coreVector3(1.0f, 1.0f, 1.0f));
    }
}

void cMenu::ShowTrophy(int)
{
    // The wall keeps "-" until the trophies are known.
}
