// The menu's frame: page handlers, pause and results, the side panel, the dialog, the
// frame-rate display and the intro's timeline.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <SDL2/SDL_scancode.h>

#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreProgram.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGame.h"
#include "game/cGameSound.h"
#include "game/cHud.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cRock.h"
#include "online/gjAPI.h"

namespace
{
// The Windows build ends a game whose time is below 10 s when the rock falls at once, like a
// special-mode game: no results page and no records. VELLUNOR_WINDOWS_RULES gives a Linux build
// the same rule, so the Linux suite tests it too.
#if defined(_WIN32) || defined(VELLUNOR_WINDOWS_RULES)
constexpr bool END_SHORT_GAMES = true;
#else
constexpr bool END_SHORT_GAMES = false;
#endif

// Gold, red and green serve twice: as the tint of the selected quality button and as the anchor
// points of the frame-rate colour.
const coreVector3 COLOR_GOLD(1.0f, 0.824f, 0.392f);
const coreVector3 COLOR_RED(1.0f, 0.275f, 0.275f);
const coreVector3 COLOR_LOW(0.118f, 0.745f, 0.353f);
const coreVector3 GREY_HALF(0.5f, 0.5f, 0.5f);

// Kept across frames, so the volume handle goes on following the mouse after the pointer has left
// the slider, until the button is released.
bool s_dragging = false;
float s_frameRate = 0.0f;

bool Pressed(SDL_Scancode key)
{
    return Core::Input->GetKeyboardButton(key, CORE_BUTTON_PRESS);
}
bool Clicked(const coreObject2D& object)
{
    return object.IsClicked(1u, CORE_BUTTON_PRESS);
}
bool PadBack()
{
    return Core::Input->GetJoystickButton(0u, 1, CORE_BUTTON_PRESS) || Core::Input->GetJoystickButton(1u, 1, CORE_BUTTON_PRESS);
}

// The current track gets the music volume times the factor.
void SetMusicGain(float factor)
{
    if (!g_pMusicPlayer) return;
    coreMusic* music = g_pMusicPlayer->GetCurrentMusic();
    // The factor is applied to the configured volume and never stored. With MusicVolume at 0.7, a
    // factor of 0.5 gives a gain of 0.35, the same value the volume slider sets while paused.
    if (music) music->SetGain(Core::Config->GetFloat("Audio", "MusicVolume", 1.0f) * factor);
}

bool RockOut()
{
    // Without a game the first test fails and the rock is not touched, so the options page can
    // call this on the title too.
    return g_pGame && g_pGame->GetRock().GetPosition().z < ROCK_OUT;
}
bool LoggedIn()
{
    // Without an online client the player counts as a guest.
    return g_pOnline && g_pOnline->GetAPI()->IsConnected();
}

void MultiplyAlpha(coreObject2D* object, float factor)
{
    // Multiplying keeps a running page fade in effect. It happens every frame, so it depends on
    // coreMenu::Move having set the alpha afresh earlier in the frame; otherwise the factors would
    // pile up and fade the widget to nothing.
    object->SetAlpha(object->GetAlpha() * factor);
}
void FocusAlpha(coreObject2D* object, float focused, float idle)
{
    MultiplyAlpha(object, object->IsFocused() ? focused : idle);
}

// The frame-rate colour: red at 0, gold at 30, green from 60 frames per second.
coreVector3 FrameRateColor(float rate)
{
    // 15 frames per second give u = 0.25 and so halfway from red to gold; 45 give u = 0.75, and 2
    // * 0.75 - 1 = 0.5 is halfway from gold to green. Both parts meet in plain gold at 30.
    const float u = rate / 60.0f;
    if (u < 0.5f) return COLOR_RED + (COLOR_GOLD - COLOR_RED) * (2.0f * u);
    if (u < 1.0f) return COLOR_GOLD + (COLOR_LOW - COLOR_GOLD) * (2.0f * u - 1.0f);
    return COLOR_LOW;
}
}

float cMenu::GetFrameRate()
{
    return s_frameRate;
}
bool cMenu::IsDragging()
{
    return s_dragging;
}

void ReloadQualityPrograms()
{
    // The plates of a game draw with the instanced program, the lone plate and the floor with the
    // other two: all of them take the quality define.
    for (const char* name : {"fill_program", "floor_program", "floor_plate_program", "floor_plate_instanced_program"})
    {
        coreResourceHandle* handle = Core::ResourceManager->Load<coreProgram>(name, true, nullptr);
        if (handle) handle->Reload();
    }
    // Blocks until GL has finished the commands issued so far, and only then lets the resource
    // manager update. That stall is acceptable for a rare click on a quality button, not for a
    // call per frame.
    glFinish();
    Core::ResourceManager->UpdateResources();
}

void cMenu::PlayClick()
{
    PlayGameSound(m_clickSound, nullptr, 0.08f, 1.0f, 0.0f, true);
}

void cMenu::Move()
{
    // Stands before the early return below, so records and trophies are also saved while a game is
    // running.
    SaveChangedRecords();
    coreMenu::Move();
    // Clears the command of the last frame before HandlePage may set a new one, so each command is
    // seen for one frame only.
    SetStatus(0);

    // Both pads steer the mouse pointer, which lets the pages work with clicks alone.
    Core::Input->ForwardJoystickToMouse(0u, 0, 1, 0.4f);
    Core::Input->ForwardJoystickToMouse(1u, 0, 1, 0.4f);
    // SDL reports the back button of Android as this key. It is read once and handed to the page
    // handlers, the dialog and the intro.
    const bool back = Pressed(SDL_SCANCODE_AC_BACK);

    // False comes from a running game and from the frame in which it ends; nothing below runs
    // then. Refill bits set meanwhile stay in the mask until a later frame gets past this line.
    if (!HandlePage(back)) return;
    UpdateVisuals();
    UpdateSidePanel();
    // Read only now, because HandlePage and UpdateSidePanel can both change the page.
    const std::uint8_t page = GetCurSurface();
    if (page == MENU_LOGIN_TITLE || page == MENU_LOGIN_PAUSE || page == MENU_LOGIN_RESULTS) UpdateDialog(back);

    for (int t = 0; t < 2; ++t)
    {
        if (m_refillMask & (1 << t))
        {
            // Bit t stands for table t, so a mask of 3 fills both. The bit is cleared first, so
            // that one set again during FillTable would survive for the next frame.
            m_refillMask &= ~(1 << t);
            FillTable(t);
        }
    }
    UpdateFrameRate();
    UpdateLoadingIcon();
    UpdateIntro(back);
}

bool cMenu::HandlePage(bool back)
{
    const bool escape = Pressed(SDL_SCANCODE_ESCAPE);
    switch (GetCurSurface())
    {
    case MENU_TITLE:
        if (Clicked(m_start))
        {
            // Only asks for the new game; the caller of Move reads the status and starts it.
            SetStatus(1);
            ChangePage(MENU_GAME, 1.0f);
            Core::Input->ShowCursor(false);
        }
        else if (Clicked(m_exit) || back)
        {
            ChangePage(MENU_EXIT_QUESTION, 5.0f);
            PlayClick();
            m_questionLabel.SetText("DO YOU REALLY WANT TO EXIT?");
        }
        break;

    case MENU_EXIT_QUESTION:
        // The button that raised the question is kept focused, so UpdateVisuals goes on drawing it
        // with its focused brightness. The abort and return questions do the same.
        m_exit.SetFocused(true);
        if (Clicked(m_questionOk))
            Core::System->Quit();
        else if (Clicked(m_questionCancel) || escape || PadBack())
        {
            ChangePage(MENU_TITLE, 5.0f);
            PlayClick();
        }
        break;

    case MENU_PAUSE:
        if (Clicked(m_resume) || escape || PadBack())
        {
            // Takes back what the pause in MENU_GAME did: the flag, the halved music, the page and
            // the cursor. A change to one side needs its counterpart on the other. Escape resumes
            // here, while the back key asks to abort.
            g_bPause = false;
            SetMusicGain(1.0f);
            ChangePage(MENU_GAME, 0.0f);
            // Keeps the click that resumed the game from being read again by the code that runs
            // after this.
            Core::Input->ClearMouseButton(1);
            Core::Input->ShowCursor(false);
        }
        else if (Clicked(m_abort) || back)
        {
            ChangePage(MENU_ABORT_QUESTION, 5.0f);
            PlayClick();
            m_questionLabel.SetText("DO YOU REALLY WANT TO ABORT THE CURRENT GAME?");
        }
        break;

    case MENU_ABORT_QUESTION:
        m_abort.SetFocused(true);
        if (Clicked(m_questionOk))
            EndGame();
        else if (Clicked(m_questionCancel) || escape || PadBack())
        {
            ChangePage(MENU_PAUSE, 5.0f);
            PlayClick();
        }
        break;

    case MENU_RESULTS:
        if (Clicked(m_submit))
        {
            // Nothing to submit: the click is swallowed without even a sound.
            if (m_noSubmit) break;
            if (LoggedIn())
                SubmitScore(nullptr);
            else
            {
                OpenDialog(LOGIN_GUEST);
                // The box takes the keyboard only when it is empty; a name entered before can be
                // confirmed right away.
                if (m_guestNameBox.GetText().empty()) m_guestNameBox.SetInput(true);
            }
            PlayClick();
        }
        else if (Clicked(m_return) || back)
        {
            if (!m_askBeforeReturn)
                EndGame();
            else
            {
                ChangePage(MENU_RETURN_QUESTION, 5.0f);
                PlayClick();
                m_questionLabel.SetText("DO YOU REALLY WANT TO RETURN WITHOUT SUBMITTING?");
            }
        }
        break;

    case MENU_RETURN_QUESTION:
        m_return.SetFocused(true);
        if (Clicked(m_questionOk))
            EndGame();
        else if (Clicked(m_questionCancel) || escape || PadBack())
        {
            ChangePage(MENU_RESULTS, 5.0f);
            PlayClick();
        }
        break;

    case MENU_GAME:
        // While the page is still fading in, the game can neither be paused nor be found over.
        if (GetTransition().IsRunning()) break;
        if (escape || Core::System->GetFocusLost() || PadBack() || back)
        {
            g_bPause = true;
            SetMusicGain(0.5f);
            ChangePage(MENU_PAUSE, 0.0f);
            m_sideMenu.ChangePage(SIDE_TROPHIES, 0.0f);
            Core::Input->ShowCursor(true);
            break;
        }
        // The normal frame of a running game ends here, leaving the rest of the menu's work
        // undone.
        if (!RockOut()) return false;
        // With END_SHORT_GAMES a game of 9.5 s ends here without results. Without it, GameOver
        // shows the results page with zeros for such a game.
        if (g_pGame->IsSpecial() || (END_SHORT_GAMES && g_pGame->GetTime() < 10.0f))
            EndGame();
        else
            GameOver();
        return false;

    default:
        break;
    }
    return true;
}

void cMenu::OpenDialog(std::uint8_t loginPage)
{
    // Each login page lies two above the page it covers: 6 to 8, 11 to 13, 14 to 16. UpdateDialog
    // subtracts the same 2 to close, so the dialog may be opened from the title, pause and results
    // pages only.
    ChangePage(static_cast<std::uint8_t>(GetCurSurface() + 2u), 5.0f);
    m_loginMenu.ChangePage(loginPage, 0.0f);
    m_dialogOk.SetFocused(false);
    m_dialogCancel.SetFocused(false);
    // Puts the hint back in place of whatever an earlier login left there.
    m_dialogMessage.SetText("YOUR TOKEN IS NOT YOUR PASSWORD");
}

void cMenu::GameOver()
{
    // Has to come before the submission at the end, so that this submission belongs to the new
    // result and late answers for the old one are told apart.
    StartResult();
    SetMusicGain(0.5f);
    g_fTargetSpeed = 1.5f;
    ChangePage(MENU_RESULTS, 1.0f);
    m_sideMenu.ChangePage(SIDE_POINTS, 0.0f);
    Core::Input->ShowCursor(true);

    // Whole points and hundredths of a second, as the configuration stores them. Both stay 0 for a
    // game of 10 s or less, and 0 can't beat a stored record that isn't negative.
    int f = 0, e = 0;
    if (g_pGame->GetTime() > 10.0f)
    {
        m_resultScore = static_cast<float>(g_pGame->GetScore());
        m_resultTime = g_pGame->GetTime();
        f = static_cast<int>(m_resultScore);
        e = static_cast<int>(m_resultTime * 100.0f);
    }
    else
    {
        m_resultScore = 0.0f;
        m_resultTime = 0.0f;
    }

    // Decides what a record is measured against: a guest's against the configuration, a logged-in
    // user's against the values shown in labels 52 and 53. The configuration is raised in both
    // cases.
    const bool loggedIn = LoggedIn();
    char text[32];
    // Strictly less, so repeating the old record doesn't count as a new one.
    if (Core::Config->GetInt("Game", "Score", 0) < f)
    {
        if (!loggedIn)
        {
            MarkRecord(0);
            std::snprintf(text, sizeof(text), "%06d", f);
            m_tableLabels[52].SetText(text);
        }
        Core::Config->SetInt("Game", "Score", f);
    }
    if (Core::Config->GetInt("Game", "Time", 0) < e)
    {
        if (!loggedIn)
        {
            MarkRecord(1);
            // The tenths are cut, not rounded: 75.5 s is e = 7550, giving 75 and 50 / 10 = 5,
            // shown as "075.5".
            std::snprintf(text, sizeof(text), "%03d.%01d", e / 100, (e % 100) / 10);
            m_tableLabels[53].SetText(text);
        }
        Core::Config->SetInt("Game", "Time", e);
    }
    if (loggedIn)
    {
        // Base 10 is needed because the shown points carry leading zeros, which base 0 would take
        // for octal. An empty label reads as 0, so any points above 0 are then a record.
        if (std::strtol(m_tableLabels[52].GetText().c_str(), nullptr, 10) < f) MarkRecord(0);
        if (m_resultTime > std::strtof(m_tableLabels[53].GetText().c_str(), nullptr)) MarkRecord(1);
    }

    std::snprintf(text, sizeof(text), "%06.0f", std::floor(m_resultScore));
    m_resultLabels[2].SetText(text);
    // The floor keeps the format from rounding up: 75.96 s becomes "075" and 759 % 10 = 9, so
    // "075.9" and not "076.9".
    std::snprintf(text, sizeof(text), "%03.0f.%01d", std::floor(m_resultTime), static_cast<int>(m_resultTime * 10.0f) % 10);
    m_resultLabels[3].SetText(text);

    if (!m_tableLabels[54].GetText().empty() || !m_tableLabels[55].GetText().empty())
        Core::ResourceManager->AttachFunction(cRecordSoundTask(Core::System->GetTotalTime() + 0.9));

    // Both flags are settled before a request starts, because the client may answer from its cache
    // and run the outputs inside the call.
    m_askBeforeReturn = false;
    // Games of 10 s or less were set to 0 above and are therefore never submittable.
    m_noSubmit = (10.0f > m_resultTime);
    if (!m_noSubmit)
    {
        if (loggedIn)
            SubmitScore(nullptr);
        else
            FetchTables();
    }
}

void cMenu::UpdateVisuals()
{
    // Only 30 percent of the beat reaches the menu: a background pulse of 1.5 scales the logos and
    // record marks by 1.15. Without a background they keep their size.
    const float pulse = 1.0f + ((g_pBackground ? g_pBackground->GetBeatPulse() : 1.0f) - 1.0f) * 0.3f;
    m_bigLogo.SetSize(coreVector2(0.7168f, 0.3584f) * pulse);
    m_smallLogo.SetSize(coreVector2(0.44544f, 0.22272f) * pulse);
    for (coreLabel* mark : {&m_tableLabels[54], &m_tableLabels[55], &m_resultLabels[4], &m_resultLabels[5]}) mark->SetScale(0.999936f * pulse);

    // The composer line and the login line with its icon take turns; exactly one side is hidden.
    if (LoggedIn())
        m_composer.SetAlpha(0.0f);
    else
    {
        m_loggedIn.SetAlpha(0.0f);
        m_serviceIcon.SetAlpha(0.0f);
    }

    const std::uint8_t page = GetCurSurface();
    MultiplyAlpha(&m_leftBox, 0.8f);
    MultiplyAlpha(&m_rightBox, 0.8f);
    // These ranges rely on the numeric order of the page enum, so a new or renumbered page has to
    // be checked against them.
    if (page >= 10u && page <= 16u) MultiplyAlpha(&m_blackCover, 0.5f);
    if (page >= 6u && page <= 15u) MultiplyAlpha(&m_questionDim, 0.75f);
    if (page >= 6u && page <= 16u)
    {
        MultiplyAlpha(&m_loginBox, 0.8f);
        MultiplyAlpha(&m_loginDim, 0.75f);
    }

    for (coreButton* button : {&m_start, &m_exit, &m_resume, &m_abort, &m_return}) FocusAlpha(button, 0.65f, 0.95f);
    const std::uint8_t side = m_sideMenu.GetCurSurface();
    const struct
    {
        coreButton* button;
        std::uint8_t page;
    } sideButtons[] = {{&m_sideScore, SIDE_POINTS}, {&m_sideTime, SIDE_TIME}, {&m_sideTrophy, SIDE_TROPHIES}, {&m_sideConfig, SIDE_OPTIONS}};
    // The button of the open side page stays bright without the focus, marking where the player
    // is.
    for (const auto& entry : sideButtons) MultiplyAlpha(entry.button, (entry.button->IsFocused() || side == entry.page) ? 0.8f : 0.5f);
    for (coreButton* button : {&m_scroll, &m_loginButtonOptions, &m_questionOk, &m_questionCancel}) FocusAlpha(button, 0.5f, 0.8f);

    if (m_noSubmit)
        MultiplyAlpha(&m_submit, 0.325f);
    else
        FocusAlpha(&m_submit, 0.65f, 0.95f);
    // Hidden again each frame until the result is done and went out.
    if (!IsSubmitted()) m_submitted.SetAlpha(0.0f);

    for (const auto& entry : sideButtons)
    {
        if (Clicked(*entry.button))
        {
            m_sideMenu.ChangePage(entry.page, 5.0f);
            PlayClick();
            break;
        }
    }
}

void cMenu::UpdateSidePanel()
{
    HideRowsUnderMessage();
    const std::uint8_t page = GetCurSurface();
    // Under a question or the dialog the panel stays visible, but its contents don't react.
    const bool interactive = (page == MENU_TITLE || page == MENU_PAUSE || page == MENU_RESULTS);
    const std::uint8_t side = m_sideMenu.GetCurSurface();

    // The second half covers the fade to another side page. Without it, the marks of trophies not
    // yet achieved would show up while the wall fades out.
    if (side == SIDE_TROPHIES || (m_sideMenu.GetOldSurface() == SIDE_TROPHIES && m_sideMenu.GetTransition().IsRunning()))
    {
        for (int k = 0; k < MENU_TROPHIES; ++k)
        {
            // With nothing selected, the first pass picks trophy 0, and the later ones then need
            // the focus. Comparing with the selection calls ShowTrophy once per change instead of
            // every frame.
            if (interactive && ((m_trophyIcons[k].IsFocused() && m_selectedTrophy != k) || m_selectedTrophy < 0))
            {
                m_selectedTrophy = k;
                ShowTrophy(k);
            }
            MultiplyAlpha(&m_trophyIcons[k], (k == m_selectedTrophy) ? 0.5f : 1.0f);
            // Bit k belongs to trophy k: with a mask of 5 the marks of trophies 0 and 2 remain.
            if (!(m_achievedMask & (1u << k))) m_achievedMarks[k].SetAlpha(0.0f);
        }
        // The first four trophies work the other way round: their secret mark shows until the
        // trophy is achieved.
        for (int k = 0; k < 4; ++k)
            if (m_achievedMask & (1u << k)) m_secretMarks[k].SetAlpha(0.0f);
    }
    else if (interactive && (side == SIDE_OPTIONS || Clicked(m_loginButtonOptions)))
        UpdateOptions();
    else if ((side == SIDE_POINTS || side == SIDE_TIME) && Clicked(m_scroll) && m_scroll.GetAlpha() != 0.0f && interactive)
    {
        // Runs through 0 to 4 and back to 0. Both tables share the index, so both are filled
        // again.
        m_scrollIndex = (m_scrollIndex + 1) % 5;
        FillTable(0);
        FillTable(1);
        PlayClick();
    }
}

void cMenu::HideRowsUnderMessage()
{
    // The message lines take the places of the tables' last rows while they show.
    if (m_tableMessages[0].GetText().empty()) return;
    // The rows start at label 2, with 8 rows of 3 labels per table. Three message lines cover rows
    // 5 to 7, which are labels 17 to 25 for points and 41 to 49 for time.
    for (int t = 0; t < 2; ++t)
        for (int r = 8 - static_cast<int>(m_tableMessages.size()); r < 8; ++r)
            for (int i = 0; i < 3; ++i) m_tableLabels[2 + t * 24 + r * 3 + i].SetAlpha(0.0f);
}

void cMenu::UpdateOptions()
{
    for (coreButton* button : {&m_low, &m_mid, &m_high, &m_volumeHandle}) FocusAlpha(button, 0.65f, 0.95f);

    // Quality: a click on the selected one only plays the sound.
    const struct
    {
        coreButton* button;
        int quality;
        coreVector3 color;
    } qualities[] = {{&m_low, 0, COLOR_LOW}, {&m_mid, 1, COLOR_GOLD}, {&m_high, 2, COLOR_RED}};
    for (const auto& entry : qualities)
    {
        if (!Clicked(*entry.button)) continue;
        PlayClick();
        if (Core::Config->GetInt("Graphics", "Quality", 0) != entry.quality)
        {
            // The selected entry is recognised by its address, so both loops must run over
            // references; with copies every button would turn grey.
            for (const auto& other : qualities) other.button->SetColor3((&other == &entry) ? other.color : GREY_HALF);
            // Stored before the reload, so the programs are rebuilt with the new value already in
            // the configuration.
            Core::Config->SetInt("Graphics", "Quality", entry.quality);
            ReloadQualityPrograms();
        }
        break;
    }

    // The volume slider.
    if (m_volumeFill.IsClicked(1u, CORE_BUTTON_HOLD) || m_volumeBar.IsClicked(1u, CORE_BUTTON_HOLD) || m_volumeHandle.IsClicked(1u, CORE_BUTTON_HOLD))
    {
        // The hold is reported in every frame, but the click should sound only when the drag
        // begins.
        if (!s_dragging) PlayClick();
        s_dragging = true;
    }
    if (Core::Input->GetMouseButton(1, CORE_BUTTON_RELEASE))
        s_dragging = false;
    else if (s_dragging)
    {
        const coreVector2& resolution = Core::System->GetResolution();
        const float b = m_volumeBar.GetPosition().x;
        // Half the way the handle can travel, leaving its edges inside the bar.
        const float h = (m_volumeBar.GetSize().x - m_volumeHandle.GetSize().x) * 0.5f;
        // Converts the mouse into units of the window height, counted from the left edge: 0 in a
        // 16:9 window becomes 0.5 * 1.778 = 0.889.
        const float x = (Core::Input->GetMousePosition().x + 0.5f) * resolution.x / resolution.y;
        m_volumeHandle.SetPosition(coreVector2(std::clamp(x, b - h, b + h), m_volumeHandle.GetPosition().y));
        // coreMenu::Move has already run in this frame, so the handle, and the fill below, are
        // moved again to show their new place without delay.
        m_volumeHandle.Move();
        const float w = m_volumeHandle.GetPosition().x - (b - h);
        // From 0 at the left stop to 1 at the right. With a bar of 0.5 and a handle of 0.1, h is
        // 0.2; a handle 0.1 right of the centre gives w = 0.3 and v = 0.75, so SoundVolume 7.5 and
        // MusicVolume 0.525.
        const float v = w / (2.0f * h);
        m_volumeFill.SetSize(coreVector2(w, m_volumeFill.GetSize().y));
        // Shifts the centre by half the missing width, which pins the left edge: for a bar of 0.5
        // and w = 0.3 the centre is 0.36, and 0.36 - 0.15 is still 0.21.
        m_volumeFill.SetPosition(coreVector2(0.46f - (m_volumeBar.GetSize().x - w) * 0.5f, m_volumeFill.GetPosition().y));
        m_volumeFill.Move();
        Core::Config->SetFloat("Audio", "SoundVolume", v * 10.0f);
        Core::Config->SetFloat("Audio", "MusicVolume", v * 0.7f);
        // Follows the drag at once. 0.35 is half of 0.7, matching the halved music of the pause
        // and results pages, so letting go causes no jump.
        if (g_pMusicPlayer && g_pMusicPlayer->GetCurrentMusic()) g_pMusicPlayer->GetCurrentMusic()->SetGain(v * ((g_bPause || RockOut()) ? 0.35f : 0.7f));
    }

    if (Clicked(m_loginButtonOptions))
    {
        if (LoggedIn())
            Logout();
        else
        {
            OpenDialog(LOGIN_PAGE);
            // The first empty field takes the keyboard; with both filled the player can confirm
            // directly.
            if (m_userNameBox.GetText().empty())
                m_userNameBox.SetInput(true);
            else if (m_tokenBox.GetText().empty())
                m_tokenBox.SetInput(true);
        }
        PlayClick();
    }
}

bool cMenu::RequestPending() const
{
    // Counts every request of the client, not just logins, so a table fetch also turns the loading
    // icon and holds the dialog.
    return g_pOnline && g_pOnline->GetAPI()->Network()->PendingCount() > 0;
}

void cMenu::UpdateDialog(bool back)
{
    for (coreButton* button : {&m_dialogOk, &m_dialogCancel, &m_dialogLogin}) FocusAlpha(button, 0.5f, 0.8f);
    for (coreTextBox* box : {&m_userNameBox, &m_tokenBox, &m_guestNameBox}) box->SetColor3(box->IsFocused() ? GREY_HALF : coreVector3(0.25f, 0.25f, 0.25f));

    // Read once, so after a switch to the login page the rest of this frame still acts for the
    // guest page.
    const std::uint8_t login = m_loginMenu.GetCurSurface();
    if (login == LOGIN_GUEST && Clicked(m_dialogLogin))
    {
        m_loginMenu.ChangePage(LOGIN_PAGE, 5.0f);
        if (m_userNameBox.GetText().empty())
            m_userNameBox.SetInput(true);
        else if (m_tokenBox.GetText().empty())
            m_tokenBox.SetInput(true);
        // Remembered so that cancel leads back to the guest name instead of closing the dialog.
        m_fromGuestPage = true;
        PlayClick();
    }
    // Until the answer is in, neither cancel nor OK works, so no second login can be sent on top
    // of the first. The switch to the login page above stays possible.
    if (RequestPending()) return;

    if (Clicked(m_dialogCancel) || back)
    {
        if (m_fromGuestPage)
            m_loginMenu.ChangePage(LOGIN_GUEST, 5.0f);
        else
            ChangePage(static_cast<std::uint8_t>(GetCurSurface() - 2u), 5.0f);
        m_fromGuestPage = false;
        PlayClick();
        return;
    }

    bool ok = Clicked(m_dialogOk);
    if (login == LOGIN_PAGE)
    {
        // A return typed in the frame is its last character.
        const std::string_view typed = Core::Input->GetKeyboardText();
        if (Pressed(SDL_SCANCODE_RETURN) || (!typed.empty() && typed.back() == 13))
        {
            // Return moves on to the first empty field and confirms only when both are filled.
            if (m_userNameBox.GetText().empty())
                m_userNameBox.SetInput(true);
            else if (m_tokenBox.GetText().empty())
                m_tokenBox.SetInput(true);
            else
                ok = true;
        }
        else if (Pressed(SDL_SCANCODE_TAB) || typed.find('\t') != std::string_view::npos)
        {
            // Tab swaps between the two boxes and does nothing while neither is active.
            if (m_userNameBox.IsActive())
            {
                m_userNameBox.SetInput(false);
                m_tokenBox.SetInput(true);
            }
            else if (m_tokenBox.IsActive())
            {
                m_userNameBox.SetInput(true);
                m_tokenBox.SetInput(false);
            }
        }
    }
    if (!ok) return;

    if (login == LOGIN_GUEST)
    {
        // An empty guest name leaves the dialog open, without a sound.
        if (m_guestNameBox.GetText().empty()) return;
        // The result may have stopped being submittable since the dialog opened; it then closes
        // without sending.
        if (!m_noSubmit) SubmitScore(m_guestNameBox.GetText().c_str());
        ChangePage(static_cast<std::uint8_t>(GetCurSurface() - 2u), 5.0f);
    }
    else if (Login(m_userNameBox.GetText().c_str(), m_tokenBox.GetText().c_str()) == 0)
        m_dialogMessage.SetText("CONNECTING...");
    m_fromGuestPage = false;
    PlayClick();
}

void cMenu::UpdateFrameRate()
{
    const float time = Core::System->GetTime(-1);
    // A running average in which each frame counts 5 percent. Starting from 0, a steady 60 shows
    // 3.0 after one frame and 5.85 after two. A frame time of 0 is left out, as it would divide by
    // zero.
    if (time != 0.0f) s_frameRate = s_frameRate * 0.95f + (1.0f / time) * 0.05f;

    char text[32];
    // Whole part and tenth go to separate labels. Cutting both keeps them consistent: 59.96 shows
    // "59." and "9", not "60." and "9".
    std::snprintf(text, sizeof(text), "%.0f.", std::floor(s_frameRate));
    m_frameRate.SetText(text);
    std::snprintf(text, sizeof(text), "%01d", static_cast<int>(s_frameRate * 10.0f) % 10);
    m_frameRateTenths.SetText(text);

    const coreVector3 color = FrameRateColor(s_frameRate);
    m_speedIcon.SetColor3(color);
    m_frameRate.SetColor3(color);
    m_frameRateTenths.SetColor3(color);
}

void cMenu::UpdateLoadingIcon()
{
    if (RequestPending())
    {
        const float angle = static_cast<float>(Core::System->GetTotalTime()) * 4.0f;
        // A unit vector turning by 4 radians per second, about 1.6 s per round, starting from
        // straight up.
        m_loadingIcon.SetDirection(coreVector2(-std::sin(angle), std::cos(angle)));
        m_loadingIcon.SetUpdate(0xFFu);
        m_loadingIcon.Move();
    }
    else
        m_loadingIcon.SetAlpha(0.0f);
}

void cMenu::UpdateIntro(bool back)
{
    m_introTimer.Update(1.0f);
    // Once the intro is over, the keys below no longer lead to the title.
    if (!m_introTimer.IsRunning()) return;

    const bool skip = Core::Input->GetMouseButton(1, CORE_BUTTON_PRESS) || Pressed(SDL_SCANCODE_ESCAPE) || Pressed(SDL_SCANCODE_RETURN) || Pressed(SDL_SCANCODE_SPACE) ||
                      Core::Input->GetJoystickButton(0u, 0, CORE_BUTTON_PRESS) || Core::Input->GetJoystickButton(0u, 1, CORE_BUTTON_PRESS) ||
                      Core::Input->GetJoystickButton(1u, 0, CORE_BUTTON_PRESS) || Core::Input->GetJoystickButton(1u, 1, CORE_BUTTON_PRESS) || back;
    // Counted from the start of the intro, not of the page: the steps fall at 3, 5.5 and 8. At
    // most one page is passed per frame, even after a long one.
    const float value = m_introTimer.GetValue();
    const std::uint8_t page = GetCurSurface();
    bool stop = false;
    if (skip)
    {
        ChangePage(MENU_TITLE, 1.0f);
        stop = true;
    }
    else if (page == MENU_INTRO_START)
        ChangePage(MENU_INTRO_CREDITS, 1.0f);
    else if (page == MENU_INTRO_CREDITS && value >= 3.0f)
        ChangePage(MENU_INTRO_PAUSE, 1.0f);
    else if (page == MENU_INTRO_PAUSE && value >= 5.5f)
        ChangePage(MENU_INTRO_LOGO, 1.0f);
    else if (page == MENU_INTRO_LOGO && value >= 8.0f)
    {
        ChangePage(MENU_TITLE, 1.0f);
        stop = true;
    }
    if (stop)
    {
        // Without stopping the timer, the next click or key on a later page would count as a skip
        // and throw the player back to the title.
        m_introTimer.Pause();
        m_introTimer.SetValue(0.0f);
        m_introTimer.SetCurrentLoop(0u);
    }
}
