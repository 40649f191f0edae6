// The graphics interface: GL contexts, camera, view, lights, uniform-buffer rings and the end
// of every frame.
#pragma once

#include <cstdint>

#include "engine/foundation/coreMatrix.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreDataBuffer.h"

using SDL_GLContext = void*;

constexpr int CORE_GRAPHICS_LIGHTS = 4;
constexpr int CORE_GRAPHICS_RING = 12;   // uniform buffers per block, reused 12 sends later
constexpr std::uint32_t CORE_GRAPHICS_TRANSFORM_SIZE = 272u;
constexpr std::uint32_t CORE_GRAPHICS_AMBIENT_SIZE = 192u;
// Frames per second of idle frames (menu pages) on llvmpipe.
constexpr int CORE_GRAPHICS_SOFTWARE_IDLE_RATE = 24;

struct coreLight final
{
    coreVector4 position = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);
    coreVector4 direction = coreVector4(0.0f, 0.0f, -1.0f, 1.0f);
    coreVector4 value = coreVector4(1.0f, 1.0f, 1.0f, 1.0f);
};
static_assert(sizeof(coreLight) == 48u, "one light of the ambient block");

class CoreGraphics final
{
public:
    // Fatal when the render context cannot be created.
    CoreGraphics();
    ~CoreGraphics();

    CoreGraphics(const CoreGraphics&) = delete;
    CoreGraphics& operator=(const CoreGraphics&) = delete;

    // Each setter stores only what changed and marks the block to send only then.
    void SetCamera(const coreVector3& position, const coreVector3& direction, const coreVector3& orientation);
    // A resolution component of 0 takes the window's width or height.
    void SetView(coreVector2 resolution, float fieldOfView, float nearClip, float farClip);
    // An index of 4 or more changes nothing (with a warning).
    void SetLight(std::uint8_t index, const coreVector4& position, const coreVector4& direction, const coreVector4& value);

    // Write a pending block into the next ring slot; called before a program is enabled.
    void SendTransformation();
    void SendAmbient();

    // Reads the frame back and hands the PNG writing to the resource thread's task list.
    void Screenshot(const char* path) const;
    // End of the frame: screenshot key, unbinding, swap, depth clear.
    void UpdateScreen();

    SDL_GLContext GetRenderContext() const { return m_renderContext; }
    // None when no second context could be made; loading then runs on the main thread.
    SDL_GLContext GetResourceContext() const { return m_resourceContext; }
    const coreVector3& GetCamPosition() const { return m_camPosition; }
    const coreVector3& GetCamDirection() const { return m_camDirection; }
    const coreVector3& GetCamOrientation() const { return m_camOrientation; }
    const coreMatrix4& GetCamera() const { return m_camera; }
    const coreMatrix4& GetPerspective() const { return m_perspective; }
    const coreMatrix4& GetOrtho() const { return m_ortho; }
    const coreVector4& GetResolution() const { return m_resolution; }
    float GetFOV() const { return m_fieldOfView; }
    float GetNearClip() const { return m_nearClip; }
    float GetFarClip() const { return m_farClip; }
    // Light 0 for an index of 4 or more.
    const coreLight& GetLight(std::uint8_t index) const { return m_lights[index < CORE_GRAPHICS_LIGHTS ? index : 0]; }
    float GetVersionGL() const { return m_versionGL; }
    float GetVersionGLSL() const { return m_versionGLSL; }
    // The highest anisotropy textures may ask for: the driver's maximum, but 1 on llvmpipe,
    // whose anisotropic sampler can take seconds for one frame. Settable for tests.
    float GetMaxAnisotropy() const { return m_maxAnisotropy; }
    void SetMaxAnisotropy(float maximum) { m_maxAnisotropy = maximum; }
    // The minifying filter of mipmapped textures: trilinear, but one level (GL_LINEAR_MIPMAP_NEAREST)
    // on llvmpipe, where every second level read costs a share of the frame. Settable for tests.
    unsigned int GetMipmapFilter() const { return m_mipmapFilter; }
    void SetMipmapFilter(unsigned int filter) { m_mipmapFilter = filter; }
    // True when the uniform-buffer rings exist (uniform buffers usable on the main thread).
    bool HasUniformBuffers() const { return m_transformRing[0].IsValid(); }
    std::uint32_t GetTransformSlot() const { return m_transformSlot; }
    std::uint32_t GetAmbientSlot() const { return m_ambientSlot; }

private:
    SDL_GLContext m_renderContext;
    SDL_GLContext m_resourceContext;

    float m_fieldOfView;
    float m_nearClip;
    float m_farClip;

    coreVector3 m_camPosition;
    coreVector3 m_camDirection;
    coreVector3 m_camOrientation;
    coreMatrix4 m_camera;
    coreMatrix4 m_perspective;
    coreMatrix4 m_ortho;
    coreVector4 m_resolution;
    coreLight m_lights[CORE_GRAPHICS_LIGHTS];

    coreDataBuffer m_transformRing[CORE_GRAPHICS_RING];
    std::uint32_t m_transformSlot;
    coreDataBuffer m_ambientRing[CORE_GRAPHICS_RING];
    std::uint32_t m_ambientSlot;
    std::uint8_t m_pending;   // bit 2: transformation block, bit 4: ambient block

    float m_versionGL;
    float m_versionGLSL;
    float m_maxAnisotropy;
    unsigned int m_mipmapFilter;   // a GLenum
};
