// Tests of particle systems and effects: the pool, movement over simulated frames, binding to
// an origin, drawing, and that no particle outlives the effect, origin or system it points to.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreParticleSystem.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// Frames of 0.125 s; once the smoothed frame time has settled every frame has the same time.
constexpr float FRAME = 0.125f;

std::vector<std::uint32_t> ActiveIndices(const coreParticleSystem& system)
{
    std::vector<std::uint32_t> indices;
    for (const coreParticle* particle : system.GetActive()) indices.push_back(static_cast<std::uint32_t>(particle - system.GetParticle(0u)));
    return indices;
}

// A particle of scale 0.2 at a position in clip coordinates, in one colour.
void Place(coreParticle* particle, const coreVector3& position, const coreVector4& color)
{
    particle->state.position = position;
    particle->state.scale = 0.2f;
    particle->state.color = color;
    particle->change = coreParticle::State();
    particle->change.color = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);
}

coreTestEngine::Options NoWindow()
{
    coreTestEngine::Options options;
    options.resourceManager = true;
    return options;
}

const coreTestPixel BLACK = {0, 0, 0, 255};
const coreTestPixel RED = {255, 0, 0, 255};
}

TEST(coreParticleSystem, RecordsAreHandedOutAfterTheLastOne)
{
    coreTestEngine engine(NoWindow());
    coreParticleSystem system(3u);
    coreParticleEffect* defaultEffect = system.GetDefaultEffect();

    for (std::uint32_t expected : {1u, 2u, 0u})
    {
        coreParticle* particle = system.CreateParticle(defaultEffect);
        EXPECT_EQ(particle, system.GetParticle(expected));
        EXPECT_FLOAT_EQ(particle->value, 1.0f);
        EXPECT_EQ(particle->effect, defaultEffect);
    }
    EXPECT_EQ(ActiveIndices(system), (std::vector<std::uint32_t>{1u, 2u, 0u}));

    // Full: the record handed out last comes back, still alive, and the list does not grow.
    system.GetParticle(0u)->value = 0.3f;
    coreParticle* again = system.CreateParticle(defaultEffect);
    EXPECT_EQ(again, system.GetParticle(0u));
    EXPECT_FLOAT_EQ(again->value, 0.3f);
    EXPECT_EQ(system.GetCurrent(), 0u);
    EXPECT_EQ(ActiveIndices(system), (std::vector<std::uint32_t>{1u, 2u, 0u}));

    // None means the default effect; a pool without records hands out none.
    EXPECT_EQ(system.CreateParticle(nullptr)->effect, defaultEffect);
    coreParticleSystem empty(0u);
    EXPECT_EQ(empty.CreateParticle(empty.GetDefaultEffect()), nullptr);
    empty.Move();
    empty.Render();
}

TEST(coreParticleSystem, AFullPoolHandsTheRecordToTheAskingEffect)
{
    coreTestEngine engine(NoWindow());
    coreParticleSystem system(2u);
    coreObject3D first, second;
    first.SetPosition(coreVector3(10.0f, 0.0f, 0.0f));
    second.SetPosition(coreVector3(0.0f, 20.0f, 0.0f));

    auto firstEffect = std::make_unique<coreParticleEffect>(&system);
    firstEffect->SetOrigin(&first);
    firstEffect->SetBound(true);
    auto secondEffect = std::make_unique<coreParticleEffect>(&system);
    secondEffect->SetOrigin(&second);
    secondEffect->SetBound(true);

    system.CreateParticle(firstEffect->GetTarget());
    system.CreateParticle(firstEffect->GetTarget());
    coreParticle* taken = system.CreateParticle(secondEffect->GetTarget());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->effect, secondEffect.get());
    taken->state.position = coreVector3(1.0f, 1.0f, 1.0f);

    // The first emitter goes: only its own particle is set free; the taken one stays with the
    // second, and goes free with it.
    firstEffect.reset();
    EXPECT_EQ(taken->effect, secondEffect.get());
    EXPECT_EQ(taken->state.position, coreVector3(1.0f, 1.0f, 1.0f));
    secondEffect.reset();
    EXPECT_EQ(taken->effect, system.GetDefaultEffect());
    EXPECT_EQ(taken->state.position, coreVector3(1.0f, 21.0f, 1.0f));
    for (const coreParticle* particle : system.GetActive()) EXPECT_EQ(particle->effect, system.GetDefaultEffect());
}

TEST(coreParticleSystem, ARecordKilledByHandIsListedOnce)
{
    coreTestEngine engine(NoWindow());
    coreParticleSystem system(2u);
    system.CreateParticle(nullptr);
    system.CreateParticle(nullptr);
    EXPECT_EQ(ActiveIndices(system), (std::vector<std::uint32_t>{1u, 0u}));

    system.GetParticle(1u)->value = 0.0f;
    EXPECT_EQ(system.CreateParticle(nullptr), system.GetParticle(1u));
    EXPECT_EQ(ActiveIndices(system), (std::vector<std::uint32_t>{0u, 1u}));
}

TEST(coreParticleSystem, LifeRunsOutOverItsTimeChannel)
{
    coreTestEngine engine(coreRenderOptions());
    ASSERT_GT(coreSettleFrameTime(FRAME), 0.0f);
    const float time = coreSetChannelTime(0, 0.1f, FRAME);
    ASSERT_GE(time, 0.1f);
    ASSERT_LT(time, 0.1000001f);

    coreParticleSystem system(4u);
    // Bound, so its particles carry it and take its channel; a free effect's particles carry
    // the default effect, which runs on the frame time.
    coreParticleEffect effect(&system);
    effect.SetTimeChannel(0);
    effect.SetBound(true);
    coreParticle* particle = system.CreateParticle(effect.GetTarget());
    particle->speed = 5.0f;
    particle->state = coreParticle::State();
    particle->change.position = coreVector3(2.0f, -4.0f, 1.0f);
    particle->change.scale = 1.0f;
    particle->change.angle = 0.5f;
    particle->change.color = coreVector4(-1.0f, 0.0f, 0.0f, -0.5f);

    // Each Move advances the state by change x 0.1 x 5.
    system.Move();
    EXPECT_FLOAT_EQ(particle->value, 0.5f);
    EXPECT_GT(particle->value, 0.0f);
    EXPECT_FLOAT_EQ(particle->state.position.x, 1.0f);
    EXPECT_FLOAT_EQ(particle->state.position.y, -2.0f);
    EXPECT_FLOAT_EQ(particle->state.position.z, 0.5f);
    EXPECT_FLOAT_EQ(particle->state.scale, 0.5f);
    EXPECT_FLOAT_EQ(particle->state.angle, 0.25f);
    EXPECT_FLOAT_EQ(particle->state.color.x, 0.5f);
    EXPECT_FLOAT_EQ(particle->state.color.y, 1.0f);
    EXPECT_FLOAT_EQ(particle->state.color.w, 0.75f);
    EXPECT_EQ(system.GetActive().size(), 1u);

    system.Move();
    EXPECT_FALSE(particle->IsAlive());
    EXPECT_TRUE(system.GetActive().empty());
}

TEST(coreParticleSystem, EachEffectUsesItsOwnTimeChannel)
{
    coreTestEngine engine(coreRenderOptions());
    const float frame = coreSettleFrameTime(FRAME);
    ASSERT_GT(frame, 0.0f);
    Core::System->SetTimeSpeed(0, 0.5f);
    Core::System->SetTimeSpeed(2, 0.0f);
    coreRunFrame(FRAME);

    coreParticleSystem system(8u);
    const struct
    {
        int channel;
        float speed;
        float step;
    } cases[] = {{-1, 1.0f, frame}, {0, 1.0f, 0.5f * frame}, {0, 2.0f, frame}, {2, 1.0f, 0.0f}, {7, 1.0f, frame}};

    std::vector<std::unique_ptr<coreParticleEffect>> effects;
    std::vector<coreParticle*> particles;
    for (const auto& row : cases)
    {
        effects.push_back(std::make_unique<coreParticleEffect>(&system));
        effects.back()->SetTimeChannel(row.channel);
        effects.back()->SetBound(true);
        coreParticle* particle = system.CreateParticle(effects.back()->GetTarget());
        particle->speed = row.speed;
        particle->state.position = coreVector3();
        particle->change.position = coreVector3(1.0f, 0.0f, 0.0f);
        particles.push_back(particle);
    }
    system.Move();
    for (std::size_t i = 0u; i < particles.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(particles[i]->state.position.x, cases[i].step);
        EXPECT_FLOAT_EQ(particles[i]->value, 1.0f - cases[i].step);
    }
}

// One particle a frame, each living half a second (speed 2) and rising 0.25 a frame, over
// simulated frames of 0.125 s: the alive count, the order and the heights follow by hand.
TEST(coreParticleSystem, EmittedMovedAndExpiredOverFrames)
{
    coreTestEngine engine(coreRenderOptions());
    ASSERT_GT(coreSettleFrameTime(FRAME), 0.0f);
    ASSERT_GE(coreSetChannelTime(1, FRAME, FRAME), FRAME);

    coreParticleSystem system(8u);
    coreParticleEffect effect(&system);
    effect.SetTimeChannel(1);
    effect.SetBound(true);
    const struct
    {
        bool emit;
        std::vector<float> heights; // oldest first, after the frame's Move
    } frames[] = {
        {true, {0.25f}},
        {true, {0.5f, 0.25f}},
        {true, {0.75f, 0.5f, 0.25f}},
        {true, {0.75f, 0.5f, 0.25f}},
        {true, {0.75f, 0.5f, 0.25f}},
        {false, {0.75f, 0.5f}},
        {false, {0.75f}},
        {false, {}},
    };

    int frame = 0;
    for (const auto& row : frames)
    {
        SCOPED_TRACE(frame++);
        coreRunFrame(FRAME);
        // The emitter's own counter: 8 particles a second make one a frame.
        effect.SetCounter(effect.GetCounter() + (row.emit ? 8.0f * Core::System->GetTime(effect.GetTimeChannel()) : 0.0f));
        while (effect.GetCounter() >= 1.0f)
        {
            effect.SetCounter(effect.GetCounter() - 1.0f);
            coreParticle* particle = system.CreateParticle(effect.GetTarget());
            particle->speed = 2.0f;
            particle->state.position = coreVector3();
            particle->change.position = coreVector3(0.0f, 1.0f, 0.0f);
        }
        system.Move();

        ASSERT_EQ(system.GetActive().size(), row.heights.size());
        for (std::size_t i = 0u; i < row.heights.size(); ++i) EXPECT_NEAR(system.GetActive()[i]->state.position.y, row.heights[i], 1e-5f) << i;
    }
    EXPECT_EQ(system.GetCurrent(), 5u);
}

TEST(coreParticleSystem, UnbindKeepsTheWorldPosition)
{
    coreTestEngine engine(coreRenderOptions());
    coreParticleSystem system(4u);
    coreObject3D origin;
    origin.SetPosition(coreVector3(5.0f, 0.0f, 0.0f));

    coreParticleEffect effect(&system);
    effect.SetOrigin(&origin);
    EXPECT_FALSE(effect.IsBound());
    EXPECT_EQ(effect.GetTarget(), system.GetDefaultEffect());
    effect.SetBound(true);
    EXPECT_EQ(effect.GetTarget(), &effect);

    coreParticle* bound = system.CreateParticle(effect.GetTarget());
    bound->state.position = coreVector3(1.0f, 2.0f, 3.0f);
    coreParticle* other = system.CreateParticle(system.GetDefaultEffect());
    other->state.position = coreVector3(1.0f, 2.0f, 3.0f);

    system.Unbind(&effect);
    EXPECT_EQ(bound->state.position, coreVector3(6.0f, 2.0f, 3.0f));
    EXPECT_EQ(bound->effect, system.GetDefaultEffect());
    EXPECT_EQ(other->state.position, coreVector3(1.0f, 2.0f, 3.0f));

    // UnbindAll frees everything; Clear kills only the effect's particles; ClearAll the rest.
    coreParticle* again = system.CreateParticle(effect.GetTarget());
    again->state.position = coreVector3();
    system.UnbindAll();
    EXPECT_EQ(again->state.position, coreVector3(5.0f, 0.0f, 0.0f));
    coreParticle* doomed = system.CreateParticle(effect.GetTarget());
    system.Clear(&effect);
    EXPECT_FALSE(doomed->IsAlive());
    EXPECT_EQ(system.GetActive().size(), 3u);
    system.ClearAll();
    EXPECT_TRUE(system.GetActive().empty());
    EXPECT_FALSE(bound->IsAlive());
}

TEST(coreParticleSystem, DestroyedEffectsSetTheirParticlesFree)
{
    coreTestEngine engine(coreRenderOptions());
    coreParticleSystem first(4u), second(4u);
    coreObject3D origin;
    origin.SetPosition(coreVector3(5.0f, 0.0f, 0.0f));

    auto effect = std::make_unique<coreParticleEffect>(&first);
    effect->SetOrigin(&origin);
    effect->SetBound(true);
    coreParticle* inFirst = first.CreateParticle(effect->GetTarget());
    inFirst->state.position = coreVector3(1.0f, 0.0f, 0.0f);

    // Moved to the second system without unbinding: the first system's particle still follows.
    effect->ChangeSystem(&second, false);
    EXPECT_EQ(effect->GetSystem(), &second);
    EXPECT_TRUE(effect->IsBound());
    coreParticle* inSecond = second.CreateParticle(effect->GetTarget());
    inSecond->state.position = coreVector3(2.0f, 0.0f, 0.0f);
    EXPECT_EQ(inFirst->effect, effect.get());

    // The effect goes: its particles in both systems become free where they were drawn.
    effect.reset();
    EXPECT_EQ(inFirst->effect, first.GetDefaultEffect());
    EXPECT_EQ(inFirst->state.position, coreVector3(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(inSecond->effect, second.GetDefaultEffect());
    EXPECT_EQ(inSecond->state.position, coreVector3(7.0f, 0.0f, 0.0f));
    first.Move();
    second.Move();
    EXPECT_EQ(first.GetActive().size(), 1u);
}

TEST(coreParticleSystem, ChangeSystemRetargetsFreeEffectsAndCanUnbind)
{
    coreTestEngine engine(NoWindow());
    coreParticleSystem first(4u), second(4u);
    coreObject3D origin;
    origin.SetPosition(coreVector3(0.0f, 3.0f, 0.0f));

    coreParticleEffect freeEffect(&first);
    freeEffect.ChangeSystem(&second, true);
    EXPECT_EQ(freeEffect.GetTarget(), second.GetDefaultEffect());
    EXPECT_EQ(freeEffect.GetSystem(), &second);

    coreParticleEffect bound(&first);
    bound.SetOrigin(&origin);
    bound.SetBound(true);
    coreParticle* particle = first.CreateParticle(bound.GetTarget());
    particle->state.position = coreVector3();
    bound.ChangeSystem(&second, true);
    EXPECT_EQ(bound.GetTarget(), &bound);
    EXPECT_EQ(particle->effect, first.GetDefaultEffect());
    EXPECT_EQ(particle->state.position, coreVector3(0.0f, 3.0f, 0.0f));
}

TEST(coreParticleSystem, ADestroyedOriginLetsItsParticlesGo)
{
    coreTestEngine engine(NoWindow());
    coreParticleSystem system(4u);
    coreParticleEffect effect(&system);
    coreParticle* particle = nullptr;
    {
        coreObject3D origin;
        origin.SetPosition(coreVector3(0.0f, 0.0f, 9.0f));
        effect.SetOrigin(&origin);
        effect.SetBound(true);
        particle = system.CreateParticle(effect.GetTarget());
        particle->state.position = coreVector3(1.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(effect.GetOrigin(), nullptr);
    EXPECT_TRUE(effect.IsBound());
    EXPECT_EQ(particle->effect, system.GetDefaultEffect());
    EXPECT_EQ(particle->state.position, coreVector3(1.0f, 0.0f, 9.0f));

    // Particles the effect makes from now on are at world positions.
    coreParticle* later = system.CreateParticle(effect.GetTarget());
    EXPECT_EQ(later->effect, &effect);
    system.Unbind(&effect);
    EXPECT_EQ(later->effect, system.GetDefaultEffect());
}

TEST(coreParticleSystem, EffectsOutliveTheirSystem)
{
    coreTestEngine engine(coreRenderOptions());
    auto system = std::make_unique<coreParticleSystem>(4u);
    coreParticleSystem other(4u);
    coreParticleEffect freeEffect(system.get());
    coreParticleEffect bound(system.get());
    bound.SetBound(true);

    // A particle of the other system that carries the dying system's default effect.
    coreParticle* stray = other.CreateParticle(system->GetDefaultEffect());
    system->CreateParticle(bound.GetTarget());
    system.reset();

    EXPECT_EQ(freeEffect.GetSystem(), nullptr);
    EXPECT_EQ(freeEffect.GetTarget(), nullptr);
    EXPECT_EQ(bound.GetSystem(), nullptr);
    EXPECT_EQ(bound.GetTarget(), &bound);
    EXPECT_EQ(stray->effect, other.GetDefaultEffect());

    // None as the effect means the default one; a new system can take the effects in.
    EXPECT_EQ(other.CreateParticle(freeEffect.GetTarget())->effect, other.GetDefaultEffect());
    freeEffect.ChangeSystem(&other, true);
    bound.ChangeSystem(&other, true);
    EXPECT_EQ(freeEffect.GetTarget(), other.GetDefaultEffect());
    other.Move();
}

TEST(coreParticleSystem, ColourChannelsAreClampedBeforeTheyBecomeBytes)
{
    const struct
    {
        coreVector4 color;
        std::uint8_t bytes[4];
    } cases[] = {
        {{0.0f, 1.0f, 0.5f, 0.25f}, {0u, 255u, 127u, 63u}},
        {{2.0f, -1.0f, 1.5f, 100.0f}, {255u, 0u, 255u, 255u}},
        {{-0.001f, 1.001f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}, {0u, 255u, 0u, 255u}},
    };
    for (const auto& row : cases)
    {
        std::uint8_t bytes[4] = {};
        coreInstanceRing::PackColor(row.color, bytes);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], row.bytes[i]) << i;
    }
}

TEST(coreParticleSystem, RendersEveryAliveParticleAndNothingWithoutThem)
{
    coreTestEngine engine(coreRenderOptions());
    coreParticleSystem system(8u);
    system.SetProgram("particle_program");
    coreResourcePtr<coreProgram> program = coreTestProgram("particle_program", "particle.vert", "color_3d.frag");
    ASSERT_TRUE(coreLoadUntilUsable(program));
    const bool instanced = coreInstanceRing::IsSupported();
    EXPECT_EQ(system.GetInstances().IsValid(), instanced);

    // Nothing alive: nothing drawn, the instance buffers untouched.
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    system.Render();
    EXPECT_EQ(system.GetInstances().GetIndex(), 0u);
    EXPECT_EQ(coreReadClipPixel(0.0f, 0.0f), BLACK);

    // Out-of-range colours saturate (bytes that wrapped would give 254 and 1).
    coreObject3D origin;
    origin.SetPosition(coreVector3(0.25f, 0.0f, 0.0f));
    coreParticleEffect effect(&system);
    effect.SetOrigin(&origin);
    effect.SetBound(true);
    // Without speed a move changes nothing but makes the render write the instance data anew.
    coreParticle* bound = system.CreateParticle(effect.GetTarget());
    Place(bound, coreVector3(0.25f, 0.25f, 0.0f), coreVector4(2.0f, -1.0f, 1.0f, 1.0f));
    bound->speed = 0.0f;
    coreParticle* free = system.CreateParticle(nullptr);
    Place(free, coreVector3(-0.5f, -0.5f, 0.0f), coreVector4(1.0f, 0.0f, 0.0f, 1.0f));
    free->speed = 0.0f;

    const coreTestPixel magenta = {255, 0, 255, 255};
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        system.Render();
        EXPECT_EQ(coreReadClipPixel(0.5f, 0.25f), magenta);
        EXPECT_EQ(coreReadClipPixel(-0.5f, -0.5f), RED);
        EXPECT_EQ(coreReadClipPixel(0.25f, 0.25f), BLACK);
        EXPECT_EQ(coreReadClipPixel(0.0f, 0.0f), BLACK);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // Unbinding does not move what is drawn, also when the origin moves on afterwards; the
        // move lets the instanced path draw the particles' new state, not the last buffer.
        system.Unbind(&effect);
        origin.SetPosition(coreVector3(-0.9f, 0.9f, 0.0f));
        system.Move();
        EXPECT_EQ(bound->state.position, coreVector3(0.5f, 0.25f, 0.0f));
    }
}

// Without Move (a paused game) the same instance buffer is drawn again; each Move writes the
// next of the three buffers, which are made once and reused.
TEST(coreParticleSystem, PausedFramesDrawTheSameBufferAndTheRingIsReused)
{
    coreTestEngine engine(coreRenderOptions());
    if (!coreInstanceRing::IsSupported()) GTEST_SKIP() << "no instancing on this context";
    ASSERT_GT(coreSettleFrameTime(FRAME), 0.0f);
    ASSERT_GE(coreSetChannelTime(0, FRAME, FRAME), FRAME);

    coreParticleSystem system(8u);
    system.SetProgram("particle_program");
    coreResourcePtr<coreProgram> program = coreTestProgram("particle_program", "particle.vert", "color_3d.frag");
    ASSERT_TRUE(coreLoadUntilUsable(program));
    coreParticle* particle = system.CreateParticle(nullptr);
    Place(particle, coreVector3(-0.5f, 0.0f, 0.0f), coreVector4(1.0f, 0.0f, 0.0f, 1.0f));
    particle->change.position = coreVector3(0.5f, 0.0f, 0.0f);

    const std::uint32_t buffers[3] = {system.GetInstances().GetBuffer(0u).GetBuffer(), system.GetInstances().GetBuffer(1u).GetBuffer(), system.GetInstances().GetBuffer(2u).GetBuffer()};
    system.Render();
    EXPECT_EQ(system.GetInstances().GetIndex(), 1u);
    for (int paused = 0; paused < 3; ++paused)
    {
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        system.Render();
        EXPECT_EQ(system.GetInstances().GetIndex(), 1u);
        EXPECT_EQ(coreReadClipPixel(-0.5f, 0.0f), RED);
    }

    // Moving on: 0.0625 to the right per frame (channel -1 gives the frame time, a shade
    // below 0.125), and the ring goes round.
    std::uint8_t expected = 1u;
    for (int frame = 1; frame <= 6; ++frame)
    {
        coreRunFrame(FRAME);
        system.Move();
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        system.Render();
        expected = static_cast<std::uint8_t>((expected + 1u) % 3u);
        EXPECT_EQ(system.GetInstances().GetIndex(), expected);
        EXPECT_EQ(coreReadClipPixel(-0.5f + 0.0625f * static_cast<float>(frame), 0.0f), RED) << frame;
    }
    for (std::uint8_t k = 0u; k < 3u; ++k) EXPECT_EQ(system.GetInstances().GetBuffer(k).GetBuffer(), buffers[k]);
}
