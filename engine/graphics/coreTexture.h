// The 2D texture resource: decoded images uploaded behind a fence, and private textures that
// their owners fill, bound to five units through a per-thread cache.
#pragma once

#include <cstdint>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreSync.h"

struct SDL_Surface;

// Units 0 to 3 hold 2D textures, unit 4 the shadow texture.
constexpr int CORE_TEXTURE_UNITS = 5;

class coreTexture final : public coreResource
{
public:
    coreTexture() = default;
    ~coreTexture() override;

    coreStatus Load(coreFile* file) override;
    coreStatus Unload() override;

    // Allocates the texture (unloading an existing one first).
    void Create(std::uint32_t width, std::uint32_t height, std::uint32_t internalFormat, std::uint32_t format, std::uint32_t type, std::uint32_t wrapMode, bool mipmaps);
    // Uploads a rectangle of level 0 in the texture's format and regenerates the mipmaps.
    void Modify(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t dataSize, const void* data);

    // Binds a texture, or none, to a unit through the calling thread's unit cache.
    static void Enable(std::uint8_t unit, const coreTexture* texture);
    static void EnableShadowSampling(const coreTexture* texture, bool enable);

    // Decodes image bytes into 8-bit RGB or RGBA rows (bytes R, G, B(, A)), whatever the file
    // holds (palette, grey, 16-bit); none when the data is no image or has no pixels. The
    // caller frees the surface.
    static SDL_Surface* Decode(const void* data, std::uint32_t size, const char* typeHint);

    std::uint32_t GetTexture() const { return m_texture; }
    const coreVector2& GetResolution() const { return m_resolution; }
    std::uint32_t GetLevels() const { return m_levels; }
    std::uint32_t GetInternalFormat() const { return m_internalFormat; }
    std::uint32_t GetFormat() const { return m_format; }
    std::uint32_t GetType() const { return m_type; }

private:
    std::uint32_t m_texture = 0u;
    coreVector2 m_resolution;
    std::uint32_t m_levels = 0u;
    std::uint32_t m_internalFormat = 0u;
    std::uint32_t m_format = 0u;
    std::uint32_t m_type = 0u;
    coreSync m_sync;
};
