// The graphics interface. For now it keeps the camera, the view and the four lights without a
// GL context of its own; the render and resource contexts come with the GL layer.
#pragma once

#include <cstdint>

#include "engine/foundation/coreVector.h"

using SDL_GLContext = void*;

constexpr int CORE_GRAPHICS_LIGHTS = 4;

struct coreLight final
{
    coreVector4 position = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);
    coreVector4 direction = coreVector4(0.0f, 0.0f, -1.0f, 1.0f);
    coreVector4 value = coreVector4(1.0f, 1.0f, 1.0f, 1.0f);
};

class CoreGraphics final
{
public:
    CoreGraphics();
    ~CoreGraphics();

    CoreGraphics(const CoreGraphics&) = delete;
    CoreGraphics& operator=(const CoreGraphics&) = delete;

    void SetCamera(const coreVector3& position, const coreVector3& direction, const coreVector3& orientation);
    // A resolution component of 0 takes the window's width or height.
    void SetView(coreVector2 resolution, float fieldOfView, float nearClip, float farClip);
    void SetLight(std::uint8_t index, const coreVector4& position, const coreVector4& direction, const coreVector4& value);
    // End of the frame.
    void UpdateScreen();

    SDL_GLContext GetRenderContext() const { return nullptr; }
    // None: load passes and attached tasks run on the main thread.
    SDL_GLContext GetResourceContext() const { return nullptr; }
    const coreVector3& GetCamPosition() const { return m_camPosition; }
    const coreVector3& GetCamDirection() const { return m_camDirection; }
    const coreVector3& GetCamOrientation() const { return m_camOrientation; }
    const coreVector4& GetResolution() const { return m_resolution; }
    float GetFOV() const { return m_fieldOfView; }
    float GetNearClip() const { return m_nearClip; }
    float GetFarClip() const { return m_farClip; }
    const coreLight& GetLight(std::uint8_t index) const { return m_lights[index]; }

private:
    coreVector3 m_camPosition;
    coreVector3 m_camDirection;
    coreVector3 m_camOrientation;
    coreVector4 m_resolution;
    float m_fieldOfView;
    float m_nearClip;
    float m_farClip;
    coreLight m_lights[CORE_GRAPHICS_LIGHTS];
};
