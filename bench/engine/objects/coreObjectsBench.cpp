// Benchmarks of the object layer's per-frame work on the main thread: moving and rendering a
// batch list of 1000 objects and a particle system of 128 particles. Run under an X server
// (xvfb-run); the CPU column is the main thread's time, apart from the GL driver's own threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreBatchList.h"
#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreParticleSystem.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// The engine for one benchmark: window, graphics, managers and the test programs.
struct Engine
{
    coreTestEngine engine{coreRenderOptions()};
    coreResourcePtr<coreModel> model = coreTestQuadModel("bench_quad", true);
    coreResourcePtr<coreProgram> instanced = coreTestProgram("instanced_3d_program", "instanced_3d.vert", "color_3d.frag");
    coreResourcePtr<coreProgram> particles = coreTestProgram("particle_program", "particle.vert", "color_3d.frag");

    Engine()
    {
        coreLoadUntilUsable(instanced);
        coreLoadUntilUsable(particles);
        coreSettleFrameTime(1.0f / 60.0f);
    }
};

// 1000 small quads over the window, drawn instanced.
struct Batch
{
    std::vector<std::unique_ptr<coreObject3D>> objects;
    coreBatchList list{1000u};

    Batch()
    {
        for (int i = 0; i < 1000; ++i)
        {
            auto object = std::make_unique<coreObject3D>();
            object->DefineModel("bench_quad");
            object->SetPosition(coreVector3(-0.98f + 0.049f * static_cast<float>(i % 40), -0.95f + 0.076f * static_cast<float>(i / 40), static_cast<float>(i % 7)));
            object->SetSize(coreVector3(0.03f, 0.05f, 1.0f));
            object->SetColor4(coreVector4(1.0f, 0.5f, 0.25f, (i % 3) ? 1.0f : 0.5f));
            list.AddObject(object.get());
            objects.push_back(std::move(object));
        }
    }
};

// Ends a frame outside the timing, so the driver's queue stays as short as in the game.
void FinishFrame(benchmark::State& state)
{
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
}

// Times the render of frames whose move runs outside the timing.
template <typename M, typename R>
void TimeRenders(benchmark::State& state, M move, R render)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        move();
        state.ResumeTiming();
        render();
        FinishFrame(state);
    }
}

void BatchListMoveAll(benchmark::State& state)
{
    Engine engine;
    Batch batch;
    for (auto _ : state) batch.list.MoveAll();
}
BENCHMARK(BatchListMoveAll);

// Every object turns every frame, so every Move rebuilds its quaternion.
void BatchListMoveAllTurning(benchmark::State& state)
{
    Engine engine;
    Batch batch;
    float angle = 0.0f;
    for (auto _ : state)
    {
        angle += 0.01f;
        const coreVector3 direction(std::sin(angle), std::cos(angle), 0.0f);
        for (const auto& object : batch.objects) object->SetDirection(direction);
        batch.list.MoveAll();
    }
}
BENCHMARK(BatchListMoveAllTurning);

void BatchListMoveSorted(benchmark::State& state)
{
    Engine engine;
    Batch batch;
    for (auto _ : state) batch.list.MoveSorted();
}
BENCHMARK(BatchListMoveSorted);

// A moved list: the instance data goes into the next ring buffer, then one instanced draw.
void BatchListRender(benchmark::State& state)
{
    Engine engine;
    Batch batch;
    const auto move = [&]
    { batch.list.MoveAll(); };
    const auto render = [&]
    { batch.list.Render(engine.instanced); };
    TimeRenders(state, move, render);
}
BENCHMARK(BatchListRender);

// The same draw without new instance data: what the driver's draw call alone costs the main
// thread (llvmpipe shades vertices on the calling thread).
void BatchListRenderUnmoved(benchmark::State& state)
{
    Engine engine;
    Batch batch;
    batch.list.MoveAll();
    const auto render = [&]
    { batch.list.Render(engine.instanced); };
    TimeRenders(
        state, [] {}, render);
}
BENCHMARK(BatchListRenderUnmoved);

// 128 particles, all alive (a long life), each on the move.
struct Particles
{
    coreParticleSystem system{128u};
    coreParticleEffect effect{&system};

    Particles()
    {
        system.SetProgram("particle_program");
        for (std::uint32_t i = 0u; i < 128u; ++i)
        {
            coreParticle* particle = system.CreateParticle(effect.GetTarget());
            particle->state.position = coreVector3(-0.9f + 0.014f * static_cast<float>(i), 0.0f, 0.0f);
            particle->state.scale = 0.05f;
            particle->change.position = coreVector3(0.0f, 0.001f, 0.0f);
            particle->change.scale = 0.0f;
            particle->change.color = coreVector4(0.0f, 0.0f, 0.0f, -0.1f);
            // No time passes for them, so they live for ever; the arithmetic runs all the same.
            particle->speed = 0.0f;
        }
    }
};

void ParticleSystemMove(benchmark::State& state)
{
    Engine engine;
    Particles particles;
    for (auto _ : state) particles.system.Move();
}
BENCHMARK(ParticleSystemMove);

void ParticleSystemRender(benchmark::State& state)
{
    Engine engine;
    Particles particles;
    const auto move = [&]
    { particles.system.Move(); };
    const auto render = [&]
    { particles.system.Render(); };
    TimeRenders(state, move, render);
}
BENCHMARK(ParticleSystemRender);
}
