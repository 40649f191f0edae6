// Particle effects and the registry that keeps particles from outliving what they point to.
//
// A particle points to its effect, and an effect to its origin object and its system. Each of
// the three may be destroyed first; the registry of all effects (and the system's registry of
// all systems) lets the one that goes unbind or detach whatever refers to it.
#include "engine/objects/coreParticleEffect.h"

#include <algorithm>
#include <vector>

#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreParticleSystem.h"

namespace
{
// Every living effect. Main thread only.
std::vector<coreParticleEffect*> s_effects;
}

coreParticleEffect::coreParticleEffect(coreParticleSystem* system)
    : m_counter(0.0f)
    , m_timeChannel(-1)
    , m_origin(nullptr)
    , m_system(system)
    , m_target(system ? system->GetDefaultEffect() : nullptr)
{
    s_effects.push_back(this);
}

coreParticleEffect::~coreParticleEffect()
{
    coreParticleSystem::UnbindEverywhere(this);
    s_effects.erase(std::find(s_effects.begin(), s_effects.end(), this));
}

void coreParticleEffect::ChangeSystem(coreParticleSystem* system, bool unbind)
{
    if (!IsBound())
        m_target = system ? system->GetDefaultEffect() : nullptr;
    else if (unbind && m_system)
        m_system->Unbind(this);
    m_system = system;
}

void coreParticleEffect::SetBound(bool bound)
{
    if (bound)
        m_target = this;
    else
        m_target = m_system ? m_system->GetDefaultEffect() : nullptr;
}

void coreParticleEffect::ReleaseOrigin(const coreObject3D* origin)
{
    for (coreParticleEffect* effect : s_effects)
    {
        if (effect->m_origin != origin) continue;
        coreParticleSystem::UnbindEverywhere(effect);
        effect->m_origin = nullptr;
    }
}

void coreParticleEffect::ForgetSystem(const coreParticleSystem* system, const coreParticleEffect* defaultEffect)
{
    for (coreParticleEffect* effect : s_effects)
    {
        if (effect->m_system == system) effect->m_system = nullptr;
        if (effect->m_target == defaultEffect) effect->m_target = nullptr;
    }
}
