// Trap blocks and their sparks.
#include "game/cTrap.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/cGameRandom.h"

// Each Move advances one angle by the frame time and derives the look from it: an inert trap grows
// and fades in cycles, while any other pulses its alpha and emits sparks on a separate counter.
// The base Move runs last, after size, alpha and status are set.
cTrap::cTrap()
    : m_angle(0.0f)
    , m_sparks(g_pParticleSystem.get())
    , m_inert(false)
{
    DefineModel("default_cube.md5mesh");
    SetProgram("trap_program");
    SetSize(coreVector3(TRAP_WIDTH, TRAP_LENGTH, TRAP_HEIGHT));
    SetCollisionScale(0.42f);

    // The sparks follow the trap.
    m_sparks.SetOrigin(this);
    m_sparks.SetBound(true);
}

cTrap::~cTrap()
{
    // The effect dies with the trap, so it is unbound first; the particle system itself may
    // already be gone.
    if (g_pParticleSystem) g_pParticleSystem->Unbind(&m_sparks);
}

void cTrap::Move()
{
    const float frameTime = Core::System->GetTime(-1);
    m_angle += 7.853982f * frameTime;

    const float y = GetPosition().y;
    if (m_inert)
    {
        const float scaled = m_angle * 0.29f;
        // The fraction runs from 0 to 1 about every 0.44 seconds: at 0.25 the block has a quarter
        // of its width and length and an alpha of 0.75, which y = 25 halves to 0.375.
        const float f = scaled - std::floor(scaled);
        SetSize(coreVector3(TRAP_WIDTH * f, TRAP_LENGTH * f, TRAP_HEIGHT));
        SetAlpha((1.0f - f) * std::clamp(0.02f * y, 0.0f, 1.0f));
    }
    else
    {
        SetAlpha(0.75f + 0.25f * std::sin(m_angle));
        if (y < 380.0f && g_pParticleSystem && m_sparks.GetTarget())
        {
            float counter = m_sparks.GetCounter() + 10.0f * Core::System->GetTime(m_sparks.GetTimeChannel());
            if (counter >= 1.0f)
            {
                // Whole parts are dropped, so a slow frame yields one spark, not several: 2.3
                // leaves 0.3.
                counter -= std::floor(counter);
                if (coreParticle* particle = g_pParticleSystem->CreateParticle(m_sparks.GetTarget()))
                {
                    const float w = 1.0f + 7.0808f * RandomUnit();
                    const float r2 = RandomSigned();
                    const float r3 = RandomSigned();
                    // A zero vector has no direction to normalise, so the x axis stands in.
                    const coreVector2 around = coreVector2(r3, r2).LengthSq() > 0.0f ? coreVector2(r3, r2).Normalized() : coreVector2(1.0f, 0.0f);
                    particle->state.position = coreVector3(w * around.x, w * around.y, -5.0f);
                    particle->state.scale = 4.0f;
                    particle->state.angle = 0.0f;
                    particle->state.color = coreVector4(1.0f, 1.0f, 1.0f, 1.0f);
                    particle->change.position = coreVector3(0.0f, 0.0f, 25.0f);
                    particle->change.scale = 0.0f;
                    particle->change.angle = 0.0f;
                    particle->change.color = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);
                    particle->speed = 2.0f;
                }
            }
            m_sparks.SetCounter(counter);
        }
    }
    if (y <= -52.0f) SetStatus(1);
    coreObject3D::Move();
}
