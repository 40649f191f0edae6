// Frame buffers: target definitions, creation of the GL objects, drawing into them and copies.
//
// Without frame-buffer blits a copy to the window draws the colour texture through the object
// manager's fallback 2D object; this one use of the object layer from graphics is declared in
// engine/graphics/CMakeLists.txt. A copy between frame buffers then goes through texture copies.
#include "engine/graphics/coreFrameBuffer.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreObject2D.h"
#include "engine/objects/coreObjectManager.h"

// Manages off-screen drawing in two stages: the attach methods only record formats and textures
// for the targets, and Create turns the records into a GL frame buffer with matching storage.
// Delete removes the GL side but keeps the records, so Create can run again at another resolution.
// StartDraw makes one object current and EndDraw returns to the window, with s_current and the
// saved view shared by all instances. Clear, Invalidate and the copies go back to the current one
// when they had to bind another.
coreFrameBuffer* coreFrameBuffer::s_current = nullptr;
coreVector2 coreFrameBuffer::s_savedResolution;
float coreFrameBuffer::s_savedFieldOfView = 0.0f;
float coreFrameBuffer::s_savedNearClip = 0.0f;
float coreFrameBuffer::s_savedFarClip = 0.0f;

namespace
{
// Copies a rectangle of the bound read frame buffer into level 0 of the texture: colour from
// the read buffer, depth from the depth buffer when the texture holds depth.
void CopyIntoTexture(const coreTexture* texture, std::uint32_t sourceX, std::uint32_t sourceY, std::uint32_t destinationX, std::uint32_t destinationY, std::uint32_t width,
                     std::uint32_t height)
{
    const GLint sx = static_cast<GLint>(sourceX), sy = static_cast<GLint>(sourceY);
    const GLint dx = static_cast<GLint>(destinationX), dy = static_cast<GLint>(destinationY);
    const GLsizei w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
    if (GLEW_ARB_direct_state_access)
    {
        glCopyTextureSubImage2D(texture->GetTexture(), 0, dx, dy, sx, sy, w, h);
        return;
    }

    // Binding none first makes the unit cache bind for real, which also makes unit 0 active.
    coreTexture::Enable(0u, nullptr);
    coreTexture::Enable(0u, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, sx, sy, w, h);
}
}

coreFrameBuffer::coreFrameBuffer()
    : m_frameBuffer(0u)
    , m_fieldOfView(Core::Graphics->GetFOV())
    , m_nearClip(Core::Graphics->GetNearClip())
    , m_farClip(Core::Graphics->GetFarClip())
{
}

coreFrameBuffer::~coreFrameBuffer()
{
    // Delete reads the textures and render buffers in the records, so it has to run before the
    // records are cleared. DetachTargets itself deletes no render buffer.
    Delete();
    DetachTargets();
}

const coreFrameBuffer::Target* coreFrameBuffer::GetTarget(std::uint16_t target, std::uint8_t colorIndex) const
{
    // The colour bit wins over the others: 0x4100 with index 2 selects the third colour target and
    // ignores depth. With index 4 the result is none, even though the depth bit is set.
    if (target & CORE_FRAMEBUFFER_TARGET_COLOR) return colorIndex < CORE_FRAMEBUFFER_COLORS ? &m_colorTargets[colorIndex] : nullptr;
    if (target & CORE_FRAMEBUFFER_TARGET_DEPTH) return &m_depthTarget;
    if (target & CORE_FRAMEBUFFER_TARGET_STENCIL) return &m_stencilTarget;
    return nullptr;
}

coreFrameBuffer::Target* coreFrameBuffer::SelectTarget(std::uint16_t target, std::uint8_t colorIndex)
{
    return const_cast<Target*>(GetTarget(target, colorIndex));
}

coreFrameBuffer::Target* coreFrameBuffer::AttachTargetBuffer(std::uint16_t target, std::uint8_t colorIndex, std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type)
{
    Target* record = SelectTarget(target, colorIndex);
    if (!record) return nullptr;

    // Create chooses between texture and render buffer by this pointer, so one from an earlier
    // attach must not remain.
    Core::ResourceManager->Free(&record->texture);
    record->internalFormat = internalFormat;
    record->format = format;
    record->type = type;
    return record;
}

coreFrameBuffer::Target* coreFrameBuffer::AttachTargetTexture(std::uint16_t target, std::uint8_t colorIndex, std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type, const char* name)
{
    Target* record = AttachTargetBuffer(target, colorIndex, internalFormat, format, type);
    if (!record) return nullptr;

    // Returning before a texture is set leaves the record with its formats only, and Create then
    // makes a render buffer from it.
    if (record == &m_depthTarget && !GLEW_ARB_depth_texture) return record;
    if (record == &m_stencilTarget && !GLEW_ARB_texture_stencil8) return record;

    if (name)
        record->texture = coreResourcePtr<coreTexture>(Core::ResourceManager->Load<coreTexture>(name, false, nullptr));
    else
        record->texture = Core::ResourceManager->LoadNew<coreTexture>();
    return record;
}

coreFrameBuffer::Target* coreFrameBuffer::AttachTargetDefault(std::uint16_t target, std::uint8_t colorIndex, std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type)
{
    if (GLEW_EXT_framebuffer_blit) return AttachTargetBuffer(target, colorIndex, internalFormat, format, type);
    return AttachTargetTexture(target, colorIndex, internalFormat, format, type, nullptr);
}

void coreFrameBuffer::DetachTargets()
{
    for (Target* record : {&m_colorTargets[0], &m_colorTargets[1], &m_colorTargets[2], &m_colorTargets[3], &m_depthTarget, &m_stencilTarget})
    {
        Core::ResourceManager->Free(&record->texture);
        // Format 0 makes Create pass the target over. The renderBuffer name stays, because Delete
        // goes by that name and not by the format when it frees the storage.
        record->internalFormat = record->format = record->type = 0u;
    }
}

std::uint32_t coreFrameBuffer::CurrentName()
{
    return s_current ? s_current->m_frameBuffer : 0u;
}

void coreFrameBuffer::Create(const coreVector2& resolution, std::uint8_t type)
{
    // Deleting the current frame buffer also ends its drawing, so the caller has to call StartDraw
    // again afterwards.
    if (m_frameBuffer) Delete();
    // Without the extension m_frameBuffer stays 0, and Clear, Invalidate and Blit return at once.
    if (!GLEW_EXT_framebuffer_object) return;

    glGenFramebuffers(1, &m_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);

    // Cut to whole pixels, so 512.7 becomes 512 and the view and full-size copies match the
    // storage allocated below.
    m_resolution = coreVector2(static_cast<float>(static_cast<int>(resolution.x)), static_cast<float>(static_cast<int>(resolution.y)));
    const GLsizei width = static_cast<GLsizei>(m_resolution.x), height = static_cast<GLsizei>(m_resolution.y);

    // 0 samples means ordinary storage. Only render buffers use the count; GL wants the same
    // sample count in all attachments, so texture targets mixed with multisampled ones end as
    // incomplete at the status check.
    const int samples = (type == CORE_FRAMEBUFFER_TYPE_MULTISAMPLED && GLEW_EXT_framebuffer_multisample) ? Core::Config->GetInt("Graphics", "AntiAliasing", 2) : 0;

    const struct
    {
        Target* record;
        GLenum attachment;
    } order[] = {{&m_depthTarget, GL_DEPTH_ATTACHMENT}, {&m_stencilTarget, GL_STENCIL_ATTACHMENT}, {&m_colorTargets[0], GL_COLOR_ATTACHMENT0}, {&m_colorTargets[1], GL_COLOR_ATTACHMENT1}, {&m_colorTargets[2], GL_COLOR_ATTACHMENT2}, {&m_colorTargets[3], GL_COLOR_ATTACHMENT3}};

    for (const auto& entry : order)
    {
        Target& record = *entry.record;
        if (!record.internalFormat) continue;

        if (record.texture)
        {
            record.texture->Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), record.internalFormat, record.format, record.type, GL_CLAMP_TO_EDGE, false);
            glFramebufferTexture2D(GL_FRAMEBUFFER, entry.attachment, GL_TEXTURE_2D, record.texture->GetTexture(), 0);
        }
        else
        {
            glGenRenderbuffers(1, &record.renderBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, record.renderBuffer);
            if (samples)
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, record.internalFormat, width, height);
            else
                glRenderbufferStorage(GL_RENDERBUFFER, record.internalFormat, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, entry.attachment, GL_RENDERBUFFER, record.renderBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, 0u);
        }
    }

    // A depth-only frame buffer reads nothing either; older drivers report it incomplete
    // while the read buffer still names a missing colour attachment.
    if (!m_colorTargets[0].internalFormat)
    {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }

    // The check looks at the bound frame buffer, so it comes before the current one is bound
    // again.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, CurrentName());

    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        Core::Log->Warning("Frame Buffer Object could not be created (GL Error Code: 0x%04X)", status);
        Delete();
    }
}

void coreFrameBuffer::Delete()
{
    if (!m_frameBuffer) return;
    // GL falls back to the window by itself when a bound frame buffer is deleted, but s_current
    // and the graphics view would still belong to this one.
    if (s_current == this) EndDraw();

    glDeleteFramebuffers(1, &m_frameBuffer);
    for (Target* record : {&m_colorTargets[0], &m_colorTargets[1], &m_colorTargets[2], &m_colorTargets[3], &m_depthTarget, &m_stencilTarget})
    {
        // Unloaded rather than freed: the record keeps its texture object, which the next Create
        // fills again at the new size.
        if (record->texture) record->texture->Unload();
        if (record->renderBuffer) glDeleteRenderbuffers(1, &record->renderBuffer);
        record->renderBuffer = 0u;
    }

    m_frameBuffer = 0u;
    m_resolution = coreVector2(0.0f, 0.0f);
}

void coreFrameBuffer::StartDraw()
{
    // Only the change from the window saves the view. With a 1280x720 window, drawing into one
    // frame buffer and then straight into a second keeps 1280x720 saved, and one EndDraw returns
    // there, not to the first.
    if (s_savedResolution.x == 0.0f)
    {
        s_savedResolution = coreVector2(Core::Graphics->GetResolution().x, Core::Graphics->GetResolution().y);
        s_savedFieldOfView = Core::Graphics->GetFOV();
        s_savedNearClip = Core::Graphics->GetNearClip();
        s_savedFarClip = Core::Graphics->GetFarClip();
    }

    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    s_current = this;
    Core::Graphics->SetView(m_resolution, m_fieldOfView, m_nearClip, m_farClip);
}

void coreFrameBuffer::EndDraw()
{
    if (!s_current) return;

    glBindFramebuffer(GL_FRAMEBUFFER, 0u);
    s_current = nullptr;
    Core::Graphics->SetView(s_savedResolution, s_savedFieldOfView, s_savedNearClip, s_savedFarClip);
    // Width 0 marks the saved view as used up, so the next StartDraw reads it afresh.
    s_savedResolution = coreVector2(0.0f, 0.0f);
}

void coreFrameBuffer::Clear(std::uint16_t targets)
{
    if (!m_frameBuffer) return;
    if (s_current == this)
    {
        // The target values are GL's own clear bits, so colour with depth goes in directly as
        // 0x4100.
        glClear(targets);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glClear(targets);
    glBindFramebuffer(GL_FRAMEBUFFER, CurrentName());
}

std::uint32_t coreFrameBuffer::InvalidationList(std::uint16_t targets, std::uint32_t (&list)[3])
{
    std::uint32_t count = 0u;
    if (targets & CORE_FRAMEBUFFER_TARGET_COLOR) list[count++] = GL_COLOR_ATTACHMENT0;
    if (targets & CORE_FRAMEBUFFER_TARGET_DEPTH) list[count++] = GL_DEPTH_ATTACHMENT;
    if (targets & CORE_FRAMEBUFFER_TARGET_STENCIL) list[count++] = GL_STENCIL_ATTACHMENT;
    return count;
}

void coreFrameBuffer::Invalidate(std::uint16_t targets)
{
    // Invalidation only permits the driver to drop the contents, so doing nothing is a correct
    // substitute where it is unsupported.
    if (!m_frameBuffer || !GLEW_ARB_invalidate_subdata) return;

    std::uint32_t list[3] = {};
    const std::uint32_t count = InvalidationList(targets, list);
    if (!count) return;

    if (GLEW_ARB_direct_state_access)
    {
        glInvalidateNamedFramebufferData(m_frameBuffer, static_cast<GLsizei>(count), list);
        return;
    }
    if (s_current != this) glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glInvalidateFramebuffer(GL_FRAMEBUFFER, static_cast<GLsizei>(count), list);
    if (s_current != this) glBindFramebuffer(GL_FRAMEBUFFER, CurrentName());
}

void coreFrameBuffer::Blit(std::uint16_t targets, coreFrameBuffer* destination)
{
    const std::uint32_t width = static_cast<std::uint32_t>(m_resolution.x), height = static_cast<std::uint32_t>(m_resolution.y);
    Blit(targets, destination, 0u, 0u, 0u, 0u, width, height);
}

void coreFrameBuffer::Blit(std::uint16_t targets, coreFrameBuffer* destination, std::uint32_t sourceX, std::uint32_t sourceY, std::uint32_t destinationX, std::uint32_t destinationY,
                           std::uint32_t width, std::uint32_t height)
{
    if (!m_frameBuffer) return;
    if (!GLEW_EXT_framebuffer_blit)
    {
        BlitWithoutBlits(targets, destination, sourceX, sourceY, destinationX, destinationY, width, height);
        return;
    }

    // GL takes opposite corners instead of sizes: sourceX 10 with width 100 gives x0 10 and x1
    // 110. Both rectangles have the same size, so pixels are copied without scaling, and
    // GL_NEAREST is the filter GL requires once depth or stencil is included.
    const GLint x0 = static_cast<GLint>(sourceX), y0 = static_cast<GLint>(sourceY), x1 = static_cast<GLint>(sourceX + width), y1 = static_cast<GLint>(sourceY + height);
    const GLint u0 = static_cast<GLint>(destinationX), v0 = static_cast<GLint>(destinationY), u1 = static_cast<GLint>(destinationX + width), v1 = static_cast<GLint>(destinationY + height);
    const std::uint32_t target = destination ? destination->m_frameBuffer : 0u;

    if (GLEW_ARB_direct_state_access)
    {
        glBlitNamedFramebuffer(m_frameBuffer, target, x0, y0, x1, y1, u0, v0, u1, v1, targets, GL_NEAREST);
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(x0, y0, x1, y1, u0, v0, u1, v1, targets, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, CurrentName());
}

// Copies by other means where glBlitFramebuffer is missing. To the window only colour target 0 is
// drawn, as a textured quad; to another frame buffer colour 0 and depth are copied into its
// textures. A target that lacks the texture needed is passed over, and stencil is not copied on
// either path.
void coreFrameBuffer::BlitWithoutBlits(std::uint16_t targets, coreFrameBuffer* destination, std::uint32_t sourceX, std::uint32_t sourceY, std::uint32_t destinationX,
                                       std::uint32_t destinationY, std::uint32_t width, std::uint32_t height)
{
    if (!destination)
    {
        coreFrameBuffer* previous = s_current;
        // The quad has to land in the window and be measured by the window's resolution, so
        // drawing returns there first; previous lets it resume afterwards.
        EndDraw();

        coreObject2D* fallback = coreObjectManager::GetFallbackObject();
        const coreResourcePtr<coreTexture>& color = m_colorTargets[0].texture;
        if ((targets & CORE_FRAMEBUFFER_TARGET_COLOR) && color && fallback)
        {
            // Sizes are in units of the shorter window side; the negative height flips the
            // bottom-up texture, which also turns the quad's back to the viewer.
            const coreVector4& view = Core::Graphics->GetResolution();
            const float shorter = view.x < view.y ? view.x : view.y;
            const float w = static_cast<float>(width), h = static_cast<float>(height);
            fallback->SetSize(coreVector2(w / shorter, -h / shorter));
            // The centre is in fractions of the window, with 0 in the middle. Copying 640x360 to
            // the origin of a 1280x720 window gives 0.25 - 0.5 = -0.25 on both axes, the middle of
            // the lower left quarter; the size above is then 0.889 by -0.5.
            fallback->SetCenter(coreVector2(0.5f * w / view.x + static_cast<float>(destinationX) / view.x - 0.5f, 0.5f * h / view.y + static_cast<float>(destinationY) / view.y - 0.5f));
            fallback->SetTexSize(coreVector2(w / m_resolution.x, h / m_resolution.y));
            fallback->SetTexOffset(coreVector2(static_cast<float>(sourceX) / m_resolution.x, static_cast<float>(sourceY) / m_resolution.y));
            fallback->Move();

            // The copy has to overwrite what is there, so depth and blending must not filter it,
            // and culling would drop the turned quad. All three are switched on again without
            // asking for their earlier state, so code around this call has to work with them
            // enabled.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            fallback->SetTexture(0u, color);
            fallback->Render();
            fallback->SetTexture(0u, nullptr);
            glEnable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glEnable(GL_DEPTH_TEST);
        }

        if (previous) previous->StartDraw();
        return;
    }

    // The copy calls read from the bound frame buffer, so the source is bound while the
    // destination is reached only through its textures.
    if (s_current != this) glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);

    if ((targets & CORE_FRAMEBUFFER_TARGET_COLOR) && destination->m_colorTargets[0].texture)
        CopyIntoTexture(destination->m_colorTargets[0].texture.Get(), sourceX, sourceY, destinationX, destinationY, width, height);

    // Into a depth texture the copy reads this frame buffer's depth buffer.
    if ((targets & CORE_FRAMEBUFFER_TARGET_DEPTH) && m_depthTarget.texture && destination->m_depthTarget.texture)
        CopyIntoTexture(destination->m_depthTarget.texture.Get(), sourceX, sourceY, destinationX, destinationY, width, height);

    if (s_current != this) glBindFramebuffer(GL_FRAMEBUFFER, CurrentName());
}
