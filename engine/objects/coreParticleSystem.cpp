// Particle systems: the pool, its active list in order of creation, movement over the time
// channels, and drawing through a ring of instance buffers or one draw per particle.
//
// The instance data is written only when something changed since the last draw (a Move, a new
// or cleared particle), so a paused game draws the same buffer again without touching it.
#include "engine/objects/coreParticleSystem.h"

#include <algorithm>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreModel.h"
#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreObjectManager.h"

namespace
{
// Every living particle system. Main thread only.
std::vector<coreParticleSystem*> s_systems;

// Move adds the change scaled by time through this and the operator below, so a new field in State
// needs an entry in both to be animated.
coreParticle::State& operator+=(coreParticle::State& state, const coreParticle::State& change)
{
    state.position += change.position;
    state.scale += change.scale;
    state.angle += change.angle;
    state.color = state.color + change.color;
    return state;
}

coreParticle::State operator*(const coreParticle::State& change, float time)
{
    return {change.position * time, change.scale * time, change.angle * time, change.color * time};
}
}

// The default effect is given this system while it is still being constructed; it only takes its
// own address from it and so becomes its own target, bound from the start. The scan in
// CreateParticle steps before it looks, so with 4 records the first ones handed out are 1, 2, 3
// and then 0.
coreParticleSystem::coreParticleSystem(std::uint32_t count)
    : m_particles(std::make_unique<coreParticle[]>(count))
    , m_listed(std::make_unique<bool[]>(count))
    , m_count(count)
    , m_current(0u)
    , m_defaultEffect(this)
    , m_dirty(false)
{
    // A record is listed at most once, so the list never outgrows this and creating particles does
    // not reallocate it.
    m_active.reserve(count);
    s_systems.push_back(this);
    Reset(true);
}

// The system leaves the registry before its members are destroyed: the default effect's own
// destructor runs UnbindEverywhere, which must not reach this half-destroyed system but still
// frees particles of other systems that carry that effect.
coreParticleSystem::~coreParticleSystem()
{
    ClearAll();
    coreParticleEffect::ForgetSystem(this, &m_defaultEffect);
    s_systems.erase(std::find(s_systems.begin(), s_systems.end(), this));
    Reset(false);
}

void coreParticleSystem::SetTexture(std::uint8_t unit, const char* name)
{
    // A unit out of range is ignored, and a null name empties the slot.
    if (unit >= CORE_TEXTURE_UNITS) return;
    m_textures[unit] = coreResourcePtr<coreTexture>(name ? Core::ResourceManager->Load<coreTexture>(name, true, nullptr) : nullptr);
}

void coreParticleSystem::SetProgram(const char* name)
{
    m_program = coreResourcePtr<coreProgram>(name ? Core::ResourceManager->Load<coreProgram>(name, true, nullptr) : nullptr);
}

void coreParticleSystem::ReleaseResources()
{
    m_program = coreResourcePtr<coreProgram>();
    for (coreResourcePtr<coreTexture>& texture : m_textures) texture = coreResourcePtr<coreTexture>();
}

void coreParticleSystem::Unlist(coreParticle* particle)
{
    // The pointer must come from this pool, since its distance from the first record is the index.
    // The flag spares the linear search for unlisted records, and erase keeps the others in order
    // of creation.
    const std::size_t index = static_cast<std::size_t>(particle - m_particles.get());
    if (!m_listed[index]) return;
    m_active.erase(std::find(m_active.begin(), m_active.end(), particle));
    m_listed[index] = false;
}

coreParticle* coreParticleSystem::CreateParticle(coreParticleEffect* effect)
{
    if (!m_count) return nullptr;
    // Listed particles thus have an effect at all times, which Move and WorldPosition dereference
    // without a check.
    if (!effect) effect = &m_defaultEffect;
    m_dirty = true;

    // With 4 records and the last one handed out at 2, the scan looks at 3, 0, 1 and 2.
    for (std::uint32_t i = 0u; i < m_count; ++i)
    {
        m_current = (m_current + 1u) % m_count;
        coreParticle* particle = &m_particles[m_current];
        if (particle->IsAlive()) continue;

        // A record its owner killed by hand may still be listed: it moves to the end.
        Unlist(particle);
        particle->effect = effect;
        particle->value = 1.0f;
        m_active.push_back(particle);
        m_listed[m_current] = true;
        return particle;
    }

    // Every record is alive and the scan is back where it started. The record changes hands,
    // so that it belongs to the emitter that fills it and goes with that emitter's effect.
    coreParticle* particle = &m_particles[m_current];
    particle->effect = effect;
    // A record can be alive yet unlisted when its life was raised by hand, for example through
    // GetParticle.
    if (!m_listed[m_current])
    {
        m_active.push_back(particle);
        m_listed[m_current] = true;
    }
    return particle;
}

void coreParticleSystem::Move()
{
    for (coreParticle* particle : m_active)
    {
        // With a frame time of 0.25 and speed 2 the step is 0.5: a new particle drops to life 0.5
        // and gains half of its change. At speed 1 a life lasts one unit of channel time.
        const float time = Core::System->GetTime(particle->effect->GetTimeChannel()) * particle->speed;
        particle->value -= time;
        particle->state += particle->change * time;
    }

    std::erase_if(m_active, [this](coreParticle* particle)
                  {
        if (particle->IsAlive()) return false;
        // The flag must fall together with the list entry, or Unlist would later search for a
        // record that is not there.
        m_listed[static_cast<std::size_t>(particle - m_particles.get())] = false;
        return true; });
    m_dirty = true;
}

// Only the origin's position is added, not its rotation or size. Without an origin the stored
// position already is the world position.
coreVector3 coreParticleSystem::WorldPosition(const coreParticle& particle) const
{
    const coreObject3D* origin = particle.effect->GetOrigin();
    return origin ? particle.state.position + origin->GetPosition() : particle.state.position;
}

void coreParticleSystem::Render()
{
    // The early returns leave m_dirty set, so the pending data is written by a later draw that
    // gets through.
    if (m_active.empty() || !m_program.IsUsable()) return;
    coreModel* quad = coreObjectManager::GetQuadModel();
    if (!quad || !m_program->Enable()) return;

    for (std::uint8_t unit = 0u; unit < CORE_TEXTURE_UNITS; ++unit)
    {
        if (m_textures[unit].IsUsable()) coreTexture::Enable(unit, m_textures[unit].Get());
    }

    const std::uint32_t count = static_cast<std::uint32_t>(m_active.size());
    if (m_instances.IsValid())
    {
        if (m_dirty)
        {
            auto* records = static_cast<coreParticleInstance*>(m_instances.Map(count));
            if (records)
            {
                for (std::uint32_t i = 0u; i < count; ++i)
                {
                    const coreParticle& particle = *m_active[i];
                    coreParticleInstance& record = records[i];
                    record.position = WorldPosition(particle);
                    record.data = coreVector3(particle.state.scale, particle.state.angle, particle.value);
                    coreInstanceRing::PackColor(particle.state.color, record.color);
                }
            }
            m_instances.Unmap(records);
            m_dirty = false;
        }

        m_instances.Bind(quad->GetVertexBuffer(0u), nullptr);
        quad->DrawArraysInstanced(count);
        return;
    }

    // Without instancing the shaders read the per-particle values as uniforms of these names.
    coreModel::Enable(quad);
    for (const coreParticle* particle : m_active)
    {
        // These carry the same values in the same order as the instance record above, so a change
        // to one path needs the other.
        m_program->SendUniform("a_v3DivPosition", WorldPosition(*particle));
        m_program->SendUniform("a_v3DivData", coreVector3(particle->state.scale, particle->state.angle, particle->value));
        m_program->SendUniform("u_v4Color", particle->state.color);
        quad->DrawArrays();
    }
}

// The position must be converted before the effect is replaced, because WorldPosition reads the
// origin through it: position 1 with the origin at 5 becomes 6. The world position comes out the
// same, so m_dirty is not touched. The particle then runs on the default effect's time channel.
void coreParticleSystem::Unbind(const coreParticleEffect* effect)
{
    for (coreParticle* particle : m_active)
    {
        if (particle->effect != effect) continue;
        particle->state.position = WorldPosition(*particle);
        particle->effect = &m_defaultEffect;
    }
}

void coreParticleSystem::UnbindAll()
{
    for (coreParticle* particle : m_active)
    {
        particle->state.position = WorldPosition(*particle);
        particle->effect = &m_defaultEffect;
    }
}

// An effect's particles can sit in several systems, for instance after ChangeSystem without
// unbind, so its current system alone would not do.
void coreParticleSystem::UnbindEverywhere(const coreParticleEffect* effect)
{
    for (coreParticleSystem* system : s_systems) system->Unbind(effect);
}

void coreParticleSystem::Clear(const coreParticleEffect* effect)
{
    std::erase_if(m_active, [this, effect](coreParticle* particle)
                  {
        if (particle->effect != effect) return false;
        // Zero life makes the record available to CreateParticle again.
        particle->value = 0.0f;
        m_listed[static_cast<std::size_t>(particle - m_particles.get())] = false;
        return true; });
    m_dirty = true;
}

void coreParticleSystem::ClearAll()
{
    for (coreParticle* particle : m_active)
    {
        particle->value = 0.0f;
        m_listed[static_cast<std::size_t>(particle - m_particles.get())] = false;
    }
    m_active.clear();
    m_dirty = true;
}

// Only the instance buffers go and come back; the particles live in main memory and survive. Where
// instancing is unsupported the ring stays invalid, which sends Render down its path of one draw
// per particle.
void coreParticleSystem::Reset(bool init)
{
    if (!init)
    {
        m_instances.Delete();
        return;
    }
    if (!m_count || m_instances.IsValid() || !coreInstanceRing::IsSupported()) return;

    // The offsets follow coreParticleInstance: position at 0, scale, angle and life at 12, the
    // four color bytes at 24. The new buffers hold no data yet, hence the dirty mark.
    m_instances.Create(m_count, sizeof(coreParticleInstance), {{4u, 3u, GL_FLOAT, 0u}, {5u, 3u, GL_FLOAT, 12u}, {7u, 4u, GL_UNSIGNED_BYTE, 24u}});
    m_dirty = true;
}
