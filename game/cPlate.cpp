// Floor plates.
#include "game/cPlate.h"

#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGameRandom.h"

// Sets up a floor tile with a random lift speed and tint, then lets it rise once when it has come
// close enough. Move compares the plate's y with the reveal distance, starts the timer and turns
// the timer's value into a height. The reveal distance doubles as the state: a positive value
// means the plate still waits.
cPlate::cPlate(float revealDistance, const coreVector2& texOffset)
    : m_liftTimer(1.0f, 0.0f, 1u)
    , m_revealDistance(revealDistance)
    , m_plateOffset(texOffset)
{
    // Random values in this order: lift speed, palette entry, brightness.
    m_liftTimer.SetSpeed(0.45f + 0.1f * RandomUnit());
    m_liftTimer.SetTimeChannel(0);

    DefineModel("default_square.md5mesh");
    SetTexture(0u, "background.png");
    SetTexture(1u, "background_norm.png");
    SetProgram("floor_plate_program");
    SetSize(coreVector3(21.84f, 24.0f, 1.0f));
    SetDirection(coreVector3(0.0f, 0.0f, -1.0f));
    SetTexSize(texOffset);

    const int entry = Core::Rand->Raw() % PALETTE_COLORS;
    const coreVector3 color = g_pBackground ? g_pBackground->GetPaletteColor(entry) : coreVector3(1.0f, 1.0f, 1.0f);
    SetColor4(coreVector4(color, (0.9f + 0.1f * RandomUnit()) * 0.83f));
}

void cPlate::Move()
{
    // A plate built with a distance of 0 or less never lifts. With 30, the lift starts in the
    // first frame that finds y at 30 or below, and the -1 set here keeps it from starting again.
    if (m_revealDistance >= GetPosition().y && m_revealDistance > 0.0f)
    {
        m_liftTimer.SetValue(0.0f);
        m_liftTimer.SetCurrentLoop(0u);
        m_liftTimer.SetRunning(true);
        m_revealDistance = -1.0f;
    }
    if (m_liftTimer.IsRunning())
    {
        if (m_liftTimer.Update(0.91f)) SetStatus(1);
        coreVector3 position = GetPosition();
        // The height follows the timer directly: value 0 gives -20, 0.5 gives 35 and 1 gives 90.
        position.z = 110.0f * m_liftTimer.GetValue() - 20.0f;
        SetPosition(position);
    }

    // Adding the floor's current offset each frame keeps the plate's picture in line with the
    // tiles around it while the floor texture scrolls.
    const coreVector2 floorOffset = g_pBackground ? g_pBackground->GetTexOffset() : coreVector2();
    SetTexOffset(floorOffset + m_plateOffset);
    coreObject3D::Move();
}
