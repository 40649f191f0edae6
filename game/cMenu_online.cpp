// The menu's records and its online side: the local bests, the score tables, the trophy wall,
// logging in and out, submitting a result and the end of a game.
//
// Every request here is non-blocking: answers come back through the outputs below inside the
// client's Update, or at once when the client serves them from its cache. Nothing the client
// hands out is kept: the table rows copy the names and values they show. A submission's output
// is a watch that also notices when it is dropped unused (refused, lost, declined at once), so
// such a result stays submittable and the table message lines say why.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/interface/coreLabel.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "game/cGameSound.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cRock.h"
#include "game/cTokenStore.h"
#include "online/gjAPI.h"

namespace
{
const coreVector3 COLOR_GOLD(1.0f, 0.824f, 0.392f);
const coreVector3 COLOR_RED(1.0f, 0.275f, 0.275f);
const coreVector3 GREY_VALUE(0.75f, 0.75f, 0.75f);

// Entries fetched per table: five blocks of eight rows.
constexpr int TABLE_FETCH_LIMIT = 40;
// A row's name keeps this many bytes.
constexpr std::uint32_t TABLE_NAME_LENGTH = 16u;
// A trophy description is split from at most this many bytes.
constexpr std::uint32_t DESCRIPTION_LENGTH = 255u;
// The logged-in label names the user with at most this many bytes.
constexpr std::uint32_t LOGGED_IN_NAME_LENGTH = 32u;
// The trophy for a score submitted online.
constexpr int TROPHY_SUBMITTED_ID = 8326;
constexpr int TROPHY_SUBMITTED_INDEX = 4;

constexpr int TABLE_IDS[2] = {SCORE_TABLE_POINTS, SCORE_TABLE_TIME};

gjAPI* Api()
{
    return g_pOnline ? g_pOnline->GetAPI() : nullptr;
}

// Any table other than the points table counts as the time table.
int TableIndex(const gjScore* score)
{
    return (score->GetTable() && score->GetTable()->GetId() == SCORE_TABLE_POINTS) ? 0 : 1;
}

std::string TableValueText(int table, int sort)
{
    return table ? MenuTimeText(sort) : MenuPointsText(sort);
}

void* DataOf(unsigned value)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}
unsigned ValueOf(void* data)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data));
}

// The data of an own-best fetch: the lowest bit tells it from a table's rows, the login is above.
void* OwnBestData(unsigned loginId)
{
    return DataOf(1u | (loginId << 1));
}

// Fetches a table's scores for the rows, and the user's own best for the best-value label.
void FetchTableScores(cMenu* menu, gjScoreTable* table, unsigned loginId)
{
    if (!table) return;
    table->FetchScores(false, TABLE_FETCH_LIMIT, nullptr, menu, &cMenu::OnScores, DataOf(0u));
    if (Api() && Api()->IsConnected()) table->FetchScores(true, 1, nullptr, menu, &cMenu::OnScores, OwnBestData(loginId));
}
}

// The output of one table's submission of one result. The client runs it when the service has
// stored the score; dropped without that, the submission was refused, lost or declined.
class cSubmitWatch final : public gjNetwork::sOutput<gjScore*>
{
public:
    cSubmitWatch(cMenu* menu, int table, unsigned result, unsigned login)
        : m_menu(menu)
        , m_table(table)
        , m_result(result)
        , m_login(login)
    {
    }
    ~cSubmitWatch() override
    {
        if (!m_stored) m_menu->OnSubmitLost(m_table, m_result);
    }

    cSubmitWatch(const cSubmitWatch&) = delete;
    cSubmitWatch& operator=(const cSubmitWatch&) = delete;

    void Execute(gjScore* const& score) override
    {
        if (m_stored || !score) return;
        m_stored = true;
        m_menu->OnSubmit(score, DataOf(m_result), m_login);
    }

private:
    cMenu* m_menu;
    int m_table;
    unsigned m_result;
    unsigned m_login;
    bool m_stored = false;
};

std::string MenuPointsText(int points)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06d", points);
    return text;
}

std::string MenuTimeText(int hundredths)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%03d.%01d", hundredths / 100, (hundredths % 100) / 10);
    return text;
}

std::string MenuTableName(const std::string& name)
{
    const std::size_t kept = coreLabel::CutLength(name.data(), name.size(), TABLE_NAME_LENGTH);
    std::string shown = name.substr(0u, kept);
    if (kept < name.size()) shown += '>';
    return shown;
}

std::size_t MenuDescriptionSplit(const std::string& text)
{
    const std::size_t n = text.size() / 2u;
    if (n == 0u || text[n] == ' ') return n;
    for (std::size_t i = n - 1u; i >= 1u; --i)
    {
        if (text[i] == ' ') return i;
    }
    return 0u;
}

int cMenu::LoadRecords()
{
    m_guestNameBox.SetText(Core::Config->GetString("Game", "Guest", "").c_str());
    m_tableLabels[52].SetText(MenuPointsText(Core::Config->GetInt("Game", "Score", 0)).c_str());
    m_tableLabels[53].SetText(MenuTimeText(Core::Config->GetInt("Game", "Time", 0)).c_str());
    m_achievedMask = static_cast<std::uint32_t>(Core::Config->GetInt("Game", "Trophy", 0));
    ReadRecordSnapshot();
    if (!g_pOnline) return GJ_NO_NETWORK;

    // The credentials file first, then the saved login; only when neither can even be sent are
    // the tables fetched without a user.
    int result = g_pOnline->Login("", "", this, &cMenu::OnLogin, DataOf(0u), false);
    if (result == GJ_OK) return GJ_OK;
    result = g_pOnline->Login(Core::Config->GetString("Game", "Name", ""), GetTokenStore()->Load(), this, &cMenu::OnLogin, DataOf(0u), false);
    if (result == GJ_OK) return GJ_OK;
    FetchTables();
    return result;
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

void cMenu::ResetRecords()
{
    for (int w = 0; w < 2; ++w)
    {
        m_tableLabels[52 + w].SetColor3(GREY_VALUE);
        m_resultLabels[2 + w].SetColor3(GREY_VALUE);
        m_tableLabels[54 + w].SetText("");
        m_resultLabels[4 + w].SetText("");
    }
}

void cMenu::FillTable(int table)
{
    if (table < 0 || table > 1) return;
    const std::vector<sTableEntry>& scores = m_scores[table];
    for (int r = 0; r < 8; ++r)
    {
        const int i = m_scrollIndex * 8 + r;
        char text[16];
        std::snprintf(text, sizeof(text), "%d.", i + 1);
        m_tableLabels[2 + table * 24 + r * 3].SetText(text);
        coreLabel& name = m_tableLabels[3 + table * 24 + r * 3];
        coreLabel& value = m_tableLabels[4 + table * 24 + r * 3];
        if (i >= 0 && static_cast<std::size_t>(i) < scores.size())
        {
            const sTableEntry& entry = scores[static_cast<std::size_t>(i)];
            name.SetText(MenuTableName(entry.m_name).c_str());
            value.SetText(TableValueText(table, entry.m_sort).c_str());
        }
        else
        {
            name.SetText("-");
            value.SetText("-");
        }
        name.SetColor3((i < 3) ? COLOR_GOLD : coreVector3(1.0f, 1.0f, 1.0f));
    }
}

void cMenu::FetchTables()
{
    m_scrollIndex = 0;
    FillTable(0);
    FillTable(1);
    // Served from the cache at once when the tables are known, else requested.
    if (Api()) Api()->Scores()->FetchScoreTables(nullptr, this, &cMenu::OnTables, DataOf(0u));
}

void cMenu::OnTables(const std::map<int, gjScoreTable*>& tables, void*)
{
    for (const auto& entry : tables) FetchTableScores(this, entry.second, m_loginId);
}

void cMenu::OnScores(const std::vector<gjScore*>& scores, void* data)
{
    if (scores.empty() || !scores.front()) return;
    const int t = TableIndex(scores.front());

    if (ValueOf(data) & 1u)
    {
        // An own best of a login that has ended since (a logout, maybe another user's login) is
        // no best of anyone logged in now: the label keeps the one won here or the next user's.
        if (data == OwnBestData(m_loginId)) m_tableLabels[52 + t].SetText(TableValueText(t, scores.front()->GetSort()).c_str());
        return;
    }

    std::vector<sTableEntry>& list = m_scores[t];
    list.clear();
    for (const gjScore* score : scores)
    {
        if (list.size() >= static_cast<std::size_t>(TABLE_FETCH_LIMIT)) break;
        if (score) list.push_back({score->GetName(), score->GetSort()});
    }
    FillTable(t);

    // A result that would enter the table is not left without asking.
    if (g_pGame)
    {
        const double x = t ? std::floor(static_cast<double>(m_resultTime) * 100.0) : static_cast<double>(m_resultScore);
        const double b = (list.size() >= static_cast<std::size_t>(TABLE_FETCH_LIMIT)) ? static_cast<double>(list[TABLE_FETCH_LIMIT - 1].m_sort) : 0.0;
        if (!m_noSubmit && x > b) m_askBeforeReturn = true;
    }
}

int cMenu::Login(const char* name, const char* token)
{
    const int result = g_pOnline ? g_pOnline->Login(name ? name : "", token ? token : "", this, &cMenu::OnLogin, DataOf(1u), true) : GJ_NO_NETWORK;
    // A login that could not even be sent (no key in the build, no transfer) gets no answer:
    // it is told as a login without an answer would be.
    if (result == GJ_API_FAILED || result == GJ_NO_NETWORK) m_dialogMessage.SetText("COULD NOT CONNECT TO GAME JOLT");
    return result;
}

void cMenu::OnLogin(const int& result, void* data)
{
    if (result == GJ_NO_NETWORK)
        m_dialogMessage.SetText("COULD NOT CONNECT TO GAME JOLT");
    else if (result == GJ_API_FAILED)
        m_dialogMessage.SetText("WRONG USER NAME OR TOKEN");
    gjAPI* api = Api();
    if (result != GJ_OK || !api) return;
    ++m_loginId;

    const std::string& name = api->UserName();
    const std::string& token = api->UserToken();
    if (m_userNameBox.GetText() != name) m_userNameBox.SetText(name.c_str());
    if (m_tokenBox.GetText() != token) m_tokenBox.SetText(token.c_str());

    const std::string shown = name.substr(0u, coreLabel::CutLength(name.data(), name.size(), LOGGED_IN_NAME_LENGTH));
    m_loggedIn.SetText(coreUtility::Print("LOGGED IN AS %s", coreUtility::ToUpper(shown.c_str())));

    // The token is a credential: it goes to the token store, never to the configuration.
    Core::Config->SetString("Game", "Name", name.c_str());
    GetTokenStore()->Save(token);

    ResetRecords();
    if (m_noSubmit)
        FetchTables();
    else
        SubmitScore(nullptr);
    FetchTrophies();

    m_loginLabelOptions.SetText("LOG OUT OF");
    m_loginButtonOptions.Construct("button_logout.png", "button_logout.png");

    // The dialog's login closes the dialog, when it is still open.
    const std::uint8_t page = GetCurSurface();
    if (ValueOf(data) != 0u && (page == MENU_LOGIN_TITLE || page == MENU_LOGIN_PAUSE || page == MENU_LOGIN_RESULTS))
        ChangePage(static_cast<std::uint8_t>(page - 2u), 5.0f);
}

void cMenu::Logout()
{
    if (Api()) Api()->Logout();
    ++m_loginId;

    Core::Config->SetString("Game", "Name", "");
    GetTokenStore()->Clear();

    m_tableLabels[52].SetText(MenuPointsText(Core::Config->GetInt("Game", "Score", 0)).c_str());
    m_tableLabels[53].SetText(MenuTimeText(Core::Config->GetInt("Game", "Time", 0)).c_str());
    m_achievedMask = static_cast<std::uint32_t>(Core::Config->GetInt("Game", "Trophy", 0));
    // A secret trophy's text follows the mask: the selected trophy is shown again with this one,
    // since hovering it again changes nothing while it stays selected.
    if (m_selectedTrophy >= 0) ShowTrophy(m_selectedTrophy);
    ResetRecords();

    // A table declined the result for the user who logged out (not above that user's best, or
    // that user's entry already): under a guest name or for the next user it may enter, so the
    // result is submittable again.
    bool reopened = false;
    for (std::uint8_t& state : m_submitState)
    {
        if (state != SUBMIT_DECLINED) continue;
        state = SUBMIT_OPEN;
        reopened = true;
    }
    if (reopened)
    {
        m_noSubmit = false;
        UpdateSubmitMessage();
    }

    m_loginLabelOptions.SetText("LOG INTO");
    m_loginButtonOptions.Construct("button_login.png", "button_login.png");
}

void cMenu::StartResult()
{
    ++m_resultId;
    m_submitState = {SUBMIT_OPEN, SUBMIT_OPEN};
    UpdateSubmitMessage();
}

void cMenu::SubmitScore(const char* guestName)
{
    if (!g_pGame) return;

    const int s = static_cast<int>(m_resultScore);
    const int h = static_cast<int>(m_resultTime * 100.0f);
    const std::string guest = guestName ? guestName : "";
    if (!guest.empty()) Core::Config->SetString("Game", "Guest", guest.c_str());

    const std::string extra = coreUtility::Print("%.0f %.3f - %d - %d %d %d %d %d", static_cast<double>(m_resultScore), static_cast<double>(m_resultTime),
                                                 static_cast<int>(g_pGame->GetMaxCombo()), static_cast<int>(g_pGame->GetDrinks()), static_cast<int>(g_pGame->GetDrinksOfKind(1)),
                                                 static_cast<int>(g_pGame->GetDrinksOfKind(2)), static_cast<int>(g_pGame->GetDrinksOfKind(3)), static_cast<int>(g_pGame->GetDrinksOfKind(4)));
    const std::string texts[2] = {coreUtility::Print("%d Points", s), coreUtility::Print("%.1f Seconds", 0.1 * std::floor(10.0 * static_cast<double>(m_resultTime)))};
    const int sorts[2] = {s, h};

    gjAPI* api = Api();
    if (!api) return;
    for (int t = 0; t < 2; ++t)
    {
        // One result goes to each table once: again only after it failed on the way.
        const std::uint8_t state = m_submitState[t];
        if (state != SUBMIT_OPEN && state != SUBMIT_FAILED) continue;

        m_submitState[t] = SUBMIT_SENDING;
        const int result = api->Scores()->SubmitScore(TABLE_IDS[t], texts[t], sorts[t], extra, guest, std::make_unique<cSubmitWatch>(this, t, m_resultId, m_loginId));
        // A refusal at once has dropped the watch already (the table reads failed); the
        // code tells the cases apart.
        if (result == GJ_BAD_ARGUMENT)
            m_submitState[t] = SUBMIT_SKIPPED;
        else if (result == GJ_DECLINED)
            m_submitState[t] = SUBMIT_DECLINED;
        else if (result != GJ_OK)
            m_submitState[t] = SUBMIT_UNSENT;
    }
    UpdateSubmittable();
    UpdateSubmitMessage();
}

void cMenu::TrySubmitScore(const char* guestName)
{
    if (!m_noSubmit) SubmitScore(guestName);
}

void cMenu::OnSubmit(gjScore* const& score, void* data, unsigned login)
{
    if (!score) return;
    const int t = TableIndex(score);

    if (ValueOf(data) == m_resultId && m_submitState[t] != SUBMIT_STORED)
    {
        m_submitState[t] = SUBMIT_STORED;
        m_askBeforeReturn = false;
        UpdateSubmittable();
        // The trophy is the submitter's: while another user is logged in (a logout and a login
        // since the submission) it would go to that user.
        const bool otherUser = login != m_loginId && Api() && Api()->IsConnected();
        if (g_pGame && !otherUser) g_pGame->AchieveTrophy(TROPHY_SUBMITTED_ID, TROPHY_SUBMITTED_INDEX);
        UpdateSubmitMessage();
    }

    // The new entry shows.
    FetchTableScores(this, score->GetTable(), m_loginId);
}

void cMenu::OnSubmitLost(int table, unsigned result)
{
    if (result != m_resultId || table < 0 || table > 1 || m_submitState[table] != SUBMIT_SENDING) return;
    m_submitState[table] = SUBMIT_FAILED;
    UpdateSubmittable();
    UpdateSubmitMessage();
}

bool cMenu::HasSubmitState(std::uint8_t state) const
{
    return std::find(m_submitState.begin(), m_submitState.end(), state) != m_submitState.end();
}

void cMenu::UpdateSubmittable()
{
    // Only a table that failed on the way can still succeed: sending it again may work. A
    // declined one cannot in this login, and one that could not be sent at all cannot in this
    // run. The first stored table ends the result even while the other is on its way.
    if (HasSubmitState(SUBMIT_FAILED))
        m_noSubmit = false;
    else if (!HasSubmitState(SUBMIT_SENDING) || HasSubmitState(SUBMIT_STORED))
    {
        m_noSubmit = true;
        m_askBeforeReturn = false;
    }
}

bool cMenu::IsSubmitted() const
{
    return m_noSubmit && m_resultTime >= 10.0f && !HasSubmitState(SUBMIT_UNSENT);
}

void cMenu::UpdateSubmitMessage()
{
    bool lost[2] = {false, false};
    for (int t = 0; t < 2; ++t)
    {
        const std::uint8_t state = m_submitState[t];
        lost[t] = state == SUBMIT_FAILED || state == SUBMIT_DECLINED || state == SUBMIT_UNSENT;
    }
    if (!lost[0] && !lost[1])
    {
        SetTableMessage(COLOR_RED, nullptr, nullptr, nullptr);
        return;
    }
    const char* tables = (lost[0] && lost[1]) ? "POINTS, TIME NOT STORED" : (lost[0] ? "POINTS NOT STORED" : "TIME NOT STORED");
    // "Please submit again" only while that can work.
    if (HasSubmitState(SUBMIT_FAILED))
        SetTableMessage(COLOR_RED, "SUBMISSION FAILED", tables, "PLEASE SUBMIT AGAIN");
    else if (HasSubmitState(SUBMIT_UNSENT))
        SetTableMessage(COLOR_RED, "SUBMISSION FAILED", tables, "COULD NOT CONNECT");
    else
        SetTableMessage(COLOR_GOLD, "SUBMISSION DECLINED", tables, "NOT ABOVE YOUR BEST");
}

void cMenu::EndGame()
{
    if (!g_pGame) return;

    SetStatus(2);
    g_bPause = false;
    if (g_pMusicPlayer && g_pMusicPlayer->GetCurrentMusic()) g_pMusicPlayer->GetCurrentMusic()->SetGain(Core::Config->GetFloat("Audio", "MusicVolume", 1.0f));
    Core::Input->ShowCursor(true);
    ResetRecords();

    ChangePage(MENU_FLASH, 0.0f);
    ChangePage(MENU_TITLE, 1.0f);
    m_sideMenu.ChangePage(SIDE_POINTS, 0.0f);
    m_return.SetFocused(false);
    m_whiteFlash.SetAlpha(1.0f);
    m_blackCover.SetAlpha(0.0f);
    PlayGameSound(m_flashSound, nullptr, 0.11f, 1.0f, 0.0f, true);
    m_noSubmit = true;
    // The result is gone: late answers to its submissions change nothing but the tables.
    StartResult();

    if (!(g_pGame->GetRock().GetPosition().z < ROCK_OUT) && g_pGame->GetTime() >= 10.0f) FetchTables();
}

void cMenu::FetchTrophies()
{
    if (Api()) Api()->Trophies()->FetchTrophies(0, nullptr, this, &cMenu::OnTrophies, DataOf(m_loginId));
}

void cMenu::OnTrophies(const std::vector<gjTrophy*>& trophies, void* data)
{
    // An answer that arrives after its login ended (a logout, maybe another user's login since)
    // belongs to no one logged in now: like late answers to an ended result's submissions it
    // changes nothing, neither the mask (the next user's or the one won here) nor the wall.
    gjAPI* api = Api();
    if (ValueOf(data) != m_loginId || !api || !api->IsConnected()) return;

    m_achievedMask = 0u;
    const std::size_t count = std::min<std::size_t>(trophies.size(), MENU_TROPHIES);
    for (std::size_t i = 0u; i < count; ++i)
    {
        if (trophies[i] && trophies[i]->IsAchieved()) m_achievedMask |= 1u << i;
    }
    ShowTrophy(trophies, 0);
    m_selectedTrophy = 0;
}

void cMenu::ShowTrophy(int index)
{
    gjAPI* api = Api();
    if (!api) return;
    std::vector<gjTrophy*> trophies;
    if (api->Trophies()->ReadCache(0, &trophies) != GJ_OK)
    {
        // Nothing cached while logged in (the login's fetch failed): fetched as at the login,
        // and the answer shows the trophies. The wall asks once per hover, and a fetch on its
        // way is joined, not sent again.
        if (api->IsConnected()) FetchTrophies();
        return;
    }
    ShowTrophy(trophies, index);
}

void cMenu::ShowTrophy(const std::vector<gjTrophy*>& trophies, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= trophies.size() || !trophies[static_cast<std::size_t>(index)]) return;
    const gjTrophy* trophy = trophies[static_cast<std::size_t>(index)];

    // Texts from the service: cut on character boundaries, never used as a format.
    m_trophyTitle.SetText(trophy->GetTitle().c_str());
    const bool shown = (index < 32 && (m_achievedMask & (1u << index))) || !trophy->IsSecret();
    const std::string& description = shown ? trophy->GetDescription() : std::string("???");
    const std::string text = description.substr(0u, coreLabel::CutLength(description.data(), description.size(), DESCRIPTION_LENGTH));

    const std::size_t p = MenuDescriptionSplit(text);
    m_trophyDescription[0].SetText(text.c_str(), static_cast<std::uint32_t>(p));
    m_trophyDescription[1].SetText(text.c_str() + p);
}

void cMenu::SetTableMessage(const coreVector3& color, const char* text0, const char* text1, const char* text2)
{
    if (!text0 || !text1 || !text2)
    {
        for (coreLabel& line : m_tableMessages) line.SetText("");
        return;
    }
    const char* texts[3] = {text0, text1, text2};
    for (int i = 0; i < 3; ++i)
    {
        m_tableMessages[i].SetText(texts[i]);
        m_tableMessages[i].SetColor3(color);
    }
}

void cMenu::ReadRecordSnapshot()
{
    m_savedScore = Core::Config->GetInt("Game", "Score", 0);
    m_savedTime = Core::Config->GetInt("Game", "Time", 0);
    m_savedTrophy = Core::Config->GetInt("Game", "Trophy", 0);
    m_savedName = Core::Config->GetString("Game", "Name", "");
    m_savedGuest = Core::Config->GetString("Game", "Guest", "");
    // Read after the getters, which may write their defaults back.
    m_recordsChangeStamp = Core::Config->GetChangeStamp();
    m_recordsKnown = true;
}

void cMenu::SaveChangedRecords()
{
    if (!m_recordsKnown)
    {
        ReadRecordSnapshot();
        return;
    }
    // Runs every frame: five reads of the document each time took about 2 % of the main
    // thread's time in play.
    if (Core::Config->GetChangeStamp() == m_recordsChangeStamp) return;
    const int score = m_savedScore, time = m_savedTime, trophy = m_savedTrophy;
    const std::string name = m_savedName, guest = m_savedGuest;
    ReadRecordSnapshot();
    // The safe save: a crash or a killed process never loses a record, and never leaves half a file.
    if (score == m_savedScore && time == m_savedTime && trophy == m_savedTrophy && name == m_savedName && guest == m_savedGuest) return;

    // The safe save flushes the file to the disk, which takes milliseconds: it runs on the
    // resource thread (at the end of the main thread's frame without a resource context), one
    // at a time, so a crash or a killed process loses no record and the frame never waits.
    if (!Core::ResourceManager || m_saveQueued->exchange(true)) return;
    Core::ResourceManager->AttachFunction([queued = m_saveQueued]()
                                          {
        queued->store(false);
        Core::Config->Save();
        return 0; });
}
