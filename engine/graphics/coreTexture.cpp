// Textures: decoding, upload through a pixel-unpack buffer, filtering and the unit cache.
#include "engine/graphics/coreTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreImage.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreDataBuffer.h"
#include "engine/graphics/coreGL.h"

namespace
{
constexpr GLuint UNKNOWN_TEXTURE = 0xFFFFFFFFu;

// What each unit of the calling thread's context holds, and its active unit.
struct UnitCache
{
    GLuint textures[CORE_TEXTURE_UNITS] = {UNKNOWN_TEXTURE, UNKNOWN_TEXTURE, UNKNOWN_TEXTURE, UNKNOWN_TEXTURE, UNKNOWN_TEXTURE};
    int activeUnit = -1;
    unsigned seenEpoch = 0u;

    // A deletion anywhere may let GL hand the same name to a new texture: forget everything.
    void Refresh()
    {
        const unsigned epoch = coreGLDeleteEpoch();
        if (epoch == seenEpoch) return;
        seenEpoch = epoch;
        std::fill(std::begin(textures), std::end(textures), UNKNOWN_TEXTURE);
    }
};
thread_local UnitCache t_units;

// A file that exists but holds no bytes: nobody has reported it yet.
bool IsEmptyFile(const coreFile* file)
{
    if (file->GetSize() != 0u) return false;
    return file->GetPosition() == CORE_FILE_MEMORY || file->GetArchive() || coreUtility::FileExists(file->GetPath().c_str());
}

void ActivateUnit(std::uint8_t unit)
{
    if (t_units.activeUnit == unit) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    t_units.activeUnit = unit;
}

void BindUnit(std::uint8_t unit, GLuint texture)
{
    t_units.textures[unit] = texture;
    if (GLEW_ARB_direct_state_access)
    {
        glBindTextureUnit(unit, texture);
        return;
    }
    ActivateUnit(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Each thread's context keeps one unpack buffer object for all its uploads. A buffer made and
// deleted for every upload would make every thread's bind caches forget what they hold (a
// deleted name may come back for another object), so each later frame would bind everything
// anew. Its storage lives only for one upload: kept, it would hold a copy of the last (or the
// largest) image the texture already holds, which on a software renderer is the process's own
// memory. The buffer goes with its context.
struct UnpackBuffer
{
    GLuint buffer = 0u;
    unsigned setup = 0u;   // the set-up of the context the buffer was made in
};
thread_local UnpackBuffer t_unpack;

// Copies the data into fresh storage of the calling thread's unpack buffer (so the copy never
// waits for the GPU to finish reading an earlier upload) and leaves the buffer bound.
void FillUnpackBuffer(std::uint32_t size, const void* data)
{
    if (t_unpack.setup != coreGLSetupSerial())
    {
        t_unpack = UnpackBuffer();
        t_unpack.setup = coreGLSetupSerial();
    }
    if (!t_unpack.buffer)
    {
        glGenBuffers(1, &t_unpack.buffer);
        // A new name may equal one the cache still holds for a deleted buffer: bind for real.
        coreDataBuffer::Unbind(GL_PIXEL_UNPACK_BUFFER, false);
    }
    coreDataBuffer::Bind(GL_PIXEL_UNPACK_BUFFER, t_unpack.buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, size, data, GL_STREAM_DRAW);
}

// Lets go of the storage once the texture has taken the pixels (GL keeps it until the upload
// is done), and unbinds the buffer so that later uploads from memory and other pixel transfers
// do not read from it.
void EmptyUnpackBuffer()
{
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 0, nullptr, GL_STREAM_DRAW);
    coreDataBuffer::Unbind(GL_PIXEL_UNPACK_BUFFER, true);
}
}

SDL_Surface* coreTexture::Decode(const void* data, std::uint32_t size, const char* typeHint)
{
    SDL_Surface* image = coreDecodeImage(data, size, typeHint);
    if (!image) return nullptr;
    if (image->w <= 0 || image->h <= 0)
    {
        SDL_FreeSurface(image);
        SDL_SetError("Image without pixels");
        return nullptr;
    }

    // Four bytes per pixel, an alpha channel or a transparent colour key keep an alpha channel.
    const bool alpha = image->format->BytesPerPixel == 4u || SDL_ISPIXELFORMAT_ALPHA(image->format->format) || SDL_HasColorKey(image);
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(image, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24, 0u);
    SDL_FreeSurface(image);
    return converted;
}

coreTexture::~coreTexture()
{
    if (m_texture) Unload();
}

coreStatus coreTexture::Load(coreFile* file)
{
    if (m_sync.IsPending()) return m_sync.Check(0u, GL_SYNC_FLUSH_COMMANDS_BIT);
    if (m_texture) return CORE_BAD_STATE;
    if (!file) return CORE_BAD_ARGUMENT;

    file->LoadData();
    if (!file->GetData())
    {
        // A missing or unreadable file has its warning from the file already; an empty one not.
        if (IsEmptyFile(file)) Core::Log->Warning("Texture (%s) could not be loaded", file->GetPath().c_str());
        return CORE_FAILED_FILE;
    }

    const char* point = std::strrchr(file->GetPath().c_str(), '.');
    SDL_Surface* image = Decode(file->GetData(), file->GetSize(), point ? point + 1 : "");
    file->ReleaseData();
    if (!image)
    {
        Core::Log->Warning("Texture (%s) could not be loaded (SDL: %s)", file->GetPath().c_str(), SDL_GetError());
        return CORE_BAD_DATA;
    }

    const bool alpha = image->format->BytesPerPixel == 4u;
    const std::uint32_t width = static_cast<std::uint32_t>(image->w), height = static_cast<std::uint32_t>(image->h);
    Create(width, height, alpha ? GL_RGBA8 : GL_RGB8, alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, GL_REPEAT, true);

    // The rows are uploaded by the surface's pitch, which matches the unpack alignment of 4.
    SDL_LockSurface(image);
    Modify(0u, 0u, width, height, static_cast<std::uint32_t>(image->pitch) * height, image->pixels);
    SDL_UnlockSurface(image);

    m_name = file->GetPath();
    const std::uint64_t pixels = std::uint64_t(width) * height * (alpha ? 4u : 3u);
    m_size = static_cast<std::uint32_t>((m_levels > 1u) ? pixels * 4u / 3u : pixels);
    SDL_FreeSurface(image);

    Core::Log->Info("Texture (%s:%u) loaded", m_name.c_str(), m_texture);
    return m_sync.Create() ? CORE_PENDING : CORE_OK;
}

void coreTexture::Create(std::uint32_t width, std::uint32_t height, std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type, std::uint32_t wrapMode, bool mipmaps)
{
    if (m_texture) Unload();
    if (!width || !height)
    {
        Core::Log->Warning("Texture could not be created (%u x %u pixels)", width, height);
        return;
    }

    const bool useMipmaps = mipmaps && GLEW_EXT_framebuffer_object;
    m_levels = useMipmaps ? static_cast<std::uint32_t>(std::floor(std::log(static_cast<float>(std::max(width, height))) / 0.6931472f)) + 1u : 1u;

    m_resolution = coreVector2(static_cast<float>(width), static_cast<float>(height));
    m_internalFormat = internalFormat;
    m_format = format;
    m_type = type;

    // A name from glGenTextures has no object until it is first bound to a target, and
    // glBindTextureUnit cannot do that: with direct state access the object is made at once.
    if (GLEW_ARB_direct_state_access) glCreateTextures(GL_TEXTURE_2D, 1, &m_texture);
    else glGenTextures(1, &m_texture);
    // A new name may equal one a cache still holds for a deleted texture: always bind.
    t_units.Refresh();
    BindUnit(0u, m_texture);
    const GLenum mipmapFilter = Core::Graphics ? Core::Graphics->GetMipmapFilter() : GL_LINEAR_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(useMipmaps ? mipmapFilter : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapMode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapMode));

    if (mipmaps && GLEW_EXT_texture_filter_anisotropic)
    {
        // Clamped to what the driver accepts (and the graphics interface allows).
        GLfloat maximum = 1.0f;
        if (Core::Graphics) maximum = Core::Graphics->GetMaxAnisotropy();
        else glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        const float anisotropy = std::clamp(static_cast<float>(Core::Config->GetInt("Graphics", "TextureFilter", 4)), 1.0f, std::max(maximum, 1.0f));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }

    if (GLEW_ARB_texture_storage)
    {
        glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(m_levels), internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    }
    else
    {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, format, type, nullptr);
        if (useMipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    }
}

void coreTexture::Modify(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t dataSize, const void* data)
{
    if (!m_texture) return;
    const bool mipmaps = GLEW_EXT_framebuffer_object && m_levels > 1u;

    const bool throughBuffer = GLEW_ARB_pixel_buffer_object && dataSize && data;
    if (throughBuffer) FillUnpackBuffer(dataSize, data);
    const void* source = throughBuffer ? nullptr : data;

    if (GLEW_ARB_direct_state_access)
    {
        glTextureSubImage2D(m_texture, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height), m_format, m_type, source);
        if (mipmaps) glGenerateTextureMipmap(m_texture);
    }
    else
    {
        t_units.Refresh();
        if (t_units.textures[0] != m_texture) BindUnit(0u, m_texture);
        else ActivateUnit(0u);
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height), m_format, m_type, source);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    }

    if (throughBuffer) EmptyUnpackBuffer();
}

void coreTexture::Enable(std::uint8_t unit, const coreTexture* texture)
{
    if (unit >= CORE_TEXTURE_UNITS) return;
    t_units.Refresh();
    const GLuint name = texture ? texture->m_texture : 0u;
    if (t_units.textures[unit] == name) return;
    BindUnit(unit, name);
}

void coreTexture::EnableShadowSampling(const coreTexture* texture, bool enable)
{
    Enable(0u, texture);
    if (!texture) return;

    const GLint mode = enable ? GL_COMPARE_R_TO_TEXTURE : GL_NONE;
    if (GLEW_ARB_direct_state_access)
    {
        glTextureParameteri(texture->m_texture, GL_TEXTURE_COMPARE_MODE, mode);
        if (enable) glTextureParameteri(texture->m_texture, GL_TEXTURE_COMPARE_FUNC, GL_GEQUAL);
        return;
    }

    // The parameters go to the active unit's texture; the cache may have skipped the bind that
    // would have made unit 0 active.
    ActivateUnit(0u);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, mode);
    if (enable) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_GEQUAL);
}

coreStatus coreTexture::Unload()
{
    if (!m_texture) return CORE_BAD_STATE;

    t_units.Refresh();
    for (int unit = CORE_TEXTURE_UNITS - 1; unit >= 0; --unit)
    {
        if (t_units.textures[unit] == m_texture) BindUnit(static_cast<std::uint8_t>(unit), 0u);
    }

    glDeleteTextures(1, &m_texture);
    coreGLNotifyDelete();
    if (!m_name.empty()) Core::Log->Info("Texture (%s) unloaded", m_name.c_str());

    m_sync.Delete();
    m_name.clear();
    m_size = 0u;
    m_texture = 0u;
    m_resolution = coreVector2();
    m_levels = 0u;
    m_internalFormat = m_format = m_type = 0u;
    return CORE_OK;
}
