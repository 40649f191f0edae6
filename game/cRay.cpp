// Light rays.
#include "game/cRay.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/Core.h"
#include "engine/graphics/CoreGraphics.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGameRandom.h"

// Places a beam at its origin, gives it a random tint and a fixed random tilt, and lets Move
// derive its pose anew each frame. Move sets x and z from the stored origin, so they cannot drift,
// while y is only read and must be changed from outside. That y decides both the fade and the end
// of the ray.
cRay::cRay(const coreVector3& origin)
    : m_origin(origin)
{
    SetPosition(origin);
    DefineModel("ray.md5mesh");
    SetProgram("ray_program");
    SetSize(coreVector3(7.5f, 7.5f, 120.0f));
    const coreVector3 outwards = coreVector3(origin.x, 0.0f, origin.z).Normalized();
    SetDirection(outwards);
    m_baseAngle = std::atan2(outwards.x, outwards.z);

    // Random values in this order: phase, palette entry.
    m_phase = 2.0f * 3.14159265f * RandomUnit();
    const int entry = Core::Rand->Raw() % PALETTE_COLORS;
    SetColor4(coreVector4(g_pBackground ? g_pBackground->GetPaletteColor(entry) : coreVector3(1.0f, 1.0f, 1.0f), 0.4f));
}

void cRay::Move()
{
    // The phase stays as drawn in the constructor, so each ray keeps one tilt of at most 0.2
    // radians.
    const float theta = m_baseAngle + 0.2f * std::sin(m_phase);
    // The negated sine and cosine point back from the origin towards the middle. With no tilt, an
    // origin at x = 60 and z = 0 gives (-1, 0, 0), and the ray's x becomes 30.
    const coreVector3 direction(-std::sin(theta), 0.0f, -std::cos(theta));
    SetDirection(direction);

    coreVector3 position = GetPosition();
    position.x = m_origin.x + 30.0f * direction.x;
    position.z = m_origin.z + 30.0f * direction.z;
    SetPosition(position);
    if (position.y <= -52.0f) SetStatus(1);

    SetOrientation((position - Core::Graphics->GetCamPosition()).Normalized());

    const float pulse = g_pBackground ? g_pBackground->GetBeatPulse() : 1.0f;
    // The fade is complete at y = -45 and gone from y = 5 upwards. The beat adds a fifth of its
    // swing: a pulse of 1.5 brightens the ray by 10 percent.
    SetAlpha(std::min(1.0f, (position.y + 45.0f) * 0.02f) * ((pulse - 1.0f) * 0.2f + 1.0f) * 0.4f);
    coreObject3D::Move();
}
