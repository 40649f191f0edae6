// The game's menu: the intro, the title, pause and results pages, the exit, abort and return
// questions, the login and guest-name dialog, and a side panel with the score tables, the trophy
// wall and the options. Every widget is a member; the pages only point at them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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
class gjScoreTable;
class gjTrophy;
class cSubmitWatch;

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
    // Shows the local records and the trophy mask, then logs in automatically (credentials
    // file, else the saved login) or, when no login can be sent, fetches the tables without a
    // user. 0 while a login is under way, else the last login's code.
    int LoadRecords();
    // Submits the current result to both tables (under a guest name, or as the logged-in user
    // when none). A table whose submission is on its way or stored is not sent again.
    void SubmitScore(const char* guestName);
    // SubmitScore while the result is submittable.
    void TrySubmitScore(const char* guestName);
    // Fetches both score tables of the service, without blocking.
    void FetchTables();
    void FetchTrophies();
    // Marks a new record in table t (0 points, 1 time).
    void MarkRecord(int table);
    // Takes the record marks and colours back.
    void ResetRecords();
    // Starts a login with the dialog's texts; 0 when a request was sent.
    int Login(const char* name, const char* token);
    void Logout();
    // Shows the score list of table t from the scroll index on.
    void FillTable(int table);
    // Shows title and description of a trophy on the wall: from the client's cache, or from
    // the list given. With nothing cached while logged in it starts FetchTrophies instead.
    void ShowTrophy(int index);
    void ShowTrophy(const std::vector<gjTrophy*>& trophies, int index);
    // The three message lines of the score tables; any text missing clears all three.
    void SetTableMessage(const coreVector3& color, const char* text0, const char* text1, const char* text2);

    // Outputs of the online client: they run inside its Update, or at once inside a request the
    // client serves from its cache. The lists are read at once and never kept.
    void OnTables(const std::map<int, gjScoreTable*>& tables, void* data);
    // Data 0: a table's scores; odd: the user's own best, the login it was fetched for above
    // the lowest bit (1 for login 0).
    void OnScores(const std::vector<gjScore*>& scores, void* data);
    // Data 0: the automatic login; 1: the dialog's.
    void OnLogin(const int& result, void* data);
    // A submission the service stored; the data names the result it belongs to, the login the
    // menu's login id when it was sent.
    void OnSubmit(gjScore* const& score, void* data, unsigned login);
    // The data names the login the trophies were fetched for.
    void OnTrophies(const std::vector<gjTrophy*>& trophies, void* data);

    std::uint32_t GetAchievedMask() const { return m_achievedMask; }
    void SetAchievedMask(std::uint32_t mask) { m_achievedMask = mask; }
    int GetSelectedTrophy() const { return m_selectedTrophy; }
    void SetSelectedTrophy(int index) { m_selectedTrophy = index; }

    // For the tests and the flow's callers.
    float GetAspect() const { return m_aspect; }
    float GetResultScore() const { return m_resultScore; }
    float GetResultTime() const { return m_resultTime; }
    bool GetNoSubmit() const { return m_noSubmit; }
    // The result is done and went out: the submitted mark shows.
    bool IsSubmitted() const;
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
    friend class cSubmitWatch;

    // What the labels of a table row need, copied from the client's entry: the client may drop
    // its entries (a cache reset) while the table is still shown.
    struct sTableEntry
    {
        std::string m_name;
        int m_sort;
    };

    // Where one table's submission of the current result stands.
    enum : std::uint8_t
    {
        SUBMIT_OPEN = 0u,     // not sent yet
        SUBMIT_SENDING = 1u,  // on its way
        SUBMIT_STORED = 2u,   // the service stored it
        SUBMIT_FAILED = 3u,   // refused by the service, or lost on the way: may be sent again
        SUBMIT_DECLINED = 4u, // the client declined it before sending (not above the user's best,
                              // already listed): it cannot succeed in this login
        SUBMIT_SKIPPED = 5u,  // nothing to list (0 points)
        SUBMIT_UNSENT = 6u    // could not be sent at all (no key in the build, no transfer)
    };

    // A new result (game over) or none (the game ended): answers for an older one only refresh
    // the tables.
    void StartResult();
    // A submission of table t ended without being stored.
    void OnSubmitLost(int table, unsigned result);
    bool HasSubmitState(std::uint8_t state) const;
    // The result stays submittable while a table failed on the way and may be sent again;
    // once every table is stored, declined or unsendable it is done (no-submit set).
    void UpdateSubmittable();
    void UpdateSubmitMessage();
    // Writes "config.ini" when a record, the trophy mask or a saved name changed since the last
    // look, whoever changed it (the game session writes the trophy mask).
    void SaveChangedRecords();
    void ReadRecordSnapshot();

    // Page handlers; false ends this frame's Move.
    bool HandlePage(bool back);
    void GameOver();
    void UpdateVisuals();
    void UpdateSidePanel();
    void HideRowsUnderMessage();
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
    std::array<std::vector<sTableEntry>, 2> m_scores;
    std::array<std::uint8_t, 2> m_submitState = {SUBMIT_OPEN, SUBMIT_OPEN};
    unsigned m_resultId = 0u;
    // Names the current login: it changes with each login the service accepted and with each
    // logout. The trophy and own-best fetches carry it.
    unsigned m_loginId = 0u;

    // The saved values as last written or read.
    bool m_recordsKnown = false;
    int m_savedScore = 0;
    int m_savedTime = 0;
    int m_savedTrophy = 0;
    std::string m_savedName;
    std::string m_savedGuest;
    // The configuration's change stamp at the snapshot: the same stamp, the same values.
    std::uint32_t m_recordsChangeStamp = 0u;
    // A save is queued on the resource thread; shared with the queued task.
    std::shared_ptr<std::atomic<bool>> m_saveQueued = std::make_shared<std::atomic<bool>>(false);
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

// A points value as the tables show it ("%06d").
std::string MenuPointsText(int points);
// A time in hundredths of a second as the tables show it: seconds and truncated tenths.
std::string MenuTimeText(int hundredths);
// A name as a table row shows it: its first 16 bytes, never half a UTF-8 character, and ">"
// when something was cut.
std::string MenuTableName(const std::string& name);
// Where a trophy description splits into its two lines: the blank at the middle or the last
// one before it, else 0.
std::size_t MenuDescriptionSplit(const std::string& text);
