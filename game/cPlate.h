// A floor plate over a hole: looks like a tile and lifts off when the rock comes near.
#pragma once

#include "engine/foundation/coreTimer.h"
#include "engine/foundation/coreVector.h"
#include "engine/objects/coreObject3D.h"

class cPlate final : public coreObject3D
{
public:
    // The plate lifts once its y is at or below the reveal distance; the texture offset is the
    // tile's place in the floor texture.
    cPlate(float revealDistance, const coreVector2& texOffset);
    ~cPlate() override = default;

    cPlate(const cPlate&) = delete;
    cPlate& operator=(const cPlate&) = delete;

    void Move() override;

    const coreTimer& GetLiftTimer() const { return m_liftTimer; }
    float GetRevealDistance() const { return m_revealDistance; }
    const coreVector2& GetPlateOffset() const { return m_plateOffset; }

private:
    coreTimer m_liftTimer;
    float m_revealDistance;   // -1 once the lift started
    coreVector2 m_plateOffset;
};
