// Benchmark of one frame of the application: CoreApp::Move and Render with the dance floor, eight
// popup texts showing and a full particle system. Run from the build's game folder (its data is
// read by relative path) under an X server; the CPU column is the main thread's time, apart from
// the GL driver's own threads (run it with GALLIUM_NOOP=1 too to see the game's part alone).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/audio/CoreAudio.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreApp.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreInstanceQueue.h"
#include "engine/objects/coreParticleEffect.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGame.h"
#include "game/cGameFlow.h"
#include "game/cHud.h"
#include "game/cPopupText.h"
#include "game/cTextList.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// The application as the engine root starts it, with its resources loaded.
void StartApp(CoreApp& app)
{
    Core::Rand = new coreRand(2048u, 1u);
    Core::Audio = new CoreAudio();
    InitGameTexts();
    app.Setup();
    app.Init();
    for (int pass = 0; pass < 200; ++pass) Core::ResourceManager->UpdateResources();
    coreSettleFrameTime(1.0f / 60.0f);
}

// Ends what StartApp started.
void StopApp(CoreApp& app)
{
    app.Exit();
    delete Core::Audio;
    Core::Audio = nullptr;
    delete Core::Rand;
    Core::Rand = nullptr;
}

// Tops the particle system up to its full count. The particles live for ever (speed 0); their
// arithmetic runs all the same.
void FillParticles(coreParticleEffect& effect)
{
    while (g_pParticleSystem->GetActive().size() < GAME_PARTICLES)
    {
        const float index = static_cast<float>(g_pParticleSystem->GetActive().size());
        coreParticle* particle = g_pParticleSystem->CreateParticle(effect.GetTarget());
        if (!particle) break;
        particle->state.position = coreVector3(-60.0f + index, 100.0f, -10.0f);
        particle->state.scale = 3.0f;
        particle->state.color = coreVector4(1.0f, 0.8f, 0.3f, 1.0f);
        particle->speed = 0.0f;
    }
}

void GameFrame(benchmark::State& state)
{
    coreTestEngine engine{coreRenderOptions()};
    CoreApp app;
    StartApp(app);

    coreParticleEffect effect{g_pParticleSystem.get()};
    FillParticles(effect);

    std::uint32_t frame = 0u;
    for (auto _ : state)
    {
        // A new text every frame keeps all eight slots showing.
        g_pPopupText->AddText("+200", coreVector3(static_cast<float>(frame % 7u) * 10.0f - 30.0f, 150.0f, 0.0f), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
        app.Move();
        app.Render();

        state.PauseTiming();
        Core::Graphics->UpdateScreen();
        coreRunFrame(1.0f / 60.0f);
        glFinish();
        state.ResumeTiming();
        ++frame;
    }

    StopApp(app);
}
BENCHMARK(GameFrame)->Unit(benchmark::kMicrosecond);

// One frame of the play's HUD: Update, Move and Render with the score, the time and the combo
// as a game at full speed changes them (the score's text about every third frame, the tenths every
// sixth), so its labels' new texts are rendered and uploaded as often as in play.
void HudFrame(benchmark::State& state)
{
    coreTestEngine engine{coreRenderOptions()};
    CoreApp app;
    StartApp(app);
    {
        cHud hud;
        float score = 0.0f;
        float time = 10.0f;
        for (auto _ : state)
        {
            score += 0.34f;
            time += 1.0f / 60.0f;
            hud.Update(score, time, 1.5f + 0.5f * static_cast<float>(static_cast<int>(time) % 2), 0.5f);
            hud.Move();
            hud.Render();

            state.PauseTiming();
            Core::Graphics->UpdateScreen();
            coreRunFrame(1.0f / 60.0f);
            glFinish();
            state.ResumeTiming();
        }
    }
    StopApp(app);
}
BENCHMARK(HudFrame)->Unit(benchmark::kMicrosecond);

// Fills the visible floor with the objects of the busiest rows: on each of the 24 rows three
// drinks (every kind but the cola, so no rampage starts), a trap and two plates, and a ray on
// every second row, as the generator's densest patterns place them.
void FillRows(cGame& game)
{
    for (int r = 0; r < FLOOR_VISIBLE_ROWS; ++r)
    {
        const float y = 40.0f + static_cast<float>(r) * FLOOR_TILE_LENGTH;
        cGame::cRow row = {1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u};
        for (int lane = r % 2; lane < 6; lane += 2) game.AddBeverage(y, lane, row);
        game.AddTrap(y, (r + 1) % 6, row);
        game.AddPlate(y, 1 + r % 6);
        game.AddPlate(y, 1 + (r + 3) % 6);
        if (r % 2 == 0) game.AddRay(y);
    }
}

// One frame of a game at full speed: cGame::Move (with the particle system's Move, whose
// particles the game's objects make) and the game's two draw passes, on the busiest rows with a
// full particle system. Run it with GALLIUM_NOOP=1 too: Mesa's no-op driver still takes the GL
// calls on the main thread but draws nothing. The rows are laid out again every second of
// frames, before the first of them has left the floor.
void GameSessionFrame(benchmark::State& state)
{
    // Argument 0: the game's moves alone, 1: with the draws (whose GL calls are the driver's),
    // 2: the same draws one object at a time (the instance queues' grouping switched off), so
    // 1 against 2 is what the queues save or cost.
    const bool draw = state.range(0) != 0;
    coreInstanceQueue::SetInstancing(state.range(0) != 2);
    coreTestEngine engine{coreRenderOptions()};
    CoreApp app;
    StartApp(app);
    UpdateCamera();

    coreParticleEffect effect{g_pParticleSystem.get()};

    const auto newGame = []
    {
        g_pGame.reset();
        g_pGame = std::make_unique<cGame>(false);
        // Past the speed-up: full speed, the rock's spark trail running.
        g_pGame->SetTime(10.0f);
        g_fTargetSpeed = GAME_SPEED_UP;
        g_fCurrentSpeed = GAME_SPEED_UP;
        UpdateGameSpeed(1.0f / 60.0f);
        FillRows(*g_pGame);
        for (int pass = 0; pass < 20; ++pass) Core::ResourceManager->UpdateResources();
    };
    newGame();
    FillParticles(effect);

    std::uint32_t frame = 0u;
    for (auto _ : state)
    {
        g_pGame->Move();
        g_pParticleSystem->Move();
        if (draw)
        {
            g_pGame->RenderSolid();
            g_pGame->Render();
        }

        state.PauseTiming();
        Core::Graphics->UpdateScreen();
        coreRunFrame(1.0f / 60.0f);
        glFinish();
        if (++frame % 60u == 0u) newGame();
        FillParticles(effect);
        state.ResumeTiming();
    }
    state.counters["drinks"] = static_cast<double>(g_pGame->GetDrinkQueue().size());
    state.counters["particles"] = static_cast<double>(g_pParticleSystem->GetActive().size());

    g_pGame.reset();
    coreInstanceQueue::SetInstancing(true);
    StopApp(app);
}
BENCHMARK(GameSessionFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}
