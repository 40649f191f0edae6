// A light beam beside the floor, in a palette colour, facing the camera and throbbing faintly.
#pragma once

#include "engine/foundation/coreVector.h"
#include "engine/objects/coreObject3D.h"

class cRay final : public coreObject3D
{
public:
    explicit cRay(const coreVector3& origin);
    ~cRay() override = default;

    cRay(const cRay&) = delete;
    cRay& operator=(const cRay&) = delete;

    void Move() override;

    const coreVector3& GetOrigin() const { return m_origin; }
    float GetBaseAngle() const { return m_baseAngle; }
    float GetPhase() const { return m_phase; }

private:
    coreVector3 m_origin;
    float m_baseAngle;
    float m_phase;
};
