// One game from START to the end of the results page: the rock, the objects on the floor, the
// stage generator's state, score, combo, rampage, speed-ups and trophies, the HUD and slogan.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/audio/coreSound.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreTimer.h"
#include "engine/interface/coreLabel.h"
#include "engine/objects/coreInstanceQueue.h"
#include "game/cBeverage.h"
#include "game/cHud.h"
#include "game/cPlate.h"
#include "game/cRay.h"
#include "game/cRock.h"
#include "game/cTrap.h"

class gjTrophy;

constexpr int GAME_PATTERNS = 20;
constexpr int GAME_TROPHIES = 15;
constexpr float GAME_ROW_Y = 540.0f;
constexpr float GAME_REMOVE_Y = -52.0f;
constexpr float GAME_SPEED_START = 1.5f;
constexpr float GAME_SPEED_UP = 2.2f;
constexpr float GAME_SPEED_UP_TIME = 6.3f;
constexpr float GAME_SPEED_PASS = 0.33f;
constexpr int GAME_COLA_ROWS = 100;
constexpr unsigned GAME_MAX_COMBO = 18u;
// The browser pages of the fifth early fall; fixed texts, never built from input.
constexpr const char* GAME_FACEPALM_URLS[2] = {"https://www.google.com/search?q=facepalm&tbm=isch", "https://images.search.yahoo.com/search/images?p=facepalm"};

class cGame final
{
public:
    using cRow = std::uint8_t[8];   // cells of a new floor row: 0 floor, 1 hole

    explicit cGame(bool special);
    ~cGame();

    cGame(const cGame&) = delete;
    cGame& operator=(const cGame&) = delete;

    void Move();
    void Render();
    void RenderSolid();

    // The stage generator: one new row's holes, drinks and traps.
    void GenerateRow(float y, cRow row);

    // Row operations of the generator.
    void AddFloor(int lane, bool own, int left, int right, cRow row);
    void AddTrap(float y, int lane, cRow row);
    void AddBeverage(float y, int lane, cRow row);
    void AddPlate(float y, int cell);
    void AddRay(float y);

    void AchieveTrophy(int id, int index);
    // The service's answer to an award sent for a logged-in user.
    void OnTrophyAchieved(gjTrophy* const& trophy, void* data);
    // Marks a won trophy in the menu's mask and in "Game"/"Trophy" (also with no game).
    static void StoreTrophy(int index);

    // The multiplier and gain of a pickup at a combo: x0.5 per drink in a row, 10 from 18 on.
    static float ComboMultiplier(unsigned combo);

    cRock& GetRock() { return m_rock; }
    const cRock& GetRock() const { return m_rock; }
    double GetScore() const { return m_score; }
    float GetTime() const { return m_time; }
    unsigned GetCombo() const { return m_combo; }
    unsigned GetMaxCombo() const { return m_maxCombo; }
    float GetTimeAtMax() const { return m_timeAtMax; }
    float GetComboTimer() const { return m_comboTimer; }
    unsigned GetDrinks() const { return m_drinks; }
    // Kind 1 to 5; 0 for anything else.
    unsigned GetDrinksOfKind(int kind) const { return (kind >= 1 && kind <= DRINK_KINDS) ? m_drinksByKind[kind - 1] : 0u; }
    unsigned GetLaunches() const { return m_launches; }
    unsigned GetDrinksSinceBlue() const { return m_drinksSinceBlue; }
    int GetRowsSinceCola() const { return m_rowsSinceCola; }
    bool IsSpecial() const { return m_special; }
    bool IsTrophySent(int index) const { return m_trophySent[index]; }
    const coreTimer& GetRampage() const { return m_rampage; }
    const cHud& GetHud() const { return m_hud; }
    const coreLabel& GetSlogan() const { return m_slogan; }
    const coreTimer& GetSloganTimer() const { return m_sloganTimer; }
    const std::vector<std::uint8_t>& GetPatternOrder() const { return m_patternOrder; }
    std::uint8_t GetPatternIndex() const { return m_patternIndex; }
    std::uint32_t GetRowInPattern() const { return m_rowInPattern; }
    bool IsConnected() const { return m_connected; }
    int GetLastRow() const { return m_lastRow; }
    const std::deque<std::unique_ptr<cBeverage>>& GetDrinkQueue() const { return m_activeDrinks; }
    const std::deque<std::unique_ptr<cBeverage>>& GetCollectedQueue() const { return m_collectedDrinks; }
    const std::deque<std::unique_ptr<cTrap>>& GetTraps() const { return m_traps; }
    const std::deque<std::unique_ptr<cPlate>>& GetPlates() const { return m_plates; }
    const std::deque<std::unique_ptr<cRay>>& GetRays() const { return m_rays; }

    // Places a drink at the position and lets it stand on the floor.
    void PlaceDrink(std::unique_ptr<cBeverage> drink, const coreVector3& position);
    // The survival gain of one frame at the game time.
    static double SurvivalGain(float frameTime, float time) { return 10.0 * frameTime * (0.022 * time + 1.0); }

    // For tests: a score, time or pattern order as if the game had run there.
    void SetPatternOrder(const std::vector<std::uint8_t>& order) { m_patternOrder = order; }
    void SetScore(double score) { m_score = score; }
    void SetTime(float time) { m_time = time; }

    // Pattern lengths and which patterns join the one before without an empty row.
    static int PatternLength(int pattern);
    static bool PatternConnects(int pattern);

private:
    // Builds one new floor row at y and writes it into the floor.
    void BuildRow(float y, int floorRow);
    void Pickup(cBeverage* drink);
    void TestTrophies();
    // A won trophy: the banner (with a known title) and the sound the first time, then the bit.
    void AwardTrophy(const gjTrophy* trophy, int index);
    void EndPass();
    // The row rule of a pattern for its row counter.
    void RunPattern(int pattern, std::uint32_t c, float y, cRow row);

    cRock m_rock;
    std::deque<std::unique_ptr<cBeverage>> m_activeDrinks;
    std::deque<std::unique_ptr<cBeverage>> m_collectedDrinks;
    std::deque<std::unique_ptr<cTrap>> m_traps;
    std::deque<std::unique_ptr<cPlate>> m_plates;
    std::deque<std::unique_ptr<cRay>> m_rays;
    int m_lastRow;
    std::vector<std::uint8_t> m_patternOrder;
    std::uint8_t m_patternIndex;
    std::uint32_t m_rowInPattern;
    bool m_connected;
    std::int32_t m_valueA, m_valueB, m_valueC, m_valueD;
    double m_score;
    float m_time;
    unsigned m_combo;
    unsigned m_maxCombo;
    float m_timeAtMax;
    float m_comboTimer;
    unsigned m_drinks;
    unsigned m_drinksByKind[DRINK_KINDS];
    unsigned m_launches;
    unsigned m_drinksSinceBlue;
    int m_rowsSinceCola;
    int m_rayToggle;
    int m_landings;
    bool m_firstRow;
    bool m_speedUpPending;
    bool m_launchedByTrap;
    bool m_special;
    coreTimer m_rampage;
    cHud m_hud;
    coreLabel m_slogan;
    coreTimer m_sloganTimer;
    // The drinks' draws, one queue per pass, so that no pass writes the instance buffers another
    // one of the same frame may still be read from. Shadows lie 0.15 above the floor and glass
    // shells 0.03 model units outside their model: both stay within half a unit of the sphere.
    coreInstanceQueue m_strawDraws;
    coreInstanceQueue m_shadowDraws{0.5f};
    coreInstanceQueue m_bodyDraws;
    coreInstanceQueue m_glassDraws{0.5f};
    // The plates', traps' and rays' draws: all objects of each kind in one instanced draw (each
    // queue holds one kind, so nothing of another kind can come between).
    coreInstanceQueue m_plateDraws;
    coreInstanceQueue m_trapDraws;
    coreInstanceQueue m_rayDraws;
    coreResourcePtr<coreProgram> m_plateInstancedProgram;
    coreResourcePtr<coreProgram> m_trapInstancedProgram;
    coreResourcePtr<coreProgram> m_rayInstancedProgram;
    coreResourcePtr<coreSound> m_trapSound;
    coreResourcePtr<coreSound> m_achieveSound;
    bool m_trophySent[GAME_TROPHIES];
};
