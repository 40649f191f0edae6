// The graphics interface: contexts, camera, view, lights, uniform-buffer rings and the frame end.
//
// Camera, view and lights reach the shaders through two uniform blocks. Each block is written
// into the next of 12 persistently mapped, fenced buffers, so rewriting it every frame never
// waits for a buffer the GPU still reads. Without uniform buffers every program sends the
// values as plain uniforms when it is enabled.
#include "engine/graphics/CoreGraphics.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreModel.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreTexture.h"

namespace
{
constexpr std::uint8_t PENDING_TRANSFORM = 0x02u;
constexpr std::uint8_t PENDING_AMBIENT = 0x04u;

const char* Text(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Writes one block into the next ring slot and binds it to its binding point.
void SendBlock(coreDataBuffer* ring, std::uint32_t& slot, GLuint binding, const void* data, std::uint32_t size)
{
    slot = (slot + 1u) % CORE_GRAPHICS_RING;
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, ring[slot].GetBuffer());

    void* target = ring[slot].Map(0u, size, GL_MAP_UNSYNCHRONIZED_BIT);
    if (target) std::memcpy(target, data, size);
    ring[slot].Unmap(target);
}

// The screenshot task: flips the rows, wraps them as a surface and writes the PNG.
// Runs on the resource thread, or at the end of the main thread's frame without one.
int WriteScreenshot(const std::shared_ptr<std::uint8_t[]>& pixels, int width, int height, const std::string& path)
{
    const std::size_t row = static_cast<std::size_t>(width) * 3u;
    auto flipped = std::make_unique<std::uint8_t[]>(row * static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i) std::memcpy(flipped.get() + row * static_cast<std::size_t>(i), pixels.get() + row * static_cast<std::size_t>(height - 1 - i), row);

    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(flipped.get(), width, height, 24, static_cast<int>(row), 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u);
    if (!surface) return 0;

    const char* file = coreUtility::TextEqual(coreUtility::FileExtension(path.c_str()), "png") ? coreUtility::Print("%s", path.c_str()) : coreUtility::Print("%s.png", path.c_str());
    coreUtility::MakeFolder(file);
    IMG_SavePNG(surface, file);
    SDL_FreeSurface(surface);
    return 0;
}
}

CoreGraphics::CoreGraphics()
: m_renderContext(nullptr)
, m_resourceContext(nullptr)
, m_fieldOfView(0.0f)
, m_nearClip(0.0f)
, m_farClip(0.0f)
, m_transformSlot(0u)
, m_ambientSlot(0u)
, m_pending(0u)
, m_versionGL(0.0f)
, m_versionGLSL(0.0f)
, m_maxAnisotropy(1.0f)
, m_mipmapFilter(GL_LINEAR_MIPMAP_LINEAR)
{
    for (coreLight& light : m_lights) light.direction = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);

    Core::Log->Header("Graphics Interface");

    m_renderContext = SDL_GL_CreateContext(Core::System->GetWindow());
    if (!m_renderContext) Core::Log->Error("Render context could not be created (SDL: %s)", SDL_GetError());
    Core::Log->Info("Render context created");

    InitOpenGL();
    Core::Log->DebugOpenGL();

    m_versionGL = coreUtility::ParseVersion(Text(GL_VERSION));
    m_versionGLSL = coreUtility::ParseVersion(Text(GL_SHADING_LANGUAGE_VERSION));

    Core::Log->ListStart(CORE_LOG_INFO, "Video Card Information");
    Core::Log->ListAdd("<b>Vendor:</b> %s", Text(GL_VENDOR));
    Core::Log->ListAdd("<b>Renderer:</b> %s", Text(GL_RENDERER));
    Core::Log->ListAdd("<b>OpenGL Version:</b> %s", Text(GL_VERSION));
    Core::Log->ListAdd("<b>Shader Version:</b> %s", Text(GL_SHADING_LANGUAGE_VERSION));
    // The extension text is far longer than one formatted line may be, so it goes out whole.
    if (Core::Log->IsListOpen()) Core::Log->Write((std::string("<li>") + Text(GL_EXTENSIONS) + "</li>").c_str(), false);
    Core::Log->ListEnd();

    // With anisotropic filtering, llvmpipe spent from a third of a second to minutes on single
    // frames in which a drink's outline was sampled; frames of a quarter second or more are
    // skipped, so nothing moved and the game stood still for good. Trilinear filtering reads
    // two mipmap levels for every sample: on llvmpipe one level took a fifth off the title
    // page's frame (the floor samples two textures in every pixel), and the step between
    // levels hardly shows on the far floor. An idle frame there costs as much processor time as
    // one in play (about 30 ms over all threads at 1024x768), so a menu page at the display's
    // rate kept almost two cores busy; at the idle rate the floor behind it only scrolls in
    // coarser steps. At 30 Hz the title page still took a little more than one core at the
    // highest quality on four cores, at 24 Hz about four fifths. Every other renderer keeps the
    // configured quality and rate.
    if (GLEW_EXT_texture_filter_anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_maxAnisotropy);
    m_maxAnisotropy = std::max(m_maxAnisotropy, 1.0f);
    if (std::strstr(Text(GL_RENDERER), "llvmpipe"))
    {
        m_maxAnisotropy = 1.0f;
        m_mipmapFilter = GL_LINEAR_MIPMAP_NEAREST;
        Core::System->SetIdleFrameRate(CORE_GRAPHICS_SOFTWARE_IDLE_RATE);
        Core::Log->Info("Software renderer: %sanisotropic and trilinear texture filtering left off, idle frames held at %d Hz",
                        Core::System->IsMultisamplingLeftOff() ? "multisampling, " : "", CORE_GRAPHICS_SOFTWARE_IDLE_RATE);
    }

    if (!SDL_GL_SetSwapInterval(-1)) Core::Log->Info("Vertical synchronization enabled (extended)");
    else if (!SDL_GL_SetSwapInterval(1)) Core::Log->Info("Vertical synchronization enabled (normal)");
    else Core::Log->Warning("Vertical synchronization not directly supported (SDL: %s)", SDL_GetError());

    glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_MULTISAMPLE);
    glDisable(GL_DITHER);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    if (GLEW_ARB_uniform_buffer_object)
    {
        for (coreDataBuffer& buffer : m_transformRing) buffer.Create(GL_UNIFORM_BUFFER, CORE_GRAPHICS_TRANSFORM_SIZE, nullptr, CORE_BUFFER_PERSISTENT | CORE_BUFFER_FENCED);
        for (coreDataBuffer& buffer : m_ambientRing) buffer.Create(GL_UNIFORM_BUFFER, CORE_GRAPHICS_AMBIENT_SIZE, nullptr, CORE_BUFFER_PERSISTENT | CORE_BUFFER_FENCED);
    }

    SetCamera(coreVector3(0.0f, 0.0f, 0.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));
    SetView(coreVector2(0.0f, 0.0f), std::numbers::pi_v<float> * 0.25f, 0.1f, 1000.0f);
    for (std::uint8_t i = 0u; i < CORE_GRAPHICS_LIGHTS; ++i) SetLight(i, coreVector4(0.0f, 0.0f, 0.0f, 0.0f), coreVector4(0.0f, 0.0f, -1.0f, 1.0f), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(Core::System->GetWindow());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (Core::Config->GetBool("Graphics", "ResourceContext", !CORE_BUILD_OPTION(_CORE_ANDROID_)))
    {
        m_resourceContext = SDL_GL_CreateContext(Core::System->GetWindow());
        if (m_resourceContext) Core::Log->Info("Resource context created");
        else Core::Log->Warning("Resource context could not be created (SDL: %s)", SDL_GetError());
        SDL_GL_MakeCurrent(Core::System->GetWindow(), m_renderContext);
    }
}

CoreGraphics::~CoreGraphics()
{
    for (coreDataBuffer& buffer : m_transformRing) buffer.Delete();
    for (coreDataBuffer& buffer : m_ambientRing) buffer.Delete();

    SDL_GL_MakeCurrent(Core::System->GetWindow(), nullptr);
    if (m_resourceContext) SDL_GL_DeleteContext(m_resourceContext);
    SDL_GL_DeleteContext(m_renderContext);

    Core::Log->Info("Graphics Interface shut down");
}

void CoreGraphics::SetCamera(const coreVector3& position, const coreVector3& direction, const coreVector3& orientation)
{
    const bool changed = std::memcmp(&m_camPosition, &position, sizeof(coreVector3)) || std::memcmp(&m_camDirection, &direction, sizeof(coreVector3)) ||
                         std::memcmp(&m_camOrientation, &orientation, sizeof(coreVector3));
    if (!changed) return;

    m_camPosition = position;
    m_camDirection = direction;
    m_camOrientation = orientation;
    m_camera = coreMatrix4::Camera(m_camPosition, m_camDirection, m_camOrientation);
    m_pending |= PENDING_TRANSFORM;
}

void CoreGraphics::SetView(coreVector2 resolution, float fieldOfView, float nearClip, float farClip)
{
    if (resolution.x == 0.0f) resolution.x = Core::System->GetResolution().x;
    if (resolution.y == 0.0f) resolution.y = Core::System->GetResolution().y;

    const bool resolutionChanged = std::memcmp(&m_resolution, &resolution, sizeof(coreVector2)) != 0;
    // Compared as floats, so a NaN always counts as a change.
    const bool changed = resolutionChanged || !(m_fieldOfView == fieldOfView) || !(m_nearClip == nearClip) || !(m_farClip == farClip);
    if (!changed) return;

    if (resolutionChanged)
    {
        m_resolution = coreVector4(resolution.x, resolution.y, 1.0f / resolution.x, 1.0f / resolution.y);
        glViewport(0, 0, static_cast<GLsizei>(resolution.x), static_cast<GLsizei>(resolution.y));
    }
    m_fieldOfView = fieldOfView;
    m_nearClip = nearClip;
    m_farClip = farClip;

    m_perspective = coreMatrix4::Perspective(resolution, m_fieldOfView, m_nearClip, m_farClip);
    m_ortho = coreMatrix4::Ortho(resolution);
    m_pending |= PENDING_TRANSFORM;
}

void CoreGraphics::SetLight(std::uint8_t index, const coreVector4& position, const coreVector4& direction, const coreVector4& value)
{
    // Behind the four lights lies the uniform-buffer ring.
    if (index >= CORE_GRAPHICS_LIGHTS)
    {
        Core::Log->Warning("Light (%u) does not exist, there are %d", static_cast<unsigned>(index), CORE_GRAPHICS_LIGHTS);
        return;
    }
    coreLight& light = m_lights[index];
    const bool changed = std::memcmp(&light.position, &position, sizeof(coreVector4)) || std::memcmp(&light.direction, &direction, sizeof(coreVector4)) ||
                         std::memcmp(&light.value, &value, sizeof(coreVector4));
    if (!changed) return;

    light.position = position;
    light.direction = direction;
    light.value = value;
    m_pending |= PENDING_AMBIENT;
}

void CoreGraphics::SendTransformation()
{
    if (!(m_pending & PENDING_TRANSFORM)) return;
    m_pending &= ~PENDING_TRANSFORM;

    // Without uniform buffers the next enable of any program sends its plain uniforms again.
    if (!HasUniformBuffers())
    {
        coreProgram::Disable(false);
        return;
    }

    struct
    {
        coreMatrix4 viewProjection, camera, perspective, ortho;
        coreVector4 resolution;
    } block = {m_camera * m_perspective, m_camera, m_perspective, m_ortho, m_resolution};
    static_assert(sizeof(block) == CORE_GRAPHICS_TRANSFORM_SIZE, "std140 layout of b_Transform");

    SendBlock(m_transformRing, m_transformSlot, 0u, &block, CORE_GRAPHICS_TRANSFORM_SIZE);
}

void CoreGraphics::SendAmbient()
{
    if (!(m_pending & PENDING_AMBIENT)) return;
    m_pending &= ~PENDING_AMBIENT;

    if (!HasUniformBuffers())
    {
        coreProgram::Disable(false);
        return;
    }

    static_assert(sizeof(m_lights) == CORE_GRAPHICS_AMBIENT_SIZE, "std140 layout of b_Ambient");
    SendBlock(m_ambientRing, m_ambientSlot, 1u, m_lights, CORE_GRAPHICS_AMBIENT_SIZE);
}

void CoreGraphics::Screenshot(const char* path) const
{
    const int width = static_cast<int>(Core::System->GetResolution().x);
    const int height = static_cast<int>(Core::System->GetResolution().y);
    if (width <= 0 || height <= 0) return;

    // Rows are read tightly packed, whatever alignment the context uses, so the block fits.
    std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[static_cast<std::size_t>(width) * 3u * static_cast<std::size_t>(height)]);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.get());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);

    Core::ResourceManager->AttachFunction([pixels, width, height, file = std::string(path)] { return WriteScreenshot(pixels, width, height, file); });
}

void CoreGraphics::UpdateScreen()
{
    if (Core::Input->GetKeyboardButton(SDL_SCANCODE_PRINTSCREEN, CORE_BUTTON_PRESS)) Screenshot(coreUtility::FormatDateTime("screenshots/screenshot_%Y%m%d_%H%M%S"));

    coreModel::Disable(true);
    for (int unit = CORE_TEXTURE_UNITS - 1; unit >= 0; --unit) coreTexture::Enable(static_cast<std::uint8_t>(unit), nullptr);
    coreProgram::Disable(true);

    if (GLEW_ARB_invalidate_subdata)
    {
        const GLenum attachment = GL_DEPTH;
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &attachment);
    }

    SDL_GL_SwapWindow(Core::System->GetWindow());
    glClear(GL_DEPTH_BUFFER_BIT);
}
