// Tests of what the stage generator places, each on its own: the drinks' flight, drift and
// shadow, the plates' lift, the rays' place and glow, the traps' sparks and the inert pulse.
// Values that come from the random table are read from a copy of it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreRand.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cBeverage.h"
#include "game/cPlate.h"
#include "game/cRay.h"
#include "game/cTrap.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
// The floor's base palette, the colours plates and rays pick from before the first game ends.
const coreVector3 PALETTE[6] = {{1.0f, 0.824f, 0.392f}, {1.0f, 0.443f, 0.227f}, {1.0f, 0.275f, 0.275f}, {0.71f, 0.333f, 1.0f}, {0.102f, 0.702f, 1.0f}, {0.118f, 0.745f, 0.353f}};
constexpr float PI = 3.14159265f;

class cGameObjectsTest : public cGameWorldTest
{
protected:
    // Frames of the given time, settled, with the object moved in each.
    float Settle(float frameTime)
    {
        m_frameTime = coreSettleFrameTime(frameTime);
        return m_frameTime;
    }
    void Step(const std::function<void()>& move) { Frame(move, m_frameTime); }
    // The next values the random table will give, without taking them.
    static std::vector<int> Upcoming(int count)
    {
        coreRand table(*Core::Rand);
        std::vector<int> values;
        for (int i = 0; i < count; ++i) values.push_back(table.Raw());
        return values;
    }
    static float Unit(int value) { return static_cast<float>(value) / 32767.0f; }
    static float Radius(const coreObject3D& object) { return object.GetModel()->GetRadius(); }

    float m_frameTime = 1.0f / 60.0f;
};

void ExpectVector(const coreVector3& value, const coreVector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(value.x, expected.x, tolerance);
    EXPECT_NEAR(value.y, expected.y, tolerance);
    EXPECT_NEAR(value.z, expected.z, tolerance);
}
}

// A drink stands on the floor at its model's radius times its size plus its height offset; taken,
// it rises 10 units per unit of its fly-away timer (speed 20, end 30: 1.5 s), drifts sideways at
// its offset clamped to 3.5, times 30, per second, and asks to go at the end. Its shadow lies on
// the floor, 2.344 times its size, shrinking with height to nothing from 55.6 on.
TEST_F(cGameObjectsTest, DrinksStandRiseDriftAndCastAShrinkingShadow)
{
    const float frameTime = Settle(0.05f);
    cSunrise standing;
    LoadResources();
    ASSERT_GT(Radius(standing), 0.0f);
    const float restZ = Radius(standing) * 3.0f + 0.5f - 20.0f;

    standing.SetPosition(coreVector3(5.0f, 100.0f, 0.0f));
    Step([&]
         { standing.Move(); });
    ExpectVector(standing.GetPosition(), coreVector3(5.0f, 100.0f, restZ));
    ExpectVector(standing.GetShadow().GetPosition(), coreVector3(5.0f, 100.0f, -20.0f));
    ExpectVector(standing.GetShadow().GetSize(), coreVector3(1.0f, 1.0f, 1.0f) * (3.0f * 2.344f * (1.0f - 0.018f * restZ)));
    EXPECT_EQ(standing.GetStatus(), 0);
    standing.SetPosition(coreVector3(5.0f, -51.9f, 0.0f));
    Step([&]
         { standing.Move(); });
    EXPECT_EQ(standing.GetStatus(), 0);
    standing.SetPosition(coreVector3(5.0f, -52.0f, 0.0f));
    Step([&]
         { standing.Move(); });
    EXPECT_EQ(standing.GetStatus(), 1) << "a standing drink goes at the removal line";

    const struct
    {
        float offset;
        float step; // sideways per second
    } drifts[] = {{10.0f, 105.0f}, {2.0f, 60.0f}, {-1.0f, -30.0f}, {-10.0f, -105.0f}};
    for (const auto& drift : drifts)
    {
        SCOPED_TRACE(drift.offset);
        cMojito drink;
        drink.SetPosition(coreVector3(0.0f, 200.0f, 0.0f));
        drink.FlyAway(coreVector3(1.0f, 0.0f, 0.0f), coreVector3(drift.offset, 3.0f, 4.0f));
        const float baseZ = Radius(drink) * 3.0f - 0.2f - 20.0f;
        int frames = 0;
        while (drink.GetStatus() == 0 && frames < 100)
        {
            Step([&]
                 { drink.Move(); });
            ++frames;
            if (frames == 10)
            {
                EXPECT_NEAR(drink.GetPosition().x, drift.step * 10.0f * frameTime, 1e-3f);
                EXPECT_NEAR(drink.GetPosition().z, baseZ + 10.0f * 20.0f * 10.0f * frameTime, 1e-3f);
                EXPECT_EQ(drink.GetPosition().y, 200.0f) << "the game moves it along y, not the drink";
            }
        }
        EXPECT_EQ(frames, 30) << "1.5 s of 0.05 s frames";
        EXPECT_NEAR(drink.GetPosition().z, baseZ + 300.0f, 1e-3f);
        ExpectVector(drink.GetShadow().GetSize(), coreVector3(0.0f, 0.0f, 0.0f), 0.0f);
    }
}

// A plate takes its lift speed (0.45 to 0.55), palette entry (r mod 6) and brightness
// ((0.9 + 0.1 r) x 0.83) from the table in that order; it lifts once, when its y comes to its
// reveal distance, rising from the floor to 90 over 1 / (0.91 x speed) s of game-speed time.
TEST_F(cGameObjectsTest, PlateLiftsOnceAtItsRevealDistance)
{
    SeedRandom(11u);
    const std::vector<int> draws = Upcoming(3);
    cPlate plate(150.0f, coreVector2(3.0f, -4.0f));
    const float speed = 0.45f + 0.1f * Unit(draws[0]);
    EXPECT_FLOAT_EQ(plate.GetLiftTimer().GetSpeed(), speed);
    ExpectVector(plate.GetColor3(), PALETTE[draws[1] % 6], 0.0f);
    EXPECT_FLOAT_EQ(plate.GetAlpha(), (0.9f + 0.1f * Unit(draws[2])) * 0.83f);
    ExpectVector(plate.GetSize(), coreVector3(21.84f, 24.0f, 1.0f), 0.0f);
    EXPECT_EQ(plate.GetTexSize(), coreVector2(3.0f, -4.0f));

    Settle(1.0f / 60.0f);
    const float gameTime = SetChannelTime(0, 0.05f); // the lift runs on the game speed
    plate.SetPosition(coreVector3(-10.92f, 150.1f, -20.0f));
    Step([&]
         { plate.Move(); });
    EXPECT_FALSE(plate.GetLiftTimer().IsRunning());
    EXPECT_EQ(plate.GetPosition().z, -20.0f);
    EXPECT_EQ(plate.GetTexOffset(), g_pBackground->GetTexOffset() + coreVector2(3.0f, -4.0f)) << "it slides with the floor";

    plate.SetPosition(coreVector3(-10.92f, 150.0f, -20.0f));
    Step([&]
         { plate.Move(); });
    EXPECT_TRUE(plate.GetLiftTimer().IsRunning());
    EXPECT_NEAR(plate.GetPosition().z, 110.0f * gameTime * speed * 0.91f - 20.0f, 1e-3f);
    int frames = 1;
    while (plate.GetStatus() == 0 && frames < 1000)
    {
        plate.SetPosition(coreVector3(-10.92f, 150.0f - static_cast<float>(frames), plate.GetPosition().z));
        Step([&]
             { plate.Move(); });
        ++frames;
    }
    EXPECT_EQ(frames, static_cast<int>(std::ceil(1.0f / (gameTime * speed * 0.91f) - 1e-3f)));
    EXPECT_EQ(plate.GetPosition().z, 90.0f);
    EXPECT_EQ(plate.GetRevealDistance(), -1.0f);

    // Never again, whatever its y.
    plate.SetPosition(coreVector3(-10.92f, 100.0f, plate.GetPosition().z));
    Step([&]
         { plate.Move(); });
    EXPECT_FALSE(plate.GetLiftTimer().IsRunning());
}

// A ray stands 30 units in from its origin towards the floor's middle, tilted by at most 0.2
// radians by its phase; it glows at 0.4 times the beat's share, fading in from y = -45 to 5,
// and goes at the removal line.
TEST_F(cGameObjectsTest, RaysStandInFromTheirOriginAndGlowWithTheBeat)
{
    SeedRandom(5u);
    const struct
    {
        coreVector3 origin;
    } cases[] = {{coreVector3(0.0f, 200.0f, 90.0f)}, {coreVector3(-71.1f, 200.0f, 55.18f)}, {coreVector3(80.5f, 200.0f, 40.2f)}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.origin.x);
        const std::vector<int> draws = Upcoming(2);
        cRay ray(entry.origin);
        const float phase = 2.0f * PI * Unit(draws[0]);
        ExpectVector(ray.GetColor3(), PALETTE[draws[1] % 6], 0.0f);
        EXPECT_FLOAT_EQ(ray.GetAlpha(), 0.4f);

        Step([&]
             { ray.Move(); });
        const float length = std::sqrt(entry.origin.x * entry.origin.x + entry.origin.z * entry.origin.z);
        const float theta = std::atan2(entry.origin.x / length, entry.origin.z / length) + 0.2f * std::sin(phase);
        const coreVector3 inwards(-std::sin(theta), 0.0f, -std::cos(theta));
        ExpectVector(ray.GetDirection(), inwards);
        ExpectVector(ray.GetPosition(), coreVector3(entry.origin.x + 30.0f * inwards.x, 200.0f, entry.origin.z + 30.0f * inwards.z));
    }

    cRay ray(coreVector3(0.0f, 0.0f, 90.0f));
    const struct
    {
        float y, pulse, alpha;
    } glows[] = {{100.0f, 1.0f, 0.4f}, {5.0f, 1.0f, 0.4f}, {-20.0f, 1.0f, 0.2f}, {-45.0f, 1.0f, 0.0f}, {100.0f, 1.5f, 0.44f}, {-20.0f, 1.5f, 0.22f}};
    for (const auto& glow : glows)
    {
        SCOPED_TRACE(glow.y);
        g_pBackground->SetAlpha(glow.pulse);
        ray.SetPosition(coreVector3(0.0f, glow.y, 90.0f));
        ray.Move();
        EXPECT_NEAR(ray.GetAlpha(), glow.alpha, 1e-5f);
        EXPECT_EQ(ray.GetStatus(), 0);
    }
    ray.SetPosition(coreVector3(0.0f, -52.0f, 90.0f));
    ray.Move();
    EXPECT_EQ(ray.GetStatus(), 1);
}

// A live trap pulses its alpha between 0.5 and 1 and sends up ten sparks a second (one a frame
// at most) while it is nearer than y 380; an inert one grows from nothing to full size over and
// over, fades as it grows and fades out near the rock, and sends none. Both go at the line.
TEST_F(cGameObjectsTest, TrapsSparkWithinTheirRangeAndInertOnesOnlyPulse)
{
    const float frameTime = Settle(0.05f);
    cTrap trap;
    const auto sparks = []
    { return g_pParticleSystem->GetActive().size(); };

    trap.SetPosition(coreVector3(10.0f, 380.0f, -14.9f));
    for (int i = 0; i < 10; ++i) Step([&]
                                      { trap.Move(); });
    EXPECT_EQ(sparks(), 0u) << "none from y 380 on";
    EXPECT_NEAR(trap.GetAlpha(), 0.75f + 0.25f * std::sin(trap.GetAngle()), 1e-6f);
    EXPECT_NEAR(trap.GetAngle(), 10.0f * 7.853982f * frameTime, 1e-4f);

    trap.SetPosition(coreVector3(10.0f, 379.9f, -14.9f));
    std::vector<int> draws;
    for (int i = 0; i < 10; ++i)
    {
        if (i == 1) draws = Upcoming(3); // the second frame fills the counter
        Step([&]
             { trap.Move(); });
    }
    EXPECT_EQ(sparks(), 5u) << "10 per second";
    ASSERT_FALSE(g_pParticleSystem->GetActive().empty());
    const coreParticle& spark = *g_pParticleSystem->GetActive().front();
    const float w = 1.0f + 7.0808f * Unit(draws[0]);
    const float dx = 2.0f * Unit(draws[2]) - 1.0f, dy = 2.0f * Unit(draws[1]) - 1.0f;
    const float norm = std::sqrt(dx * dx + dy * dy);
    EXPECT_EQ(spark.state.scale, 4.0f);
    EXPECT_EQ(spark.speed, 2.0f);
    ExpectVector(spark.change.position, coreVector3(0.0f, 0.0f, 25.0f), 0.0f);
    // Its first step has moved it up by 25 x its life's share of the frames since.
    EXPECT_NEAR(spark.state.position.x, w * dx / norm, 1e-3f);
    EXPECT_NEAR(spark.state.position.y, w * dy / norm, 1e-3f);

    // A frame of 0.22 s (longer than 0.1 s, shorter than the 0.25 s of a skipped frame) fills the
    // counter past 2, yet makes one spark; the counter keeps only its fraction.
    const float longFrame = Settle(0.22f);
    ASSERT_GT(longFrame, 0.2f);
    const float filled = trap.GetEffect().GetCounter() + 10.0f * longFrame;
    const std::size_t before = sparks();
    trap.Move();
    EXPECT_EQ(sparks(), before + 1u);
    EXPECT_NEAR(trap.GetEffect().GetCounter(), filled - std::floor(filled), 1e-5f);

    // The live trap's sparks go, so that any spark counted from here on is the inert trap's.
    cTrap inert;
    inert.SetInert(true);
    Settle(0.05f);
    g_pParticleSystem->ClearAll();
    const struct
    {
        float y, fade;
    } cases[] = {{-10.0f, 0.0f}, {0.0f, 0.0f}, {25.0f, 0.5f}, {50.0f, 1.0f}, {300.0f, 1.0f}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.y);
        inert.SetPosition(coreVector3(0.0f, entry.y, -14.9f));
        Step([&]
             { inert.Move(); });
        const float scaled = inert.GetAngle() * 0.29f;
        const float f = scaled - std::floor(scaled);
        ExpectVector(inert.GetSize(), coreVector3(19.656f * f, 21.6f * f, 10.0f));
        EXPECT_NEAR(inert.GetAlpha(), (1.0f - f) * entry.fade, 1e-5f);
        EXPECT_EQ(sparks(), 0u) << "an inert trap sends no sparks";
    }

    for (cTrap* block : {&trap, &inert})
    {
        block->SetPosition(coreVector3(0.0f, -51.9f, -14.9f));
        block->Move();
        EXPECT_EQ(block->GetStatus(), 0);
        block->SetPosition(coreVector3(0.0f, -52.0f, -14.9f));
        block->Move();
        EXPECT_EQ(block->GetStatus(), 1);
    }
}
