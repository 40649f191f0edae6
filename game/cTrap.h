// A glowing block on a lane that throws the rock into the air and sends up sparks; the inert
// kind under a cola only pulses and fades.
#pragma once

#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreParticleEffect.h"

constexpr float TRAP_WIDTH = 19.656f;
constexpr float TRAP_LENGTH = 21.6f;
constexpr float TRAP_HEIGHT = 10.0f;

class cTrap final : public coreObject3D
{
public:
    cTrap();
    // Its living sparks stay in the particle system as free particles.
    ~cTrap() override;

    cTrap(const cTrap&) = delete;
    cTrap& operator=(const cTrap&) = delete;

    void Move() override;

    bool IsInert() const { return m_inert; }
    void SetInert(bool inert) { m_inert = inert; }
    float GetAngle() const { return m_angle; }
    const coreParticleEffect& GetEffect() const { return m_sparks; }

private:
    float m_angle;
    coreParticleEffect m_sparks;
    bool m_inert;
};
