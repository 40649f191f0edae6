// A frame buffer object for off-screen drawing: up to four colour targets, a depth and a
// stencil target, each a texture or a render buffer, with copies to other frame buffers or the
// window and fallbacks for drivers without blits.
#pragma once

#include <cstdint>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreTexture.h"

// Target kinds, as GL buffer bits; operations other than the attach ones take any combination.
enum coreFrameBufferTarget : std::uint16_t
{
    CORE_FRAMEBUFFER_TARGET_COLOR = 0x4000u,  // GL_COLOR_BUFFER_BIT
    CORE_FRAMEBUFFER_TARGET_DEPTH = 0x0100u,  // GL_DEPTH_BUFFER_BIT
    CORE_FRAMEBUFFER_TARGET_STENCIL = 0x0400u // GL_STENCIL_BUFFER_BIT
};

// The creation type that asks for multisampled render buffers ("Graphics"/"AntiAliasing").
constexpr std::uint8_t CORE_FRAMEBUFFER_TYPE_MULTISAMPLED = 1u;
constexpr int CORE_FRAMEBUFFER_COLORS = 4;

// Main thread only: the current frame buffer and the saved window view are process-wide.
class coreFrameBuffer final
{
public:
    // One attachment: a texture, or a render buffer made at creation; internal format 0 means
    // the target is not defined.
    struct Target
    {
        coreResourcePtr<coreTexture> texture;
        std::uint32_t renderBuffer = 0u;
        std::uint32_t internalFormat = 0u;
        std::uint32_t format = 0u;
        std::uint32_t type = 0u;
    };

    // Copies field of view and clip distances from the graphics interface.
    coreFrameBuffer();
    ~coreFrameBuffer();

    coreFrameBuffer(const coreFrameBuffer&) = delete;
    coreFrameBuffer& operator=(const coreFrameBuffer&) = delete;

    // Colour (with index 0 to 3), else depth, else stencil; none for an empty mask or a colour
    // index beyond 3. The returned record belongs to the frame buffer.
    Target* AttachTargetBuffer(std::uint16_t target, std::uint8_t colorIndex, std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type);
    // A texture others can draw with, under the given resource name or private without one;
    // a depth or stencil target stays a render buffer where the driver cannot sample it.
    Target* AttachTargetTexture(std::uint16_t target, std::uint8_t colorIndex, std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type, const char* name);
    // A render buffer where blits exist, otherwise a private texture the fallbacks can copy.
    Target* AttachTargetDefault(std::uint16_t target, std::uint8_t colorIndex, std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type);
    void DetachTargets();

    // Deletes first when created. A failed creation warns and leaves the object uncreated.
    void Create(const coreVector2& resolution, std::uint8_t type);
    // The GL objects go, the target definitions stay for the next Create.
    void Delete();

    // Drawing and the graphics view go to this frame buffer; the window's view is kept until
    // drawing returns to the window.
    void StartDraw();
    static void EndDraw();

    void Clear(std::uint16_t targets);
    void Invalidate(std::uint16_t targets);
    // Copies to the destination, or to the window for none: the whole resolution, or a rectangle.
    void Blit(std::uint16_t targets, coreFrameBuffer* destination);
    void Blit(std::uint16_t targets, coreFrameBuffer* destination, std::uint32_t sourceX, std::uint32_t sourceY, std::uint32_t destinationX, std::uint32_t destinationY, std::uint32_t width,
              std::uint32_t height);

    // The attachments Invalidate discards for the targets (colour 0, depth, stencil, in this
    // order); returns their number.
    static std::uint32_t InvalidationList(std::uint16_t targets, std::uint32_t (&list)[3]);

    std::uint32_t GetFrameBuffer() const { return m_frameBuffer; }
    const coreVector2& GetResolution() const { return m_resolution; }
    const coreResourcePtr<coreTexture>& GetColorTarget(std::uint8_t index) const { return m_colorTargets[index < CORE_FRAMEBUFFER_COLORS ? index : 0u].texture; }
    const coreResourcePtr<coreTexture>& GetDepthTarget() const { return m_depthTarget.texture; }
    const coreResourcePtr<coreTexture>& GetStencilTarget() const { return m_stencilTarget.texture; }
    // The record of a target as the attach operations select it; none for an empty mask.
    const Target* GetTarget(std::uint16_t target, std::uint8_t colorIndex) const;
    // None while drawing goes to the window.
    static coreFrameBuffer* GetCurrent() { return s_current; }

private:
    Target* SelectTarget(std::uint16_t target, std::uint8_t colorIndex);
    // The frame buffer drawing goes to again after a temporary bind.
    static std::uint32_t CurrentName();
    void BlitWithoutBlits(std::uint16_t targets, coreFrameBuffer* destination, std::uint32_t sourceX, std::uint32_t sourceY, std::uint32_t destinationX, std::uint32_t destinationY,
                          std::uint32_t width, std::uint32_t height);

    std::uint32_t m_frameBuffer;
    Target m_colorTargets[CORE_FRAMEBUFFER_COLORS];
    Target m_depthTarget;
    Target m_stencilTarget;
    coreVector2 m_resolution;
    float m_fieldOfView;
    float m_nearClip;
    float m_farClip;

    static coreFrameBuffer* s_current;
    // The window's view while a frame buffer is drawn into; width 0 when nothing is saved.
    static coreVector2 s_savedResolution;
    static float s_savedFieldOfView;
    static float s_savedNearClip;
    static float s_savedFarClip;
};
