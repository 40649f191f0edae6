// The game's menu: the intro, the title, pause and results pages, the exit, abort and return
// questions, the login and guest-name dialog, and a side panel with the score tables, the trophy
// wall and the options. Every widget is a member; the pages only point at them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/coreSound.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreTimer.h"
#include "engine/interface/coreButton.h"
#include "engine/interface/coreLabel.h"
#include "engine/interface/coreMenu.h"
#include "engine/interface/coreTextBox.h"
#include "engine/objects/coreObject2D.h"

class gjScore;

// Main menu pages.
enum : std::uint8_t
{
    MENU_INTRO_START = 0u,
    MENU_INTRO_CREDITS = 1u,
    MENU_INTRO_PAUSE = 2u,
    MENU_INTRO_LOGO = 3u,
    MENU_FLASH = 5u,
    MENU_TITLE = 6u,
    MENU_EXIT_QUESTION = 7u,
    MENU_LOGIN_TITLE = 8u,
    MENU_GAME = 10u,
    MENU_PAUSE = 11u,
    MENU_ABORT_QUESTION = 12u,
    MENU_LOGIN_PAUSE = 13u,
    MENU_RESULTS = 14u,
    MENU_RETURN_QUESTION = 15u,
    MENU_LOGIN_RESULTS = 16u,
    MENU_PAGES = 20u
};

// Side menu pages.
enum : std::uint8_t
{
    SIDE_POINTS = 0u,
    SIDE_TIME = 1u,
    SIDE_TROPHIES = 4u,
    SIDE_OPTIONS = 5u,
    SIDE_PAGES = 8u
};

// Login menu pages.
enum : std::uint8_t
{
    LOGIN_PAGE = 0u,
    LOGIN_GUEST = 1u,
    LOGIN_PAGES = 4u
};

constexpr int MENU_TROPHIES = 15;
constexpr int MENU_TABLE_LABELS = 58;
constexpr int MENU_RESULT_LABELS = 6;

// The shown name of the build, for the credit line.
constexpr const char* MENU_CREDIT_TEXT = "Vellunor 1.0";

class cMenu final : public coreMenu
{
public:
    // Reads the window's shape, "Graphics"/"Quality" and "Audio"/"SoundVolume" once.
    cMenu();
    ~cMenu() override;

    cMenu(const cMenu&) = delete;
    cMenu& operator=(const cMenu&) = delete;

    // Once per frame, first thing; afterwards GetStatus holds the command: 0 none, 1 start a
    // game, 2 end the game.
    void Move() override;
    using coreMenu::Render;

    // The menu's click sound.
    void PlayClick();

    // Ends the current game: the flash page at once, then back to the title.
    void EndGame();
    // Submits the current result (a guest name, or the logged-in user when empty).
    void SubmitScore(const char* guestName);
    // Fetches both score tables of the service.
    void FetchTables();
    // Marks a new record in table t (0 points, 1 time).
    void MarkRecord(int table);
    // Starts a login with the dialog's texts; 0 when a request was sent.
    int Login(const char* name, const char* token);
    void Logout();
    // Shows the score list of table t from the scroll index on.
    void FillTable(int table);
    // Shows title and description of a trophy on the wall.
    void ShowTrophy(int index);

    std::uint32_t GetAchievedMask() const { return m_achievedMask; }
    void SetAchievedMask(std::uint32_t mask) { m_achievedMask = mask; }
    int GetSelectedTrophy() const { return m_selectedTrophy; }
    void SetSelectedTrophy(int index) { m_selectedTrophy = index; }

    // For the tests and the flow's callers.
    float GetAspect() const { return m_aspect; }
    float GetResultScore() const { return m_resultScore; }
    float GetResultTime() const { return m_resultTime; }
    bool GetNoSubmit() const { return m_noSubmit; }
    bool GetAskBeforeReturn() const { return m_askBeforeReturn; }
    int GetScrollIndex() const { return m_scrollIndex; }
    int GetRefillMask() const { return m_refillMask; }
    void SetRefillMask(int mask) { m_refillMask = mask; }
    const coreTimer& GetIntroTimer() const { return m_introTimer; }
    static float GetFrameRate();
    static bool IsDragging();

    coreMenu& GetSideMenu() { return m_sideMenu; }
    coreMenu& GetLoginMenu() { return m_loginMenu; }

    coreLabel m_madeBy;
    coreLabel m_for;
    coreObject2D m_makerLogo;
    coreObject2D m_serviceLogoIntro;
    coreObject2D m_bigLogo;
    coreObject2D m_blackCover;
    coreObject2D m_whiteFlash;
    coreObject2D m_leftBox;
    coreObject2D m_rightBox;
    coreObject2D m_smallLogo;
    coreLabel m_pauseLabel;

    coreButton m_start;
    coreButton m_exit;
    coreButton m_resume;
    coreButton m_abort;
    coreButton m_submit;
    coreButton m_return;

    coreButton m_sideScore;
    coreButton m_sideTime;
    coreButton m_sideTrophy;
    coreButton m_sideConfig;
    coreObject2D m_speedIcon;
    coreLabel m_frameRate;
    coreLabel m_frameRateTenths;
    coreLabel m_credit;
    coreLabel m_composer;
    coreLabel m_loggedIn;
    coreObject2D m_serviceIcon;

    coreObject2D m_questionDim;
    coreLabel m_questionLabel;
    coreButton m_questionOk;
    coreButton m_questionCancel;

    coreLabel m_videoLabel;
    coreButton m_low;
    coreButton m_mid;
    coreButton m_high;
    coreLabel m_audioLabel;
    coreObject2D m_volumeFill;
    coreObject2D m_volumeBar;
    coreObject2D m_loudIcon;
    coreObject2D m_quietIcon;
    coreButton m_volumeHandle;
    coreLabel m_loginLabelOptions;
    coreObject2D m_serviceLogoOptions;
    coreButton m_loginButtonOptions;

    coreObject2D m_loginDim;
    coreObject2D m_loginBox;
    coreLabel m_loginTitle;
    coreLabel m_guestTitle;
    coreLabel m_userNameLabel;
    coreLabel m_tokenLabel;
    coreLabel m_nameLabel;
    coreTextBox m_userNameBox;
    coreTextBox m_tokenBox;
    coreTextBox m_guestNameBox;
    coreButton m_dialogOk;
    coreButton m_dialogCancel;
    coreLabel m_dialogMessage;
    coreLabel m_orLogIn;
    coreObject2D m_serviceLogoDialog;
    coreButton m_dialogLogin;

    coreObject2D m_submitted;
    std::array<coreLabel, MENU_TABLE_LABELS> m_tableLabels;
    coreButton m_scroll;
    std::array<coreLabel, MENU_RESULT_LABELS> m_resultLabels;
    coreLabel m_trophiesLabel;
    std::array<coreObject2D, MENU_TROPHIES> m_trophyIcons;
    std::array<coreObject2D, MENU_TROPHIES> m_achievedMarks;
    std::array<coreLabel, 4> m_secretMarks;
    coreLabel m_trophyTitle;
    std::array<coreLabel, 2> m_trophyDescription;
    std::array<coreLabel, 3> m_tableMessages;
    coreObject2D m_loadingIcon;

private:
    // Page handlers; false ends this frame's Move.
    bool HandlePage(bool back);
    void GameOver();
    void UpdateVisuals();
    void UpdateSidePanel();
    void UpdateOptions();
    void UpdateDialog(bool back);
    void UpdateFrameRate();
    void UpdateLoadingIcon();
    void UpdateIntro(bool back);
    // Opens the dialog over the current page (+2) on the given login menu page.
    void OpenDialog(std::uint8_t loginPage);
    bool RequestPending() const;

    coreMenu m_sideMenu;
    coreMenu m_loginMenu;

    float m_aspect;
    float m_rightWidth;
    coreTimer m_introTimer;
    coreResourcePtr<coreSound> m_clickSound;
    coreResourcePtr<coreSound> m_achieveSound;
    coreResourcePtr<coreSound> m_recordSound;
    coreResourcePtr<coreSound> m_flashSound;

    float m_resultScore = 0.0f;
    float m_resultTime = 0.0f;
    bool m_noSubmit = true;
    bool m_askBeforeReturn = false;
    std::array<std::vector<gjScore*>, 2> m_scores;
    int m_scrollIndex = 0;
    int m_refillMask = 0;
    std::uint32_t m_achievedMask = 0u;
    int m_selectedTrophy = -1;
    bool m_fromGuestPage = false;
};

// The shader programs that take the quality setting, compiled again after it changed.
void ReloadQualityPrograms();

// The right box's width for a window of the given width / height: the room right of the left
// box with 0.03 to spare on each side, at most 0.74, and never below 0.05 (a portrait window).
float MenuRightBoxWidth(float aspect);
