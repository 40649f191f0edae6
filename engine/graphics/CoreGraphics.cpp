// The graphics interface's camera, view and lights.
#include "engine/graphics/CoreGraphics.h"

#include <numbers>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"

CoreGraphics::CoreGraphics()
: m_fieldOfView(0.0f)
, m_nearClip(0.0f)
, m_farClip(0.0f)
{
    Core::Log->Header("Graphics Interface");

    SetCamera(coreVector3(0.0f, 0.0f, 0.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));
    SetView(coreVector2(0.0f, 0.0f), std::numbers::pi_v<float> * 0.25f, 0.1f, 1000.0f);
    for (std::uint8_t i = 0u; i < CORE_GRAPHICS_LIGHTS; ++i) SetLight(i, coreVector4(0.0f, 0.0f, 0.0f, 0.0f), coreVector4(0.0f, 0.0f, -1.0f, 1.0f), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
}

CoreGraphics::~CoreGraphics()
{
    Core::Log->Info("Graphics Interface shut down");
}

void CoreGraphics::SetCamera(const coreVector3& position, const coreVector3& direction, const coreVector3& orientation)
{
    m_camPosition = position;
    m_camDirection = direction;
    m_camOrientation = orientation;
}

void CoreGraphics::SetView(coreVector2 resolution, float fieldOfView, float nearClip, float farClip)
{
    if (resolution.x == 0.0f) resolution.x = Core::System->GetResolution().x;
    if (resolution.y == 0.0f) resolution.y = Core::System->GetResolution().y;

    m_resolution = coreVector4(resolution.x, resolution.y, 1.0f / resolution.x, 1.0f / resolution.y);
    m_fieldOfView = fieldOfView;
    m_nearClip = nearClip;
    m_farClip = farClip;
}

void CoreGraphics::SetLight(std::uint8_t index, const coreVector4& position, const coreVector4& direction, const coreVector4& value)
{
    m_lights[index].position = position;
    m_lights[index].direction = direction;
    m_lights[index].value = value;
}

void CoreGraphics::UpdateScreen()
{
}
