// 2D objects: placement in units of the shorter window side, the screen matrix, drawing and
// the focus test.
//
// The screen matrix maps a unit-quad vertex (u, v, 1) as a row vector to pixels from the
// window centre; Render multiplies the orthographic matrix's 2D part onto it, so the shader
// gets clip coordinates from one 3x3 product.
#include "engine/objects/coreObject2D.h"

#include <cmath>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreModel.h"
#include "engine/objects/coreObjectManager.h"

namespace
{
// Marks the transformation for the next Move when the value changes.
void Store(coreVector2& field, const coreVector2& value, std::uint8_t& update)
{
    if (field == value) return;
    field = value;
    update |= CORE_OBJECT_UPDATE_TRANSFORM;
}
}

coreObject2D::coreObject2D()
    : m_direction(0.0f, 1.0f)
    , m_focused(false)
    , m_focusScale(1.0f)
{
}

void coreObject2D::SetPosition(const coreVector2& position)
{
    Store(m_position, position, m_update);
}

void coreObject2D::SetSize(const coreVector2& size)
{
    Store(m_size, size, m_update);
}

void coreObject2D::SetDirection(const coreVector2& direction)
{
    Store(m_direction, direction, m_update);
}

void coreObject2D::SetCenter(const coreVector2& center)
{
    Store(m_center, center, m_update);
}

void coreObject2D::SetAlignment(const coreVector2& alignment)
{
    Store(m_alignment, alignment, m_update);
}

void coreObject2D::FitToScreen()
{
    const coreVector2& resolution = Core::System->GetResolution();
    m_position = coreVector2(0.0f, 0.0f);
    m_direction = coreVector2(0.0f, 1.0f);
    m_center = coreVector2(0.0f, 0.0f);
    m_alignment = coreVector2(0.0f, 0.0f);
    m_size = resolution / resolution.Min();
    m_update = CORE_OBJECT_UPDATE_ALL;
}

void coreObject2D::Move()
{
    if (!(m_enable & CORE_OBJECT_ENABLE_MOVE) || !(m_update & CORE_OBJECT_UPDATE_TRANSFORM)) return;

    const coreVector2& d = m_direction;
    m_rotation = {{{d.y, d.x, 0.0f}, {-d.x, d.y, 0.0f}, {0.0f, 0.0f, 1.0f}}};

    const coreVector2& resolution = Core::System->GetResolution();
    const float shorter = resolution.Min();
    const float sx = m_size.x * shorter;
    const float sy = m_size.y * shorter;
    const float tx = m_center.x * resolution.x + (m_position.x + 0.5f * m_size.x * m_alignment.x) * shorter;
    const float ty = m_center.y * resolution.y + (m_position.y + 0.5f * m_size.y * m_alignment.y) * shorter;
    m_screenMatrix = {{{sx * d.y, sx * d.x, 0.0f}, {-sy * d.x, sy * d.y, 0.0f}, {tx, ty, 1.0f}}};

    m_update = 0u;
}

void coreObject2D::Render(const coreResourcePtr<coreProgram>& program)
{
    if (!(m_enable & CORE_OBJECT_ENABLE_RENDER) || !program.IsUsable()) return;
    coreModel* quad = coreObjectManager::GetQuadModel();
    if (!quad || !program->Enable()) return;

    // Rows and columns 0, 1 and 3 of the orthographic matrix: its 2D part.
    const coreMatrix4& ortho = Core::Graphics->GetOrtho();
    const coreMatrix3 view = {{{ortho.m[0][0], ortho.m[0][1], ortho.m[0][3]}, {ortho.m[1][0], ortho.m[1][1], ortho.m[1][3]}, {ortho.m[3][0], ortho.m[3][1], ortho.m[3][3]}}};

    program->SendUniform("u_m3ScreenView", m_screenMatrix * view, false);
    program->SendUniform("u_v4Color", m_color);
    program->SendUniform("u_v4TexParam", GetTexParam());
    EnableTextures();

    coreModel::Enable(quad);
    quad->DrawArrays();
}

void coreObject2D::CheckFocus()
{
    const coreVector2& resolution = Core::System->GetResolution();
    const coreVector2& mouse = Core::Input->GetMousePosition();
    const float mx = mouse.x * resolution.x - m_screenMatrix.m[2][0];
    const float my = mouse.y * resolution.y - m_screenMatrix.m[2][1];

    m_focused = std::fabs(mx) < 0.5f * std::fabs(m_screenMatrix.m[0][0]) * m_focusScale && std::fabs(my) < 0.5f * std::fabs(m_screenMatrix.m[1][1]) * m_focusScale;
}

bool coreObject2D::IsClicked(std::uint8_t button, coreInputFlag kind) const
{
    return m_focused && Core::Input->GetMouseButton(button, kind);
}
