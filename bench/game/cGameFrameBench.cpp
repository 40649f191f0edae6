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
#include "engine/objects/coreParticleEffect.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/cPopupText.h"
#include "game/cTextList.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
void GameFrame(benchmark::State& state)
{
    coreTestEngine engine{coreRenderOptions()};
    Core::Rand = new coreRand(2048u, 1u);
    Core::Audio = new CoreAudio();
    InitGameTexts();

    CoreApp app;
    app.Setup();
    app.Init();
    for (int pass = 0; pass < 200; ++pass) Core::ResourceManager->UpdateResources();
    coreSettleFrameTime(1.0f / 60.0f);

    coreParticleEffect effect{g_pParticleSystem.get()};
    for (std::uint32_t i = 0u; i < GAME_PARTICLES; ++i)
    {
        coreParticle* particle = g_pParticleSystem->CreateParticle(effect.GetTarget());
        particle->state.position = coreVector3(-60.0f + static_cast<float>(i), 100.0f, -10.0f);
        particle->state.scale = 3.0f;
        particle->state.color = coreVector4(1.0f, 0.8f, 0.3f, 1.0f);
        particle->speed = 0.0f;   // they live for ever; the arithmetic runs all the same
    }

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

    app.Exit();
    delete Core::Audio;
    Core::Audio = nullptr;
    delete Core::Rand;
    Core::Rand = nullptr;
}
BENCHMARK(GameFrame)->Unit(benchmark::kMicrosecond);
}
