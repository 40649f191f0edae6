// A fixed pool of particles drawn as unit quads with one program and up to five textures, in
// one instanced draw call per frame where the context allows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreTexture.h"
#include "engine/objects/coreInstanceRing.h"
#include "engine/objects/coreParticleEffect.h"

// One particle: its state, the change of that state per second of particle time, its life and
// the effect it belongs to. CreateParticle resets only life and effect, so an emitter sets
// every state, change and speed field it needs.
struct coreParticle final
{
    struct State
    {
        coreVector3 position = coreVector3(0.0f, 0.0f, 0.0f); // relative to the effect's origin while bound
        float scale = 0.0f;
        float angle = 0.0f;
        coreVector4 color = coreVector4(1.0f, 1.0f, 1.0f, 1.0f);
    };

    State state;
    State change;
    float value = 0.0f; // remaining life: 1 when created, alive while above 0
    float speed = 1.0f; // factor on the particle time
    coreParticleEffect* effect = nullptr;

    bool IsAlive() const { return value > 0.0f; }
};

// Per-particle record of the instance buffers.
struct coreParticleInstance final
{
    coreVector3 position; // world position
    coreVector3 data;     // scale, angle, life
    std::uint8_t color[4];
};
static_assert(sizeof(coreParticleInstance) == 28u, "instance record: 3 floats, 3 floats, 4 bytes");

// Main thread only.
class coreParticleSystem final : public coreResourceRelation
{
public:
    explicit coreParticleSystem(std::uint32_t count);
    ~coreParticleSystem() override;

    // Slots filled by resource name, like those of coreObject.
    void SetTexture(std::uint8_t unit, const char* name);
    void SetProgram(const char* name);
    void ReleaseResources();

    // The next dead record after the one handed out last, alive with life 1 and the given
    // effect (none means the default effect). When every record is alive, the one handed out
    // last is taken over for the effect: it keeps its place and life. None without records.
    coreParticle* CreateParticle(coreParticleEffect* effect);

    // Advances every alive particle by its effect's time channel x its speed; the dead leave.
    void Move();
    void Render();

    // The particles of the effect get the origin's position added and the default effect.
    void Unbind(const coreParticleEffect* effect);
    void UnbindAll();
    // The particles of the effect die at once.
    void Clear(const coreParticleEffect* effect);
    void ClearAll();

    void Reset(bool init) override;

    // Unbind in every particle system there is.
    static void UnbindEverywhere(const coreParticleEffect* effect);

    coreParticleEffect* GetDefaultEffect() { return &m_defaultEffect; }
    std::uint32_t GetCount() const { return m_count; }
    std::uint32_t GetCurrent() const { return m_current; }
    coreParticle* GetParticle(std::uint32_t index) const { return index < m_count ? &m_particles[index] : nullptr; }
    // The alive particles in order of creation.
    const std::vector<coreParticle*>& GetActive() const { return m_active; }
    const coreInstanceRing& GetInstances() const { return m_instances; }
    const coreResourcePtr<coreProgram>& GetProgram() const { return m_program; }

private:
    // Removes the record from the active list when it is listed.
    void Unlist(coreParticle* particle);
    coreVector3 WorldPosition(const coreParticle& particle) const;

    std::unique_ptr<coreParticle[]> m_particles;
    std::unique_ptr<bool[]> m_listed; // per record: in the active list
    std::uint32_t m_count;
    std::uint32_t m_current;
    coreResourcePtr<coreTexture> m_textures[CORE_TEXTURE_UNITS];
    coreResourcePtr<coreProgram> m_program;
    std::vector<coreParticle*> m_active;
    coreParticleEffect m_defaultEffect;
    coreInstanceRing m_instances;
    bool m_dirty; // the instance data must be written before the next draw
};
