// Tests of the rock: landings, falling, jumping, steering, sparks and bursts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cPopupText.h"
#include "game/cRock.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
class cRockTest : public cGameWorldTest
{
protected:
    cRockTest()
    {
        m_rock = std::make_unique<cRock>();
        LoadResources();
    }
    ~cRockTest() override { m_rock.reset(); }

    // The rock resting just below its ground (a landing or a fall test in the next move).
    void Rest(float velocity, float x = 0.0f)
    {
        m_rock->SetJumping(false);
        m_rock->SetHeight(-0.1f);
        m_rock->SetVelocity(velocity);
        m_rock->SetPosition(coreVector3(x, 0.0f, m_rock->GetGround() - 0.1f));
    }
    void Move(std::initializer_list<SDL_Event> events = {})
    {
        Frame([this]
              { m_rock->Move(); },
              1.0f / 60.0f, events);
    }
    // Holes in the rows under the rock (rows 1 and 2 at scroll 0).
    void Holes(bool row1, bool row2)
    {
        const bool holes[8] = {true, true, true, true, true, true, true, true};
        const bool floor[8] = {};
        g_pBackground->UpdateRow(1, row1 ? holes : floor);
        g_pBackground->UpdateRow(2, row2 ? holes : floor);
    }

    std::unique_ptr<cRock> m_rock;
};
}

TEST_F(cRockTest, LandingTable)
{
    struct Case
    {
        float velocity;
        bool sound;
        float volume, pitch;
        int wave; // -1 none, else the wave index started
        float parameter;
    };
    const Case cases[] = {
        {-0.5f, false, 0.0f, 0.0f, -1, 0.0f},
        {-2.0f, true, 0.08f, 0.55f, 1, 0.4f},
        {-5.0f, true, 0.2f, 0.75f, 1, 1.0f},
        {-9.0f, true, 0.36f, 0.75f, 0, 60.0f},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.velocity);
        m_rock = std::make_unique<cRock>();
        m_sounds.clear();
        Rest(entry.velocity);
        Move();
        EXPECT_TRUE(m_rock->HasLanded());
        EXPECT_FALSE(m_rock->IsJumping());
        EXPECT_FLOAT_EQ(m_rock->GetVelocity(), entry.velocity * -0.5f);
        const auto bumps = Plays("bump.wav");
        ASSERT_EQ(bumps.size(), entry.sound ? 1u : 0u);
        if (entry.sound)
        {
            EXPECT_NEAR(bumps[0].volume, entry.volume, 1e-5f);
            EXPECT_NEAR(bumps[0].pitch, entry.pitch, 1e-5f);
            EXPECT_EQ(bumps[0].pitchSpread, 0.05f);
        }
        for (int wave = 0; wave < 2; ++wave) EXPECT_EQ(m_rock->GetWaveTimer(wave).IsRunning(), wave == entry.wave) << wave;
        if (entry.wave >= 0)
        {
            EXPECT_NEAR(m_rock->GetWaveParameter(entry.wave), entry.parameter, 1e-5f);
        }
    }
}

TEST_F(cRockTest, FallsOnlyWhenAllFourPointsAreOverHoles)
{
    // The point 1.2 behind the centre lies in row 1: with row 1 floor the rock holds.
    Holes(false, true);
    Rest(0.0f);
    Move();
    EXPECT_FALSE(m_rock->IsFallen());

    Holes(true, true);
    Rest(0.0f);
    Move();
    EXPECT_TRUE(m_rock->IsFallen());
    // The fall text went to the first popup slot, in white.
    ASSERT_EQ(g_pPopupText->GetSlotIndex(), 1u);
    EXPECT_FALSE(g_pPopupText->GetSlot(1).GetText().empty());
    EXPECT_EQ(g_pPopupText->GetSlot(1).GetColor3(), coreVector3(1.0f, 1.0f, 1.0f));

    // Fallen for good: it sinks, cannot jump, and still steers.
    const float z = m_rock->GetPosition().z;
    EXPECT_FALSE(m_rock->Jump(6.0f));
    Move({Key(SDL_SCANCODE_LEFT, true)});
    EXPECT_LT(m_rock->GetPosition().z, z);
    EXPECT_LT(m_rock->GetPosition().x, 0.0f);
}

TEST_F(cRockTest, AJumpInTheFrameOfTheFallSavesTheRock)
{
    Holes(true, true);
    Rest(0.0f);
    Move({Key(SDL_SCANCODE_SPACE, true)});
    EXPECT_FALSE(m_rock->IsFallen());
    EXPECT_TRUE(m_rock->IsJumping());
    EXPECT_EQ(m_rock->GetJumps(), 1);
    EXPECT_EQ(m_rock->GetHoleJumps(), 1) << "its centre was over a hole";
    const auto dust = Plays("dust.wav");
    ASSERT_EQ(dust.size(), 1u);
    EXPECT_EQ(dust[0].volume, 0.4f);
    EXPECT_EQ(dust[0].pitch, 1.8f);
    EXPECT_TRUE(m_rock->GetWaveTimer(0).IsRunning());
    EXPECT_EQ(m_rock->GetWaveParameter(0), 60.0f);

    // No second jump while in the air.
    EXPECT_FALSE(m_rock->Jump(6.0f));
    EXPECT_EQ(m_rock->GetJumps(), 1);
}

TEST_F(cRockTest, SteeringIsClampedToTheLanes)
{
    Rest(0.0f);
    const float step = Core::System->GetTime(1) * 100.0f;
    Move({Key(SDL_SCANCODE_D, true)});
    EXPECT_NEAR(m_rock->GetPosition().x, step, 1e-4f);
    for (int i = 0; i < 120; ++i) Move(); // D stays held
    EXPECT_EQ(m_rock->GetPosition().x, 60.0f);
    Move({Key(SDL_SCANCODE_D, false), Key(SDL_SCANCODE_A, true)});
    EXPECT_LT(m_rock->GetPosition().x, 60.0f);
    EXPECT_EQ(m_rock->GetPosition().y, 0.0f);
}

TEST_F(cRockTest, SparksStartAtTheSpeedUpTwoPerFrame)
{
    Rest(0.0f);
    m_rock->SetGameTime(6.29f);
    Move();
    EXPECT_TRUE(g_pParticleSystem->GetActive().empty());

    // Two particles per 1/60 s: 10 frames give 9 or 10 pairs (the counter may fall short of a
    // whole unit in the first), none of them old enough to die.
    m_rock->SetGameTime(6.3f);
    for (int frame = 0; frame < 10; ++frame) Move();
    EXPECT_GE(g_pParticleSystem->GetActive().size(), 18u);
    EXPECT_LE(g_pParticleSystem->GetActive().size(), 20u);
    EXPECT_EQ(g_pParticleSystem->GetActive().size() % 2u, 0u);
    for (const coreParticle* particle : g_pParticleSystem->GetActive())
    {
        EXPECT_EQ(particle->state.scale, 6.2f);
        EXPECT_EQ(particle->speed, 2.0f);
        EXPECT_LE(std::abs(particle->state.position.x - m_rock->GetPosition().x), 3.8f + 10.0f / 6.0f);
        EXPECT_FLOAT_EQ(particle->change.position.y, -30.0f * g_fCurrentSpeed);
    }
}

TEST_F(cRockTest, BurstsPlayAndSpray)
{
    m_rock->Burst(ROCK_BURST_SPEED_UP);
    EXPECT_EQ(g_pParticleSystem->GetActive().size(), 14u);
    EXPECT_TRUE(m_rock->GetWaveTimer(2).IsRunning());
    EXPECT_EQ(m_rock->GetWaveParameter(2), 2.0f);
    ASSERT_EQ(Plays("woosh.wav").size(), 1u);

    m_rock->Burst(ROCK_BURST_RAMPAGE_START);
    EXPECT_EQ(g_pParticleSystem->GetActive().size(), 36u);
    EXPECT_EQ(Plays("woosh.wav").size(), 2u);

    m_rock->Burst(ROCK_BURST_RAMPAGE_END);
    EXPECT_EQ(g_pParticleSystem->GetActive().size(), 58u);
    const auto dust = Plays("dust.wav");
    ASSERT_EQ(dust.size(), 1u);
    EXPECT_EQ(dust[0].volume, 0.45f);
}

// In the air the rock falls under gravity on time channel 1 (the game speed above 2.2 makes it
// faster): each second of the channel takes 20 from the velocity, and the height changes by 20
// times the velocity per second. Below the ground, coming down, it lands and bounces back at half
// the speed.
TEST_F(cRockTest, GravityOnTimeChannelOne)
{
    for (float speed : {1.0f, 2.0f})
    {
        SCOPED_TRACE(speed);
        m_rock = std::make_unique<cRock>();
        const float channel = SetChannelTime(1, speed / 60.0f);
        m_rock->SetJumping(false);
        m_rock->SetHeight(50.0f);
        m_rock->SetVelocity(0.0f);
        Move();
        EXPECT_NEAR(m_rock->GetVelocity(), -20.0f * channel, 1e-5f);
        EXPECT_NEAR(m_rock->GetHeight(), 50.0f - 400.0f * channel * channel, 1e-4f);
        EXPECT_NEAR(m_rock->GetPosition().z, m_rock->GetGround() + m_rock->GetHeight(), 1e-4f);
        EXPECT_FALSE(m_rock->HasLanded());

        m_rock->SetHeight(-0.01f);
        m_rock->SetVelocity(-3.0f);
        m_rock->SetPosition(coreVector3(0.0f, 0.0f, m_rock->GetGround() - 0.01f));
        Move();
        EXPECT_TRUE(m_rock->HasLanded());
        EXPECT_FLOAT_EQ(m_rock->GetVelocity(), 1.5f);
        EXPECT_NEAR(m_rock->GetHeight(), -0.01f + 1.5f * 20.0f * channel, 1e-4f);
    }
}
