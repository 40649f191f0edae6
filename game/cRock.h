// The player's ball: rolls in place at the bottom of the floor, steers between the lanes,
// jumps, bounces when it lands and falls through holes; with its shadow, waves and sparks.
#pragma once

#include <cstdint>

#include "engine/audio/coreSound.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreTimer.h"
#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreParticleEffect.h"

constexpr float ROCK_SIZE = 5.0f;
constexpr float ROCK_START_HEIGHT = 100.0f;
constexpr float ROCK_JUMP_FORCE = 6.0f;
constexpr float ROCK_TRAP_FORCE = 10.0f;
constexpr float ROCK_LANE_LIMIT = 60.0f;
// Below this z a game has ended.
constexpr float ROCK_OUT = -150.0f;
// The spark trail starts at the speed-up.
constexpr float ROCK_SPARK_TIME = 6.3f;
constexpr int ROCK_WAVES = 3;

// One-shot effects.
enum cRockBurst : std::uint8_t
{
    ROCK_BURST_SPEED_UP = 0u,
    ROCK_BURST_RAMPAGE_START = 1u,
    ROCK_BURST_RAMPAGE_END = 2u
};

class cRock final : public coreObject3D
{
public:
    cRock();
    ~cRock() override;

    cRock(const cRock&) = delete;
    cRock& operator=(const cRock&) = delete;

    using coreObject3D::Render;
    // The game draws the rock itself.
    void Render() override {}
    void Move() override;

    // False (and nothing else) when fallen or already in the air from a jump.
    bool Jump(float force);
    void Burst(std::uint8_t kind);

    // The z of the rock's centre resting on the floor: model radius x size - 20.
    float GetGround() const;
    // The rampage colour of this moment of the game.
    coreVector3 GetRampageColor() const;

    float GetVelocity() const { return m_velocity; }
    float GetHeight() const { return m_height; }
    bool GetRampage() const { return m_rampage; }
    bool IsFallen() const { return m_fallen; }
    bool IsJumping() const { return m_jumping; }
    bool HasLanded() const { return m_landed; }
    int GetJumps() const { return m_jumps; }
    int GetHoleJumps() const { return m_holeJumps; }
    float GetRollAngle() const { return m_rollAngle; }
    const coreObject3D& GetShadow() const { return m_shadow; }
    const coreObject3D& GetWave(int index) const { return m_waves[index]; }
    const coreTimer& GetWaveTimer(int index) const { return m_waveTimers[index]; }
    float GetWaveParameter(int index) const { return m_waveParameters[index]; }
    const coreParticleEffect& GetEffect() const { return m_effect; }

    void SetRampage(bool rampage) { m_rampage = rampage; }
    // The game's time, which starts the sparks and picks the rampage colour; the game sets it
    // before every Move.
    void SetGameTime(float time) { m_gameTime = time; }
    // For tests and the game's set-up.
    void SetHeight(float height) { m_height = height; }
    void SetVelocity(float velocity) { m_velocity = velocity; }
    void SetJumping(bool jumping) { m_jumping = jumping; }

    // Draws the shadow, and the waves whose timers run (wave 3 without depth test).
    void RenderShadow();
    void RenderWaves();

private:
    void StartWave(int index, const coreVector3& position, float parameter);
    void CreateSparks(int count, float spread, float rise, bool rampageColors);
    void CreateBurst(const coreVector4& color);

    coreObject3D m_shadow;
    coreObject3D m_waves[ROCK_WAVES];
    coreTimer m_waveTimers[ROCK_WAVES];
    float m_waveParameters[ROCK_WAVES];

    coreResourcePtr<coreSound> m_dust;
    coreResourcePtr<coreSound> m_bump;
    coreResourcePtr<coreSound> m_woosh;
    coreParticleEffect m_effect;

    float m_velocity;
    float m_height;
    bool m_rampage;
    bool m_fallen;
    bool m_jumping;
    bool m_landed;
    int m_jumps;
    int m_holeJumps;
    float m_rollAngle;
    float m_gameTime;
};
