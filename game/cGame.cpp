// The game session. Rows are built whenever the floor's scroll passes a whole row; at low frame
// rates a frame may pass several, and each is built in order at its own distance.
#include "game/cGame.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGameRandom.h"
#include "game/cGameShuffle.h"
#include "game/cGameSound.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cPopupText.h"
#include "game/cTextList.h"
#include "online/gjAPI.h"
#include "online/gjTrophy.h"

namespace
{
// Runs one game from the first row to the fall. Move drives it: it builds the rows the scroll has
// passed, moves rock, drinks, traps, plates and rays, then settles pickups, launches, score,
// combo, HUD and trophies in that order. The queues own their objects; a drink that is picked up
// changes from the active to the collected queue, where it flies away. Rows are appended at the
// far end, so the queues are sorted by distance, and Render relies on that. Trophies go through
// AchieveTrophy, which either asks the online service or awards them at once.
constexpr coreVector4 WHITE = coreVector4(1.0f, 1.0f, 1.0f, 1.0f);
constexpr coreVector4 RED = coreVector4(1.0f, 0.275f, 0.275f, 1.0f);
constexpr coreVector4 ORANGE = coreVector4(1.0f, 0.443f, 0.227f, 1.0f);
constexpr float PI = 3.14159265f;

// Draws with front faces culled, then with back faces culled.
template <typename F>
void RenderBothSides(F draw)
{
    // With front faces culled the inner, far sides are drawn first and the near ones blend over
    // them. The second pass leaves GL_BACK set for whatever is drawn next.
    glCullFace(GL_FRONT);
    draw();
    glCullFace(GL_BACK);
    draw();
}

// Draws what the queue holds (with front faces culled first, then back faces, for both sides)
// and empties it: the objects it points to may go before the next frame.
void DrawQueue(coreInstanceQueue& queue, bool bothSides)
{
    if (bothSides)
        RenderBothSides([&] { queue.Render(); });
    else
        queue.Render();
    queue.Clear();
}

// Every owned object with status 1 goes; the others move by the step along y first.
template <typename T>
void MoveQueue(std::deque<std::unique_ptr<T>>& queue, float step)
{
    for (auto it = queue.begin(); it != queue.end();)
    {
        // The status is tested before the move, so an object that sets it in its own Move is
        // removed in the next frame.
        if ((*it)->GetStatus() == 1)
        {
            it = queue.erase(it);
            continue;
        }
        coreVector3 position = (*it)->GetPosition();
        position.y -= step;
        (*it)->SetPosition(position);
        (*it)->Move();
        ++it;
    }
}
}

// The row the floor shows now counts as already built, so the first row is built only when the
// scroll passes the next whole number.
cGame::cGame(bool special)
    : m_lastRow(g_pBackground ? static_cast<int>(g_pBackground->GetScroll()) : 0)
    , m_patternOrder(GAME_PATTERNS)
    , m_patternIndex(0u)
    , m_rowInPattern(0u)
    , m_connected(true)
    , m_valueA(0), m_valueB(0), m_valueC(0), m_valueD(0)
    , m_score(0.0)
    , m_time(0.0f)
    , m_combo(0u)
    , m_maxCombo(0u)
    , m_timeAtMax(0.0f)
    , m_comboTimer(0.0f)
    , m_drinks(0u)
    , m_drinksByKind{}
    , m_launches(0u)
    , m_drinksSinceBlue(0u)
    , m_rowsSinceCola(0)
    , m_rayToggle(0)
    , m_landings(0)
    , m_firstRow(true)
    , m_speedUpPending(true)
    , m_launchedByTrap(false)
    , m_special(special)
    , m_rampage(5.0f, 1.0f, 1u)
    , m_slogan("fendrel_rocks.ttf", 45, 0u)
    , m_sloganTimer(1.0f, 0.333f, 1u)
    , m_plateInstancedProgram(Core::ResourceManager->Load<coreProgram>("floor_plate_instanced_program", true, nullptr))
    , m_trapInstancedProgram(Core::ResourceManager->Load<coreProgram>("trap_instanced_program", true, nullptr))
    , m_rayInstancedProgram(Core::ResourceManager->Load<coreProgram>("ray_instanced_program", true, nullptr))
    , m_trophySent{}
{
    // The timer gains 0.333 per second, so this start gives a pause of one second before the value
    // reaches 0 and the slogan shows for three.
    m_sloganTimer.SetValue(-0.333f);
    m_sloganTimer.SetRunning(true);

    // The order is a permutation of all patterns, so each number occurs in it exactly once.
    std::iota(m_patternOrder.begin(), m_patternOrder.end(), std::uint8_t(0u));
    cGameShuffle(m_patternOrder.data(), m_patternOrder.size());

    m_slogan.SetPosition(coreVector2(0.0f, 0.2f));
    if (g_pStartTexts) m_slogan.SetText(g_pStartTexts->Next());

    m_trapSound = GameSound("trap.wav");
    m_achieveSound = GameSound("achieve.wav");
    g_fTargetSpeed = GAME_SPEED_START;

    // In the special game every drink is a cola, without a trap under it and without a rampage
    // after it.
    if (m_special)
    {
        if (g_pMenu)
        {
            g_pMenu->ChangePage(5u, 0.0f);
            g_pMenu->ChangePage(10u, 1.0f);
        }
        g_bUpsideDown = true;
        PlayGameSound(GameSound("flash.wav"), this, 0.11f, 1.0f, 0.0f, true);
    }
}

cGame::~cGame() = default;

float cGame::ComboMultiplier(unsigned combo)
{
    // A Mojito taken at a combo of 2 is worth 10 x 2.0 = 20 points.
    return combo < GAME_MAX_COMBO ? static_cast<float>(combo) * 0.5f + 1.0f : 10.0f;
}

void cGame::Move()
{
    const float frameTime = Core::System->GetTime(-1);
    // Two and a half rows of 24 units per unit of timer 0. Timer -1 gives the plain frame time
    // used for clocks and combo.
    const float advance = 2.5f * 24.0f * Core::System->GetTime(0);
    m_time += frameTime;

    // New rows: every row the scroll passed in this frame, oldest first.
    if (g_pBackground)
    {
        const float scroll = g_pBackground->GetScroll();
        const int current = static_cast<int>(scroll);
        // Adding 40 before the modulo carries the count over the wrap: from row 38 to row 1 gives
        // 3, and the loop builds 39, 0 and 1.
        const int passed = (current - m_lastRow + 40) % 40;
        for (int i = passed - 1; i >= 0; --i)
        {
            m_lastRow = (current - i + 40) % 40;
            // The advance is added because the new objects are moved back by it further down in
            // this same call. The fraction of the scroll and 24 units for each later row give
            // every row its exact distance.
            const float y = GAME_ROW_Y + advance - (scroll - static_cast<float>(current)) * 24.0f - static_cast<float>(i) * 24.0f;
            BuildRow(y, m_lastRow);
        }
    }

    if (m_rock.GetPosition().z >= ROCK_OUT)
    {
        m_rock.SetGameTime(m_time);
        m_rock.Move();
    }

    for (auto it = m_collectedDrinks.begin(); it != m_collectedDrinks.end();)
    {
        if ((*it)->GetStatus() == 1)
        {
            it = m_collectedDrinks.erase(it);
            continue;
        }
        coreVector3 position = (*it)->GetPosition();
        // Collected drinks drift by three rows per second of plain frame time, whatever timer 0
        // does. This loop runs before the pickups, so a drink taken now starts to fly in the next
        // frame.
        position.y -= 3.0f * 24.0f * frameTime;
        (*it)->SetPosition(position);
        (*it)->Move();
        ++it;
    }
    MoveQueue(m_traps, advance);
    MoveQueue(m_plates, advance);
    MoveQueue(m_rays, advance);

    for (auto it = m_activeDrinks.begin(); it != m_activeDrinks.end();)
    {
        cBeverage* drink = it->get();
        const float y = drink->GetPosition().y;
        if (y <= GAME_REMOVE_Y)
        {
            it = m_activeDrinks.erase(it);
            continue;
        }
        // During a rampage every drink nearer than 10 is taken, with no need to touch it.
        if (y < 10.0f && (m_rampage.IsRunning() || drink->Collision(m_rock)))
        {
            Pickup(drink);
            // Ownership moves on before the erase, which would otherwise destroy the drink.
            m_collectedDrinks.push_back(std::move(*it));
            it = m_activeDrinks.erase(it);
            continue;
        }
        coreVector3 position = drink->GetPosition();
        position.y -= advance;
        drink->SetPosition(position);
        drink->Move();
        ++it;
    }

    for (const std::unique_ptr<cTrap>& trap : m_traps)
    {
        if (trap->GetPosition().y >= 10.0f || trap->IsInert() || !trap->Collision(m_rock)) continue;
        // A refused jump counts as no launch: no sound, no text and no extra combo time.
        if (!m_rock.Jump(ROCK_TRAP_FORCE)) continue;
        ++m_launches;
        m_launchedByTrap = true;
        PlayGameSound(m_trapSound, this, 0.3f, 1.1f, 0.05f, false, m_rock.GetPosition());
        if (g_pPopupText && g_pLaunchTexts) g_pPopupText->AddText(g_pLaunchTexts->Next(), m_rock.GetPosition(), WHITE);
        // A little more than the second a drink gives, so that the combo can outlast the flight.
        m_comboTimer = 1.1f;
    }
    // The mark holds while the rock is in the air, so that TestTrophies can tell a fall after a
    // launch from a plain one.
    if (!m_rock.IsJumping()) m_launchedByTrap = false;

    m_score += SurvivalGain(frameTime, m_time);

    m_comboTimer -= frameTime;
    // The check for a combo above 0 keeps the text from appearing in every frame once the time has
    // run out.
    if (m_comboTimer <= 0.0f && m_combo != 0u)
    {
        if (g_pPopupText) g_pPopupText->AddText("-COMBO", m_rock.GetPosition(), RED);
        m_combo = 0u;
        m_timeAtMax = 0.0f;
    }
    else if (m_comboTimer > 0.0f && m_combo > 17u)
    {
        m_timeAtMax += frameTime;
    }
    m_maxCombo = std::max(m_maxCombo, m_combo);

    if (m_rampage.Update(1.0f))
    {
        m_rock.SetRampage(false);
        m_rock.Burst(ROCK_BURST_RAMPAGE_END);
    }

    const bool out = m_rock.GetPosition().z < ROCK_OUT;
    // The fade starts only from a timer at rest at 0, otherwise each further frame below the limit
    // would start it again.
    if (out && m_hud.GetFadeOut().GetValue() == 0.0f && !m_hud.GetFadeOut().IsRunning()) m_hud.FadeOut();

    // At 18 the formula itself gives 10, so the cap continues it without a jump: 17 gives 9.5.
    const float multiplier = m_combo > 17u ? 10.0f : static_cast<float>(m_combo) * 0.5f + 1.0f;
    // The bar stays full until 0.7 seconds are left, then empties evenly: 0.35 seconds show half
    // of it.
    const float bar = m_comboTimer < 0.7f ? m_comboTimer * 1.4286f : 1.00002f;
    m_hud.Update(static_cast<float>(m_score), m_time, multiplier, bar);
    m_hud.Move();

    if (m_sloganTimer.IsRunning())
    {
        m_sloganTimer.Update(1.0f);
        const float value = m_sloganTimer.GetValue();
        // Two full swings of up to 0.2 radians over the life of the slogan.
        const float angle = 0.2f * std::sin(4.0f * PI * value);
        m_slogan.SetDirection(coreVector2(-std::sin(angle), std::cos(angle)));
        const float pulse = g_pBackground ? g_pBackground->GetBeatPulse() : 1.0f;
        m_slogan.SetScale((pulse - 1.0f) * 0.4f + 1.0f);
        // The doubled sine, cut at 1, fades in over the first sixth of the time and out over the
        // last.
        m_slogan.SetAlpha(std::min(2.0f * std::sin(PI * value), 1.0f));
        m_slogan.Move();
    }

    if (m_speedUpPending && m_time >= GAME_SPEED_UP_TIME && !m_rock.IsFallen())
    {
        // Cleared first, so the speed-up happens once per game.
        m_speedUpPending = false;
        if (g_pPopupText && g_pSpeedUpTexts) g_pPopupText->AddText(g_pSpeedUpTexts->Next(), m_rock.GetPosition(), WHITE);
        g_fTargetSpeed = GAME_SPEED_UP;
        g_fCurrentSpeed = 2.4f;
        m_rock.Burst(ROCK_BURST_SPEED_UP);
    }

    // Trophies are tested only until the rock is out, so those for a fall have to be won between
    // IsFallen and this point.
    if (out) return;
    TestTrophies();
}

void cGame::BuildRow(float y, int floorRow)
{
    ++m_rowsSinceCola;
    cRow row;
    // 1 stands for a hole and 0 for floor. The first row stays all holes, and with no floor beside
    // them it gets no plates either.
    std::fill(std::begin(row), std::end(row), std::uint8_t(1u));

    if (m_firstRow) m_firstRow = false;
    else GenerateRow(y, row);

    // Plates over holes next to floor: all of them in the first seconds, 30 % from 9 s on.
    const float chance = (1.0f - m_time / 10.0f) > 0.1f ? (1.0f - m_time / 10.0f) * 3.0f : 0.3f;
    // Only the six inner cells take part. At 8 seconds the chance is 0.2 x 3 = 0.6.
    for (int cell = 1; cell <= 6; ++cell)
    {
        if (!row[cell]) continue;
        // The random value is drawn before the neighbours are looked at, so each hole uses up
        // exactly one.
        const bool draw = RandomUnit() < chance;
        // At the edge a cell counts as its own neighbour. As it is a hole itself, the outer cells
        // never give it a plate.
        const int left = cell == 1 ? 1 : cell - 1;
        const int right = cell == 6 ? 6 : cell + 1;
        if (draw && (!row[left] || !row[right])) AddPlate(y, cell);
    }

    // The toggle changes between 0 and 1, which puts a ray into every second row.
    if (m_rayToggle + 1 > 1)
    {
        m_rayToggle = 0;
        AddRay(y);
    }
    else ++m_rayToggle;

    // The outer cells become holes whatever AddFloor has written there.
    row[0] = row[7] = 1u;
    bool cells[8];
    for (int i = 0; i < 8; ++i) cells[i] = row[i] != 0u;
    if (g_pBackground)
    {
        // Row 20 is written to 44 and to its mirror 4, row 10 only to 34. Without the second write
        // the holes would change when the scroll wraps at 40.
        g_pBackground->UpdateRow(floorRow + 24, cells);
        if (floorRow > 15) g_pBackground->UpdateRow((floorRow + 24) % 40, cells);
    }
}

// Lane 0 to 5 stands for cell 1 to 6. Left and right tell how many cells beside it become floor;
// those beyond the inner cells end up in cell 0 or 7, which BuildRow overwrites. Lane 0 with left
// 1 and right 2 clears the cells 0, 2 and 3.
void cGame::AddFloor(int lane, bool own, int left, int right, cRow row)
{
    const auto cell = [](int index) { return std::clamp(index, 0, 7); };
    if (own) row[cell(lane + 1)] = 0u;
    for (int i = 0; i < left; ++i) row[cell(lane - i < 1 ? 0 : lane - i)] = 0u;
    for (int i = 0; i < right; ++i) row[cell(lane + 2 + i > 6 ? 7 : lane + 2 + i)] = 0u;
}

void cGame::AddTrap(float y, int lane, cRow row)
{
    auto trap = std::make_unique<cTrap>();
    // Lane 0 is centred at -54.6, the same as cell 1 in AddPlate. The factor just above one half
    // lets the trap stand on the floor at -20 without sinking in.
    trap->SetPosition(coreVector3((static_cast<float>(lane) - 2.5f) * FLOOR_TILE_WIDTH, y, 0.51f * trap->GetSize().z - 20.0f));
    m_traps.push_back(std::move(trap));
    AddFloor(lane, true, 0, 0, row);
}

void cGame::AddBeverage(float y, int lane, cRow row)
{
    std::unique_ptr<cBeverage> drink;
    if (m_rowsSinceCola >= GAME_COLA_ROWS || m_special)
    {
        m_rowsSinceCola = 0;
        drink = std::make_unique<cCoola>();
        if (!m_special)
        {
            AddTrap(y, lane, row);
            // Relies on AddTrap appending at the end. The trap under a cola is inert, so Move
            // never launches the rock from it.
            m_traps.back()->SetInert(true);
        }
    }
    else
    {
        // Of eleven values six give a Sunrise, four a Mojito and one a Blue.
        const int kind = Core::Rand->Raw() % 11;
        if (kind <= 5) drink = std::make_unique<cSunrise>();
        else if (kind <= 9) drink = std::make_unique<cMojito>();
        else drink = std::make_unique<cBlue>();
    }
    // The height of 0 is only a start; the drink's own Move sets z from its model.
    PlaceDrink(std::move(drink), coreVector3((static_cast<float>(lane) - 2.5f) * FLOOR_TILE_WIDTH, y, 0.0f));
    AddFloor(lane, true, 0, 0, row);
}

void cGame::PlaceDrink(std::unique_ptr<cBeverage> drink, const coreVector3& position)
{
    drink->SetPosition(position);
    m_activeDrinks.push_back(std::move(drink));
}

void cGame::AddPlate(float y, int cell)
{
    const float reveal = 90.0f + 120.0f * RandomUnit();
    const float scroll = g_pBackground ? g_pBackground->GetScroll() : 0.0f;
    auto plate = std::make_unique<cPlate>(reveal, coreVector2(static_cast<float>(cell), -std::floor(scroll)));
    plate->SetPosition(coreVector3((static_cast<float>(cell) - 3.5f) * FLOOR_TILE_WIDTH, y, -20.0f));
    m_plates.push_back(std::move(plate));
}

void cGame::AddRay(float y)
{
    // The ray is placed on an arc with radius 90 above the lane direction: c = 0 gives x 0 and z
    // 90, c = 2 about 80.5 and 40.2. The length is at least 1, so the division holds for every c.
    const float c = 4.0f * RandomUnit() - 2.0f;
    const float length = std::sqrt(c * c + 1.0f);
    m_rays.push_back(std::make_unique<cRay>(coreVector3(90.0f * c / length, y, 90.0f / length)));
}

void cGame::Pickup(cBeverage* drink)
{
    // The multiplier comes from the combo before this drink is counted, so the first one earns its
    // plain points.
    const float gain = static_cast<float>(drink->GetPoints()) * ComboMultiplier(m_combo);
    const int kind = drink->GetType();

    ++m_drinks;
    m_score += gain;
    if (kind >= 1 && kind <= DRINK_KINDS) ++m_drinksByKind[kind - 1];
    ++m_combo;
    m_comboTimer = 1.0f;

    // Cola neither resets nor raises this count.
    if (kind == DRINK_BLUE) m_drinksSinceBlue = 0u;
    else if (kind == DRINK_SUNRISE || kind == DRINK_MOJITO) ++m_drinksSinceBlue;

    if (g_pPopupText)
    {
        const char* text = coreUtility::Print("%.0f", gain);
        // Cola texts stay opaque. The others are full until 25 seconds, reach 0.8 at 50 and are
        // left out from 100 on.
        if (kind == DRINK_COLA) g_pPopupText->AddText(text, m_rock.GetPosition(), coreVector4(drink->GetColor(), 1.0f));
        else if (1.0f - 0.008f * m_time > 0.2f) g_pPopupText->AddText(text, m_rock.GetPosition(), coreVector4(drink->GetColor(), std::clamp(1.2f - 0.008f * m_time, 0.0f, 1.0f)));
        if (m_combo == GAME_MAX_COMBO) g_pPopupText->AddText("+MAXIMUM", m_rock.GetPosition(), ORANGE);
    }

    if (kind == DRINK_COLA && !m_special)
    {
        m_rampage.Play(true);
        m_rock.SetRampage(true);
        m_rock.Burst(ROCK_BURST_RAMPAGE_START);
    }

    const float a = RandomSigned();
    const float b = RandomSigned();
    // Two random values of 0 give no direction to normalize, so the x axis steps in.
    const coreVector3 axis = coreVector3(a, b, 0.0f).LengthSq() > 0.0f ? coreVector3(a, b, 0.0f).Normalized() : coreVector3(1.0f, 0.0f, 0.0f);
    coreVector3 offset = drink->GetPosition() - m_rock.GetPosition();
    // The small random part makes drinks hit dead centre drift to one side too.
    offset.x += 1.4f * RandomUnit() - 0.7f;
    drink->FlyAway(axis, offset);
    PlayGameSound(drink->GetClinkSound(), drink, drink->GetClinkVolume(), drink->GetClinkPitch(), 0.05f, false, drink->GetPosition());
}

void cGame::TestTrophies()
{
    if (m_landings < 2)
    {
        if (m_rock.HasLanded()) ++m_landings;
        // Won by being in the air between the first and the second landing; after the second the
        // whole block is skipped.
        if (m_landings == 1 && m_rock.IsJumping()) AchieveTrophy(TROPHY_IDS[0], 0);
    }

    if (m_rock.IsFallen())
    {
        // The rock stays fallen for several frames. The sent mark, set just below, makes the fall
        // count once.
        if (m_time < 10.0f && !m_trophySent[1])
        {
            // The fifth early fall of this run opens an image search in the browser, once.
            if (g_iEarlyFalls++ == 4) coreUtility::OpenExternal(GAME_FACEPALM_URLS[Core::Rand->Raw() % 2]);
            AchieveTrophy(TROPHY_IDS[1], 1);
        }
        if (m_launchedByTrap) AchieveTrophy(TROPHY_IDS[2], 2);
        if (m_rampage.IsRunning()) AchieveTrophy(TROPHY_IDS[3], 3);
    }

    // The time starts again at 0 when the combo is lost, so the 20 seconds must be unbroken.
    if (m_timeAtMax >= 20.0f) AchieveTrophy(TROPHY_IDS[5], 5);
    if (!m_special && m_drinksByKind[DRINK_COLA - 1] > 2u) AchieveTrophy(TROPHY_IDS[6], 6);
    if (!m_special && m_drinksSinceBlue > 99u) AchieveTrophy(TROPHY_IDS[7], 7);
    if (m_rock.GetJumps() > 149) AchieveTrophy(TROPHY_IDS[8], 8);
    if (m_score < 1000.0 && m_time >= 30.0f) AchieveTrophy(TROPHY_IDS[9], 9);
    if (!m_special && m_score >= 50000.0) AchieveTrophy(TROPHY_IDS[10], 10);
    if (m_rock.GetHoleJumps() > 9) AchieveTrophy(TROPHY_IDS[11], 11);
    // The highest combo is tested, not the present one, so having reached the full multiplier once
    // rules this trophy out.
    if (!m_special && m_score >= 5000.0 && m_maxCombo <= 17u) AchieveTrophy(TROPHY_IDS[13], 13);
    if (m_special && m_score >= 500000.0) AchieveTrophy(TROPHY_IDS[14], 14);
}

void cGame::AchieveTrophy(int id, int index)
{
    if (index < 0 || index >= GAME_TROPHIES || m_trophySent[index]) return;
    // Marked before the request, as the tests hold true frame after frame and would otherwise ask
    // again each time.
    m_trophySent[index] = true;

    // Neither look-up nor award blocks the frame. The award's answer may come after this game
    // is gone, so it goes to the online holder, which hands it to the game of that moment.
    gjAPI* api = g_pOnline ? g_pOnline->GetAPI() : nullptr;
    // The pointer only carries the index as a number and must not be followed; OnTrophyAchieved
    // turns it back.
    void* data = reinterpret_cast<void*>(static_cast<std::intptr_t>(index));
    if (api && api->IsConnected())
    {
        api->Trophies()->AchieveTrophy(id, g_pOnline.get(), &cOnline::OnTrophyAchieved, data);
        return;
    }
    // Without a user the trophy is won here and kept in the records, whether or not the
    // trophies are known yet (they are only fetched for a user, or read from the cache file).
    AwardTrophy(api ? api->Trophies()->FindTrophy(id) : nullptr, index);
}

void cGame::OnTrophyAchieved(gjTrophy* const& trophy, void* data)
{
    // The service's answer always names the trophy it stored.
    if (!trophy || !trophy->GetId()) return;
    AwardTrophy(trophy, static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
}

void cGame::AwardTrophy(const gjTrophy* trophy, int index)
{
    if (index < 0 || index >= GAME_TROPHIES) return;

    // Banner and sound come only for a trophy not yet in the menu's mask, while the record is
    // stored either way.
    if (g_pMenu && !(g_pMenu->GetAchievedMask() & (1u << index)))
    {
        // The banner needs the title; an unknown trophy is won without one.
        if (trophy && trophy->GetId() && !trophy->GetTitle().empty())
        {
            const char* banner = coreUtility::ToUpper(coreUtility::Print("<< %s >>", trophy->GetTitle().c_str()));
            // Once the rock is out, the banner appears at the origin instead of down where the
            // rock is.
            const coreVector3 position = m_rock.GetPosition().z < ROCK_OUT ? coreVector3(0.0f, 0.0f, 0.0f) : m_rock.GetPosition();
            if (g_pPopupText) g_pPopupText->ShowTrophy(banner, position);
        }
        PlayGameSound(m_achieveSound, this, 0.09f, 1.0f, 0.0f, true);
        g_pMenu->SetSelectedTrophy(-1);
    }
    StoreTrophy(index);
}

void cGame::StoreTrophy(int index)
{
    if (index < 0 || index >= GAME_TROPHIES) return;
    if (g_pMenu) g_pMenu->SetAchievedMask(g_pMenu->GetAchievedMask() | (1u << index));
    const int mask = Core::Config->GetInt("Game", "Trophy", 0);
    // The new bit joins those already stored: mask 5 with index 1 becomes 7.
    Core::Config->SetInt("Game", "Trophy", mask | (1 << index));
}

void cGame::RenderSolid()
{
    // The qualified call draws the plain object and passes over any Render of the rock's own.
    m_rock.coreObject3D::Render();
    for (const std::unique_ptr<cPlate>& plate : m_plates) m_plateDraws.Add(plate.get(), plate->GetProgram(), m_plateInstancedProgram);
    DrawQueue(m_plateDraws, false);
    for (const auto* queue : {&m_activeDrinks, &m_collectedDrinks})
    {
        for (const std::unique_ptr<cBeverage>& drink : *queue)
        {
            // The straw shares the instanced program of the body.
            if (drink->GetStraw()) m_strawDraws.Add(drink->GetStraw(), drink->GetStraw()->GetProgram(), drink->GetInstancedProgram());
        }
    }
    DrawQueue(m_strawDraws, false);
}

void cGame::Render()
{
    // Back to front: the queues hold the farthest objects last.
    const auto backToFront = [](auto& queue, auto draw)
    {
        // New rows are appended, so going from the end draws the farthest first, as blending
        // needs.
        for (auto it = queue.rbegin(); it != queue.rend(); ++it) draw(**it);
    };

    // The drinks go through queues that draw each pass with few instanced draws, in the same
    // order where it shows.
    const auto shadow = [this](cBeverage& drink) { m_shadowDraws.Add(&drink.GetShadow(), drink.GetShadow().GetProgram(), drink.GetInstancedShadowProgram()); };
    const auto body = [this](cBeverage& drink) { m_bodyDraws.Add(&drink, drink.GetProgram(), drink.GetInstancedProgram()); };
    const auto glass = [this](cBeverage& drink)
    {
        if (drink.GetGlass())
            m_glassDraws.Add(drink.GetGlass(), drink.GetGlass()->GetProgram(), drink.GetInstancedGlassProgram());
        else
            m_glassDraws.Add(&drink, drink.GetGlassProgram(), drink.GetInstancedGlassProgram());
    };

    // Shadows are tested against the depth but do not write it, so they cannot hide what is drawn
    // after them.
    glDepthMask(GL_FALSE);
    backToFront(m_activeDrinks, shadow);
    backToFront(m_collectedDrinks, shadow);
    DrawQueue(m_shadowDraws, false);
    m_rock.RenderShadow();
    glDepthMask(GL_TRUE);

    // Drink bodies are partly see-through but write depth, so a near one drawn first would cut out
    // those behind it.
    backToFront(m_activeDrinks, body);
    backToFront(m_collectedDrinks, body);
    DrawQueue(m_bodyDraws, false);

    glDepthMask(GL_FALSE);
    for (const std::unique_ptr<cTrap>& trap : m_traps) m_trapDraws.Add(trap.get(), trap->GetProgram(), m_trapInstancedProgram);
    DrawQueue(m_trapDraws, true);
    glDepthMask(GL_TRUE);

    backToFront(m_activeDrinks, glass);
    backToFront(m_collectedDrinks, glass);
    // Glass comes after all bodies, so that they show through it.
    DrawQueue(m_glassDraws, true);

    // Waves, rays and particles overlap freely; without depth writes none of them cuts into
    // another.
    glDepthMask(GL_FALSE);
    m_rock.RenderWaves();
    backToFront(m_rays, [this](cRay& ray) { m_rayDraws.Add(&ray, ray.GetProgram(), m_rayInstancedProgram); });
    DrawQueue(m_rayDraws, false);
    if (g_pParticleSystem) g_pParticleSystem->Render();
    glDepthMask(GL_TRUE);

    // HUD and slogan lie over the scene whatever its depth. The test is not switched on again
    // here.
    glDisable(GL_DEPTH_TEST);
    m_hud.Render();
    // During the first second the value is negative, and so is the alpha computed in Move, so
    // nothing is drawn yet.
    if (m_sloganTimer.IsRunning() && !g_bPause && m_sloganTimer.GetValue() >= 0.0f) m_slogan.Render();
}
