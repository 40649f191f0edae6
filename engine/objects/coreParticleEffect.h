// A particle emitter's handle on a particle system: the time channel of its particles, the 3D
// object they may follow, and the effect new particles carry.
#pragma once

#include <cstdint>

class coreObject3D;
class coreParticleSystem;

// Main thread only. Every effect is known process-wide, so that neither a destroyed effect nor
// a destroyed origin or system leaves a particle or an effect pointing at it.
class coreParticleEffect final
{
public:
    // A new effect is free: its particles carry the system's default effect.
    explicit coreParticleEffect(coreParticleSystem* system);
    // Unbinds the particles that carry this effect, in every system: they keep their world
    // positions and live on freely.
    ~coreParticleEffect();

    coreParticleEffect(const coreParticleEffect&) = delete;
    coreParticleEffect& operator=(const coreParticleEffect&) = delete;

    // A free effect takes the new system's default effect as its target; a bound effect stays
    // bound and, with unbind, first unbinds its particles in the old system.
    void ChangeSystem(coreParticleSystem* system, bool unbind);
    // Bound: new particles carry this effect and follow the origin; free: they carry the
    // system's default effect and are created at world positions.
    void SetBound(bool bound);

    // Called by a dying 3D object: every effect that follows it unbinds its particles and
    // loses its origin.
    static void ReleaseOrigin(const coreObject3D* origin);

    // The emitter's own counter (rate x time, a particle per whole unit); the system never reads it.
    float GetCounter() const { return m_counter; }
    void SetCounter(float counter) { m_counter = counter; }
    // -1 is the plain frame time, 0 to 3 a time channel of the system interface.
    int GetTimeChannel() const { return m_timeChannel; }
    void SetTimeChannel(int channel) { m_timeChannel = channel; }
    coreObject3D* GetOrigin() const { return m_origin; }
    void SetOrigin(coreObject3D* origin) { m_origin = origin; }
    // None once the system has been destroyed.
    coreParticleSystem* GetSystem() const { return m_system; }
    // What CreateParticle is given; none when free and the system is gone.
    coreParticleEffect* GetTarget() const { return m_target; }
    bool IsBound() const { return m_target == this; }

private:
    // The system's destructor detaches the effects of that system and those whose target is
    // its default effect.
    static void ForgetSystem(const coreParticleSystem* system, const coreParticleEffect* defaultEffect);

    float m_counter;
    int m_timeChannel;
    coreObject3D* m_origin;
    coreParticleSystem* m_system;
    coreParticleEffect* m_target;

    friend class coreParticleSystem;
};
