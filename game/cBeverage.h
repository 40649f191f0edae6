// The drinks on the floor: a body with its shadow, an optional straw and glass that follow it,
// the clink of a pickup and the fly-away after it; five kinds.
#pragma once

#include <memory>

#include "engine/audio/coreSound.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreTimer.h"
#include "engine/graphics/coreProgram.h"
#include "engine/objects/coreObject3D.h"

// Types as the game counts them.
constexpr int DRINK_SUNRISE = 1;
constexpr int DRINK_MOJITO = 2;
constexpr int DRINK_BLUE = 3;
constexpr int DRINK_COLA = 4;
constexpr int DRINK_BEAR = 5;
constexpr int DRINK_KINDS = 5;

class cBeverage : public coreObject3D
{
public:
    cBeverage(int points, float heightOffset, float alpha, float volumeFactor, float pitchFactor);
    ~cBeverage() override;

    cBeverage(const cBeverage&) = delete;
    cBeverage& operator=(const cBeverage&) = delete;

    using coreObject3D::Render;
    // The game draws drinks itself.
    void Render() override {}
    void Move() override;
    virtual int GetType() const = 0;
    virtual coreVector3 GetColor() const = 0;

    // Starts the fly-away (1.5 s of plain frame time, then status 1).
    void FlyAway(const coreVector3& spinAxis, const coreVector3& offset);

    int GetPoints() const { return m_points; }
    float GetHeightOffset() const { return m_heightOffset; }
    const coreTimer& GetFlyTimer() const { return m_flyTimer; }
    const coreVector3& GetSpinAxis() const { return m_spinAxis; }
    const coreVector3& GetOffset() const { return m_offset; }
    float GetClinkVolume() const { return m_clinkVolume; }
    float GetClinkPitch() const { return m_clinkPitch; }
    const coreResourcePtr<coreSound>& GetClinkSound() const { return m_clink; }
    const coreResourcePtr<coreProgram>& GetGlassProgram() const { return m_glassProgram; }
    // The instanced forms of the programs of the body and straw, the shadow and the glass part
    // (the glass object's program, or the body drawn as glass), for drawing drinks in batches.
    const coreResourcePtr<coreProgram>& GetInstancedProgram() const { return m_instancedProgram; }
    const coreResourcePtr<coreProgram>& GetInstancedShadowProgram() const { return m_instancedShadowProgram; }
    const coreResourcePtr<coreProgram>& GetInstancedGlassProgram() const { return m_instancedGlassProgram; }
    coreObject3D& GetShadow() { return m_shadow; }
    coreObject3D* GetStraw() const { return m_straw.get(); }
    coreObject3D* GetGlass() const { return m_glass.get(); }

protected:
    // A part that follows the body: its model, texture and program by name.
    static std::unique_ptr<coreObject3D> MakePart(const char* model, const char* texture, const char* program);
    // Model, texture, size, orientation and collision scale of a kind.
    void DefineKind(const char* model, const char* texture, float size, const coreVector3& orientation, float collisionScale);

    coreObject3D m_shadow;
    std::unique_ptr<coreObject3D> m_straw;
    std::unique_ptr<coreObject3D> m_glass;
    coreResourcePtr<coreProgram> m_glassProgram;
    coreResourcePtr<coreProgram> m_instancedProgram;
    coreResourcePtr<coreProgram> m_instancedShadowProgram;
    coreResourcePtr<coreProgram> m_instancedGlassProgram;
    int m_points;
    float m_heightOffset;
    coreTimer m_flyTimer;
    coreVector3 m_spinAxis;
    coreVector3 m_offset;
    coreResourcePtr<coreSound> m_clink;
    float m_clinkVolume;
    float m_clinkPitch;
};

class cSunrise final : public cBeverage
{
public:
    cSunrise();
    int GetType() const override { return DRINK_SUNRISE; }
    coreVector3 GetColor() const override { return coreVector3(1.0f, 0.824f, 0.392f); }
};

class cMojito final : public cBeverage
{
public:
    cMojito();
    int GetType() const override { return DRINK_MOJITO; }
    coreVector3 GetColor() const override { return coreVector3(0.118f, 0.745f, 0.353f); }
};

class cBlue final : public cBeverage
{
public:
    cBlue();
    int GetType() const override { return DRINK_BLUE; }
    coreVector3 GetColor() const override { return coreVector3(0.102f, 0.702f, 1.0f); }
};

class cCoola final : public cBeverage
{
public:
    cCoola();
    int GetType() const override { return DRINK_COLA; }
    coreVector3 GetColor() const override { return coreVector3(0.71f, 0.333f, 1.0f); }
};

// The bear: complete, but the game never places one.
class cTulvar final : public cBeverage
{
public:
    cTulvar();
    int GetType() const override { return DRINK_BEAR; }
    coreVector3 GetColor() const override { return coreVector3(1.0f, 0.275f, 0.275f); }
};
