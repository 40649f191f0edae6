// A whole game in the real application loop: the window, the game's data, the resource thread and
// the menu, with a scripted player whose keys and clicks are pushed as SDL events between frames.
// The player skips the intro, starts a game, steers and jumps by the floor's height table for a
// minute of game time, then lets go and falls. Every frame the script tallies what it saw happen
// (the clinks of pickups, trap launches, jumps) into its own score, time and combo, and at the end
// checks the game's results, trophies and record against that tally. Frame times are simulated,
// so two runs with one seed play the same game.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_timer.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreShuffle.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/coreModel.h"
#include "game/Globals.h"
#include "game/InitResources.h"
#include "game/cBackground.h"
#include "game/cGame.h"
#include "game/cGameSound.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cTextList.h"
#include "tests/game/cAppTestSupport.h"
#include "tests/game/cTestEvents.h"
#include "tests/online/gjOnlineTestSupport.h"
#include "tests/online/gjStandInService.h"
#include "tests/support/coreTestSupport.h"

namespace
{
constexpr float FRAME_TIME = 1.0f / 60.0f;
constexpr float PLAY_TIME = 62.0f;  // game time of steering before the player lets go
constexpr float FALL_LIMIT = 40.0f; // game time after letting go within which the rock must fall
constexpr int RESULTS_FRAMES = 150; // frames on the results page (the record sound comes after 0.9 s)
constexpr int MAX_FRAMES = 20000;

// A pickup's gain: the drink's points times half a point per drink in a row before it, plus
// one, and 10 from a combo of 18 on; worked in float, as the score's rules say.
float PickupGain(int points, unsigned combo)
{
    const float multiplier = combo < 18u ? static_cast<float>(combo) * 0.5f + 1.0f : 10.0f;
    return static_cast<float>(points) * multiplier;
}
// The score a frame of survival adds: 10 points a second, growing by 2.2 % of that per second
// of game time.
double SurvivalGain(float frameTime, float time)
{
    return 10.0 * frameTime * (0.022 * time + 1.0);
}

// The kinds by their clink: volume and pitch as each drink plays it, and its points.
struct sKind
{
    int kind;
    int points;
    float volume;
    float pitch;
};
constexpr sKind KINDS[] = {
    {DRINK_SUNRISE, 5, 0.6f * 0.2f, 0.65f * 1.0f},
    {DRINK_MOJITO, 10, 0.6f * 0.4f, 0.65f * 1.2f},
    {DRINK_BLUE, 30, 0.6f * 0.6f, 0.65f * 1.6f},
    {DRINK_COLA, 200, 0.6f * 0.5f, 0.65f * 0.9f},
};

float LaneX(int lane)
{
    return (static_cast<float>(lane) - 2.5f) * FLOOR_TILE_WIDTH;
}

// What one run ended with, compared between runs.
struct sRunResult
{
    bool finished = false;
    double score = 0.0;
    float time = 0.0f;
    unsigned drinks = 0u;
    unsigned maxCombo = 0u;
    unsigned launches = 0u;
    std::array<unsigned, DRINK_KINDS> kinds = {};
    int jumps = 0;
    int fallFrame = -1; // counted from the game's first frame
    float fallTime = 0.0f;
    std::uint32_t trophiesSent = 0u;
    float resultScore = 0.0f;
    float resultTime = 0.0f;
    int configScore = 0;
    int configTime = 0;
    int configTrophy = 0;
    bool rampageSeen = false;
    // Every sound the game itself played, in order, without those whose moment depends on
    // other threads (a trophy's answer, the record sound).
    std::vector<std::string> sounds;
};

// The scripted player: called once per frame as the frame time source, after the frame was
// drawn and shown and before the next frame's events are read.
class cPlayer final
{
public:
    explicit cPlayer(std::string shots)
        : m_shots(std::move(shots))
    {
    }

    float Step()
    {
        ++m_frame;
        if (m_printDown)
        {
            // The shot was taken in this frame; the resource thread writes its file.
            Push(KeyEvent(SDL_SCANCODE_PRINTSCREEN, false));
            m_printDown = false;
        }
        if (!m_shots.empty()) MoveShots();
        if (m_frame > MAX_FRAMES && m_phase != Phase::Quit) Quit("the run took too many frames");
        switch (m_phase)
        {
        case Phase::Boot:
            // Until the data and the login are there, every frame is one the system skips: no
            // time passes for anything, so the run goes on the same however long loading took.
            if (!Boot())
            {
                SDL_Delay(2u);
                return 1.0f;
            }
            break;
        case Phase::Title:
            Title();
            break;
        case Phase::Play:
            Play();
            break;
        case Phase::Results:
            Results();
            break;
        case Phase::Quit:
            break;
        }
        return FRAME_TIME;
    }

    void RecordSound(const sSoundPlay& play)
    {
        std::lock_guard<std::mutex> lock(m_soundLock);
        m_sounds.push_back(play);
    }
    std::vector<sSoundPlay> Sounds(std::size_t from = 0u) const
    {
        std::lock_guard<std::mutex> lock(m_soundLock);
        return std::vector<sSoundPlay>(m_sounds.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_sounds.size())), m_sounds.end());
    }

    sRunResult m_result;
    std::string m_failure;
    // The game's state when the rock first was out, and the tally of that frame.
    double m_tallyAtOut = -1.0;
    float m_timeAtOut = -1.0f;
    std::uint32_t m_expectedTrophies = 0u;
    int m_recordLabels = 0;

private:
    enum class Phase
    {
        Boot,
        Title,
        Play,
        Results,
        Quit
    };

    void Quit(const std::string& failure)
    {
        if (!failure.empty() && m_failure.empty()) m_failure = failure;
        for (SDL_Scancode key : {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT})
            if (m_held == key) Push(KeyEvent(key, false));
        m_held = SDL_SCANCODE_UNKNOWN;
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        Push(quit);
        m_phase = Phase::Quit;
    }

    static void Push(SDL_Event event)
    {
        SDL_PushEvent(&event);
    }

    // The first frame: the application's client (at the stand-in) logs in. Then true once every
    // model is loaded (the rock's and the drinks' sizes come from them) and the login has ended.
    bool Boot()
    {
        if (!m_loginSent)
        {
            m_loginSent = true;
            if (g_pOnline->GetAPI()->SendLogin(true, "Rock Star", "token-1", false, nullptr) != GJ_OK) Quit("the login was not sent");
            for (const char* name : RESOURCE_MODELS) m_models.emplace_back(Core::ResourceManager->Load<coreModel>(name, true, nullptr));
            return false;
        }
        gjAPI* api = g_pOnline->GetAPI();
        const auto loaded = std::count_if(m_models.begin(), m_models.end(), [](const coreResourcePtr<coreModel>& model)
                                          { return model.IsUsable(); });
        const bool ready = loaded == static_cast<long>(m_models.size()) && api->IsConnected() && api->Trophies()->FindTrophy(SERVICE_TROPHY_IDS[0]) && api->Network()->PendingCount() == 0u;
        if (ready)
        {
            m_models.clear();
            m_phase = Phase::Title;
            m_phaseFrame = m_frame;
            return true;
        }
        if (m_frame > 5000)
            Quit("the data or the login did not come: " + std::to_string(loaded) + " models, connected " + std::to_string(api->IsConnected()) + ", pending " + std::to_string(api->Network()->PendingCount()));
        return false;
    }

    // Skips the intro with Escape, waits for the title page and its fade, and clicks START GAME.
    void Title()
    {
        const int frame = m_frame - m_phaseFrame;
        if (g_pGame) return StartPlay();
        if (frame == 1)
            Push(KeyEvent(SDL_SCANCODE_ESCAPE, true));
        else if (frame == 2)
            Push(KeyEvent(SDL_SCANCODE_ESCAPE, false));
        else if (m_clickFrame < 0)
        {
            if (g_pMenu->GetCurSurface() == MENU_TITLE)
                m_clickFrame = m_frame + 70;
            else if (frame > 600)
                Quit("the title page did not come");
        }
        else if (m_frame == m_clickFrame)
            Push(MouseMotionAt(g_pMenu->m_start));
        else if (m_frame == m_clickFrame + 1)
            Push(MouseButtonEvent(true));
        else if (m_frame == m_clickFrame + 10)
            Quit("no game started");
    }

    // The game is made in the frame of the click and moved in it once already.
    void StartPlay()
    {
        Push(MouseButtonEvent(false));
        m_phase = Phase::Play;
        m_game = g_pGame.get();
        m_gameFrame = m_frame;
        const std::vector<sSoundPlay> sounds = Sounds();
        m_soundCursor = sounds.size();
        // The sounds after the click's belong to the game's first frame.
        while (m_soundCursor > 0u && sounds[m_soundCursor - 1u].name != "menu.wav") --m_soundCursor;
        Play();
    }

    // One frame of the game: the tally, the checks against it, the shots and the next input.
    void Play()
    {
        if (g_pGame.get() != m_game) return Quit("the game went away during play");
        cGame& game = *g_pGame;
        const cRock& rock = game.GetRock();
        const float frameTime = Core::System->GetTime(-1);

        Tally(game, frameTime);
        if (!m_failure.empty()) return Quit(std::string());

        // Shots: play at 20 s, the rampage half a second in, the fall a third of a second after it.
        if (!m_shots.empty())
        {
            if (m_time >= 20.0f && !m_shotPlay)
                Shot("play.png", m_shotPlay);
            else if (game.GetRampage().IsRunning() && ++m_rampageFrames == 30 && !m_shotRampage)
                Shot("rampage.png", m_shotRampage);
            else if (rock.IsFallen() && m_frame - m_fallFrame == 20 && !m_shotFall)
                Shot("fall.png", m_shotFall);
        }
        if (game.GetRampage().IsRunning()) m_result.rampageSeen = true;

        if (rock.IsFallen() && m_result.fallFrame < 0)
        {
            m_result.fallFrame = m_frame - m_gameFrame;
            m_fallFrame = m_frame;
            m_result.fallTime = m_time;
        }
        if (rock.GetPosition().z < ROCK_OUT)
        {
            m_tallyAtOut = m_score;
            m_timeAtOut = m_time;
            m_phase = Phase::Results;
            m_phaseFrame = m_frame;
            Steer(0);
            return;
        }
        if (m_time > PLAY_TIME + FALL_LIMIT) return Quit("the rock did not fall after the player let go");
        if (rock.IsFallen() && m_time < PLAY_TIME) return Quit("the rock fell at " + std::to_string(m_time) + " s of play" + DebugFloor(game));

        if (m_time < PLAY_TIME && !rock.IsFallen())
            Think(game);
        else
            Steer(0);
    }

    // The results page: the game goes on below it (its score too), the menu took the result.
    void Results()
    {
        if (g_pGame.get() != m_game) return Quit("the game went away on the results page");
        Tally(*g_pGame, Core::System->GetTime(-1));
        if (m_jumpDown)
        {
            Push(KeyEvent(SDL_SCANCODE_SPACE, false));
            m_jumpDown = false;
        }
        if (m_frame - m_phaseFrame == 2)
        {
            m_result.resultScore = g_pMenu->GetResultScore();
            m_result.resultTime = g_pMenu->GetResultTime();
            m_recordLabels = (g_pMenu->m_tableLabels[54].GetText().empty() ? 0 : 1) + (g_pMenu->m_tableLabels[55].GetText().empty() ? 0 : 1);
        }
        if (m_frame - m_phaseFrame == RESULTS_FRAMES)
        {
            m_result.score = g_pGame->GetScore();
            m_result.time = g_pGame->GetTime();
            m_result.drinks = g_pGame->GetDrinks();
            m_result.maxCombo = g_pGame->GetMaxCombo();
            m_result.launches = g_pGame->GetLaunches();
            for (int kind = 1; kind <= DRINK_KINDS; ++kind) m_result.kinds[static_cast<std::size_t>(kind - 1)] = g_pGame->GetDrinksOfKind(kind);
            for (int i = 0; i < GAME_TROPHIES; ++i)
                if (g_pGame->IsTrophySent(i)) m_result.trophiesSent |= 1u << i;
        }
        if (m_frame - m_phaseFrame < RESULTS_FRAMES) return;

        // Then frames (which no longer count) until every award is answered and every shot is
        // written, before the window closes.
        const bool answered = (g_pMenu->GetAchievedMask() & m_result.trophiesSent) == m_result.trophiesSent;
        if (answered && m_moved >= m_pending.size())
        {
            m_result.finished = true;
            return Quit(std::string());
        }
        if (m_frame - m_phaseFrame > RESULTS_FRAMES + 3000) return Quit("the trophy awards were not answered or a shot was not written");
        SDL_Delay(2u);
    }

    // The player's own account of the frame, from the sounds it heard, checked against the game.
    void Tally(const cGame& game, float frameTime)
    {
        m_time += frameTime;

        const std::vector<sSoundPlay> sounds = Sounds(m_soundCursor);
        const bool live = m_outFrame < 0;
        for (const sSoundPlay& play : sounds)
        {
            if (play.name != "achieve.wav" && play.name != "record.wav") m_result.sounds.push_back(play.name + " " + std::to_string(play.volume));
            if (play.name == "clink.wav")
            {
                const auto kind = std::find_if(std::begin(KINDS), std::end(KINDS), [&](const sKind& entry)
                                               { return entry.volume == play.volume && entry.pitch == play.pitch; });
                if (kind == std::end(KINDS))
                {
                    m_failure = "a clink of no known drink";
                    return;
                }
                m_score += static_cast<double>(PickupGain(kind->points, m_combo));
                ++m_combo;
                ++m_kinds[static_cast<std::size_t>(kind->kind - 1)];
                ++m_drinks;
                m_comboTimer = 1.0f;
                if (kind->kind == DRINK_BLUE)
                    m_sinceBlue = 0;
                else if (kind->kind != DRINK_COLA)
                    ++m_sinceBlue;
            }
            else if (play.name == "trap.wav")
            {
                m_comboTimer = 1.1f;
                ++m_launches;
                m_launched = true;
            }
            else if (play.name == "dust.wav" && live)
            {
                ++m_result.jumps;
                if (g_pBackground->GetHeight(play.position.xy(), g_pBackground->GetPosition().xy()) > 0.0f) ++m_holeJumps;
            }
        }
        m_soundCursor += sounds.size();

        m_score += SurvivalGain(frameTime, m_time);
        m_comboTimer -= frameTime;
        if (m_comboTimer <= 0.0f && m_combo != 0u)
        {
            m_combo = 0u;
            m_timeAtMax = 0.0f;
        }
        else if (m_comboTimer > 0.0f && m_combo > 17u)
            m_timeAtMax += frameTime;
        m_maxCombo = std::max(m_maxCombo, m_combo);
        if (!game.GetRock().IsJumping()) m_launched = false;

        if (game.GetTime() != m_time)
            m_failure = "time " + std::to_string(game.GetTime()) + " against " + std::to_string(m_time);
        else if (game.GetScore() != m_score)
            m_failure = "score " + std::to_string(game.GetScore()) + " against " + std::to_string(m_score) + " at " + std::to_string(m_time);
        else if (game.GetCombo() != m_combo)
            m_failure = "combo " + std::to_string(game.GetCombo()) + " against " + std::to_string(m_combo) + " at " + std::to_string(m_time);
        else if (game.GetDrinks() != m_drinks || game.GetLaunches() != m_launches)
            m_failure = "pickups or launches differ at " + std::to_string(m_time);
        if (!m_failure.empty()) return;

        // The trophies the tally says were won while the rock was above the out line.
        if (m_outFrame >= 0) return;
        const cRock& rock = game.GetRock();
        std::uint32_t& won = m_expectedTrophies;
        if (m_landings < 2)
        {
            if (rock.HasLanded()) ++m_landings;
            if (m_landings == 1 && rock.IsJumping()) won |= 1u << 0;
        }
        if (rock.IsFallen())
        {
            if (m_time < 10.0f) won |= 1u << 1;
            if (m_launched) won |= 1u << 2;
            if (game.GetRampage().IsRunning()) won |= 1u << 3;
        }
        if (m_timeAtMax >= 20.0f) won |= 1u << 5;
        if (m_kinds[DRINK_COLA - 1] > 2u) won |= 1u << 6;
        if (m_sinceBlue > 99) won |= 1u << 7;
        if (m_result.jumps > 149) won |= 1u << 8;
        if (m_score < 1000.0 && m_time >= 30.0f) won |= 1u << 9;
        if (m_score >= 50000.0) won |= 1u << 10;
        if (m_holeJumps > 9) won |= 1u << 11;
        if (m_score >= 5000.0 && m_maxCombo <= 17u) won |= 1u << 13;
        if (rock.GetPosition().z < ROCK_OUT) m_outFrame = m_frame;
    }

    std::string DebugFloor(const cGame& game)
    {
        std::string text = "\nrock x " + std::to_string(game.GetRock().GetPosition().x) + " h " + std::to_string(game.GetRock().GetHeight()) + " log:" + m_log + "\n";
        for (float y = 100.0f; y >= -30.0f; y -= 6.0f)
        {
            text += std::to_string(static_cast<int>(y)) + "\t";
            for (float x = -60.0f; x <= 60.0f; x += 3.0f) text += Hole(x, y) ? '#' : (std::abs(x - game.GetRock().GetPosition().x) < 1.6f && std::abs(y) < 3.1f ? 'O' : '.');
            text += "\n";
        }
        return text;
    }
    std::string m_log;

    // The floor's table under a point; above 0 is a hole.
    static bool Hole(float x, float y)
    {
        return g_pBackground->GetHeight(coreVector2(x, y), g_pBackground->GetPosition().xy()) > 0.0f;
    }

    // How far ahead the lane is floor (and free of live traps), up to the look-ahead.
    static float Clear(const cGame& game, int lane, float from)
    {
        const float x = LaneX(lane);
        float nearestTrap = 1000.0f;
        for (const auto& trap : game.GetTraps())
        {
            const coreVector3& position = trap->GetPosition();
            if (!trap->IsInert() && std::abs(position.x - x) < 8.0f && position.y > from) nearestTrap = std::min(nearestTrap, position.y - 12.0f);
        }
        for (float y = from; y < 200.0f; y += 3.0f)
            if (Hole(x, y) || y >= nearestTrap) return y;
        return 200.0f;
    }

    // Chooses the lane with the longest clear run ahead (a cola counts extra), steers there and
    // jumps over the holes it cannot go round.
    void Think(const cGame& game)
    {
        const cRock& rock = game.GetRock();
        const float x = rock.GetPosition().x;
        int current = 0;
        for (int lane = 1; lane < 6; ++lane)
            if (std::abs(LaneX(lane) - x) < std::abs(LaneX(current) - x)) current = lane;

        float best = -1000.0f;
        int target = current;
        for (int lane = 0; lane < 6; ++lane)
        {
            float value = Clear(game, lane, 0.0f) - 10.0f * static_cast<float>(std::abs(lane - current));
            for (const auto& drink : game.GetDrinkQueue())
                if (drink->GetType() == DRINK_COLA && std::abs(drink->GetPosition().x - LaneX(lane)) < 8.0f && drink->GetPosition().y > 0.0f && drink->GetPosition().y < 120.0f) value += 60.0f;
            if (value > best + (lane == current ? -4.0f : 4.0f))
            {
                best = value;
                target = lane;
            }
        }

        const float dx = LaneX(target) - x;
        Steer(std::abs(dx) < 2.5f ? 0 : (dx < 0.0f ? -1 : 1));

        if (m_jumpDown)
        {
            Push(KeyEvent(SDL_SCANCODE_SPACE, false));
            m_jumpDown = false;
            return;
        }
        // A jump is possible whenever the rock is not in the air from one, also while it bounces:
        // it goes as late as possible, when the rock is about to touch a hole.
        if (rock.IsJumping()) return;
        const bool low = rock.GetHeight() < 1.0f || (rock.GetVelocity() < 0.0f && rock.GetHeight() < 3.0f);
        if (!low) return;
        const float step = dx < 0.0f ? -6.0f : 6.0f;
        const bool holeAhead = Hole(x, 3.0f) || Hole(x, 0.0f);
        const bool holeAside = std::abs(dx) >= 2.5f && (Hole(x + step, 0.0f) || Hole(x + step, 3.0f));
        if (holeAhead || holeAside)
        {
            Push(KeyEvent(SDL_SCANCODE_SPACE, true));
            m_log += " J" + std::to_string(m_frame) + (holeAhead ? "a" : "s");
            m_jumpDown = true;
        }
    }

    void Steer(int direction)
    {
        const SDL_Scancode wanted = direction < 0 ? SDL_SCANCODE_LEFT : (direction > 0 ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_UNKNOWN);
        if (wanted == m_held) return;
        if (m_held != SDL_SCANCODE_UNKNOWN) Push(KeyEvent(m_held, false));
        if (wanted != SDL_SCANCODE_UNKNOWN) Push(KeyEvent(wanted, true));
        m_held = wanted;
    }

    // The game's print-screen key: the next frame is written to "screenshots/" by the resource
    // thread; the file is given its name once written.
    void Shot(const std::string& name, bool& taken)
    {
        taken = true;
        m_pending.push_back(name);
        ++m_taken;
        Push(KeyEvent(SDL_SCANCODE_PRINTSCREEN, true));
        m_printDown = true;
    }

    // Moves every written screenshot to its name, in the order they were taken. A file is
    // complete once a marker task attached after its writing task has run.
    void MoveShots()
    {
        if (m_moved >= m_pending.size()) return;
        if (m_marker)
        {
            if (!m_marker->load()) return;
            m_marker.reset();
            std::error_code error;
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator("screenshots", error)) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            std::filesystem::create_directories(m_shots, error);
            if (files.empty() || !std::filesystem::copy_file(files.front(), std::filesystem::path(m_shots) / m_pending[m_moved], std::filesystem::copy_options::overwrite_existing, error))
                return Quit("a screenshot could not be kept");
            std::filesystem::remove(files.front(), error);
            ++m_moved;
            return;
        }
        if (m_moved < m_taken)
        {
            m_marker = std::make_shared<std::atomic<bool>>(false);
            Core::ResourceManager->AttachFunction([marker = m_marker]
                                                  { marker->store(true); return 0; });
        }
    }

    std::string m_shots;
    bool m_loginSent = false;
    Phase m_phase = Phase::Boot;
    int m_frame = 0;
    int m_phaseFrame = 0;
    int m_clickFrame = -1;
    int m_gameFrame = 0;
    int m_fallFrame = -1;
    const cGame* m_game = nullptr;

    mutable std::mutex m_soundLock;
    std::vector<sSoundPlay> m_sounds; // Guarded by m_soundLock.
    std::size_t m_soundCursor = 0u;

    double m_score = 0.0;
    float m_time = 0.0f;
    unsigned m_combo = 0u;
    unsigned m_maxCombo = 0u;
    float m_comboTimer = 0.0f;
    float m_timeAtMax = 0.0f;
    unsigned m_drinks = 0u;
    unsigned m_launches = 0u;
    std::array<unsigned, DRINK_KINDS> m_kinds = {};
    int m_sinceBlue = 0;
    int m_holeJumps = 0;
    bool m_launched = false;
    int m_landings = 0;
    int m_outFrame = -1;

    SDL_Scancode m_held = SDL_SCANCODE_UNKNOWN;
    bool m_jumpDown = false;
    bool m_printDown = false;
    int m_rampageFrames = 0;
    bool m_shotPlay = false;
    bool m_shotRampage = false;
    bool m_shotFall = false;
    std::vector<std::string> m_pending;
    std::size_t m_taken = 0u;
    std::size_t m_moved = 0u;
    std::shared_ptr<std::atomic<bool>> m_marker;
    std::vector<coreResourcePtr<coreModel>> m_models;
};

// One run of the application in a fresh folder that holds the game's data, against the stand-in.
struct sRun
{
    sRunResult result;
    std::string failure;
    std::vector<std::string> awards; // trophy ids the stand-in was asked to award
    std::uint32_t expectedTrophies = 0u;
    double tallyAtOut = 0.0;
    float timeAtOut = 0.0f;
    int recordLabels = 0;
    std::size_t recordSounds = 0u;
    std::size_t achieveSounds = 0u;
    std::vector<std::string> opened;
    int exitCode = -1;
};

sRun PlayOnce(std::uint32_t seed, const std::string& shots)
{
    cAppRun app(seed);
    sRun run;
    cPlayer player(shots);
    run.exitCode = app.Run([&player]
                           { return player.Step(); },
                           [&player](const sSoundPlay& play)
                           { player.RecordSound(play); });
    run.opened = app.GetOpened();

    run.result = player.m_result;
    run.failure = player.m_failure;
    run.expectedTrophies = player.m_expectedTrophies;
    run.tallyAtOut = player.m_tallyAtOut;
    run.timeAtOut = player.m_timeAtOut;
    run.recordLabels = player.m_recordLabels;
    for (const sSoundPlay& play : player.Sounds())
    {
        if (play.name == "record.wav") ++run.recordSounds;
        if (play.name == "achieve.wav") ++run.achieveSounds;
    }
    for (const gjStandInService::Request& request : app.GetService().Requests("/trophies/add-achieved/"))
    {
        const std::size_t at = request.m_query.find("trophy_id=");
        if (at != std::string::npos) run.awards.push_back(request.m_query.substr(at + 10u, request.m_query.find('&', at) - at - 10u));
    }

    // What the game saved at its end.
    {
        const coreTestLog log;
        coreConfig config((app / "config.ini").c_str());
        run.result.configScore = config.GetInt("Game", "Score", -1);
        run.result.configTime = config.GetInt("Game", "Time", -1);
        run.result.configTrophy = config.GetInt("Game", "Trophy", -1);
    }
    return run;
}

// A seed whose stage the scripted player gets through for a minute.
constexpr std::uint32_t SEED = 5u;

void ExpectRunMatchesItsEvents(const sRun& run)
{
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    const sRunResult& result = run.result;
    ASSERT_TRUE(result.finished);

    // Played a minute, then fell after the player let go.
    EXPECT_GE(result.fallTime, PLAY_TIME);
    EXPECT_GT(result.drinks, 0u);
    EXPECT_GT(result.jumps, 0);

    // The results page took the game's score and time of the frame the rock went out, and the
    // record (the first game in this folder) holds them.
    EXPECT_EQ(result.resultScore, static_cast<float>(run.tallyAtOut));
    EXPECT_EQ(result.resultTime, run.timeAtOut);
    EXPECT_EQ(result.configScore, static_cast<int>(result.resultScore));
    EXPECT_EQ(result.configTime, static_cast<int>(result.resultTime * 100.0f));
    EXPECT_EQ(run.recordLabels, 2) << "both records are new";
    EXPECT_EQ(run.recordSounds, 1u);

    // Trophies: the ones the tally's conditions give, each awarded once at the service, stored
    // in "Game"/"Trophy" and announced.
    EXPECT_EQ(result.trophiesSent, run.expectedTrophies);
    std::vector<std::string> expectedAwards;
    for (int i = 0; i < GAME_TROPHIES; ++i)
        if (run.expectedTrophies & (1u << i)) expectedAwards.push_back(std::to_string(SERVICE_TROPHY_IDS[i]));
    std::vector<std::string> awards = run.awards;
    std::sort(awards.begin(), awards.end());
    std::sort(expectedAwards.begin(), expectedAwards.end());
    EXPECT_EQ(awards, expectedAwards);
    EXPECT_EQ(static_cast<std::uint32_t>(result.configTrophy), run.expectedTrophies);
    EXPECT_EQ(run.achieveSounds, expectedAwards.size());
    EXPECT_TRUE(run.opened.empty());
}
}

TEST(cGamePlayTest, AScriptedPlayerPlaysAMinuteAndFallsTheSameWayTwice)
{
    // With VELLUNOR_SHOTS set to a folder, the first run keeps play.png, rampage.png and
    // fall.png there, taken with the game's print-screen key.
    const char* shots = std::getenv("VELLUNOR_SHOTS");
    const sRun first = PlayOnce(SEED, shots ? shots : "");
    ExpectRunMatchesItsEvents(first);
    if (HasFatalFailure() || HasFailure()) return;

    const sRun second = PlayOnce(SEED, "");
    ExpectRunMatchesItsEvents(second);
    const sRunResult& a = first.result;
    const sRunResult& b = second.result;
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.drinks, b.drinks);
    EXPECT_EQ(a.maxCombo, b.maxCombo);
    EXPECT_EQ(a.launches, b.launches);
    EXPECT_EQ(a.kinds, b.kinds);
    EXPECT_EQ(a.jumps, b.jumps);
    EXPECT_EQ(a.fallFrame, b.fallFrame);
    EXPECT_EQ(a.trophiesSent, b.trophiesSent);
    EXPECT_EQ(a.configScore, b.configScore);
    EXPECT_EQ(a.configTime, b.configTime);
    EXPECT_EQ(a.sounds, b.sounds);
}
