// The data every drawn thing carries: texture and program slots, colour, texture parameters,
// the update and enable flags and a status integer for its owner.
#pragma once

#include <cstdint>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreTexture.h"

// Update flags: what the next Move has to rebuild.
enum coreObjectUpdate : std::uint8_t
{
    CORE_OBJECT_UPDATE_TRANSFORM = 0x01u, // the placement changed
    CORE_OBJECT_UPDATE_ALL = 0xFFu        // owners force a rebuild with this
};

// Enable flags: which of Render and Move act.
enum coreObjectEnable : std::uint8_t
{
    CORE_OBJECT_ENABLE_RENDER = 0x01u,
    CORE_OBJECT_ENABLE_MOVE = 0x02u,
    CORE_OBJECT_ENABLE_ALL = 0xFFu
};

// Not polymorphic: the base of coreObject2D and coreObject3D, never used or deleted on its own.
class coreObject
{
public:
    // Unit 0 to 4 (others are ignored). The slot takes the handle registered under the name, or
    // a new automatic texture handle without file (which fails to load, so the unit shows
    // nothing); none empties the slot. The new reference is taken before the old one goes.
    void SetTexture(std::uint8_t unit, const char* name);
    // The same with a texture someone else holds (a frame buffer's target, a private texture).
    void SetTexture(std::uint8_t unit, const coreResourcePtr<coreTexture>& texture);
    void SetProgram(const char* name);
    // Empties every texture slot and the program slot.
    void ReleaseResources();

    // An empty pointer for units beyond 4.
    const coreResourcePtr<coreTexture>& GetTexture(std::uint8_t unit) const;
    const coreResourcePtr<coreProgram>& GetProgram() const { return m_program; }
    const coreVector4& GetColor4() const { return m_color; }
    coreVector3 GetColor3() const { return m_color.xyz(); }
    float GetAlpha() const { return m_color.w; }
    const coreVector2& GetTexSize() const { return m_texSize; }
    const coreVector2& GetTexOffset() const { return m_texOffset; }
    std::uint8_t GetUpdate() const { return m_update; }
    std::uint8_t GetEnable() const { return m_enable; }
    std::int32_t GetStatus() const { return m_status; }

    // None of these touch the update flags.
    void SetColor4(const coreVector4& color) { m_color = color; }
    void SetColor3(const coreVector3& color) { m_color = coreVector4(color, m_color.w); }
    void SetAlpha(float alpha) { m_color.w = alpha; }
    void SetTexSize(const coreVector2& size) { m_texSize = size; }
    void SetTexOffset(const coreVector2& offset) { m_texOffset = offset; }
    void SetEnable(std::uint8_t enable) { m_enable = enable; }
    void SetStatus(std::int32_t status) { m_status = status; }
    void SetUpdate(std::uint8_t update) { m_update = update; }

protected:
    coreObject();
    // Members go in reverse order: the program is released before the textures.
    ~coreObject() = default;

    coreObject(const coreObject&) = default;
    coreObject& operator=(const coreObject&) = default;

    // Binds every usable texture slot to its unit; the others keep what was bound before.
    void EnableTextures() const;
    // u_v4TexParam: texture size and offset in one vector.
    coreVector4 GetTexParam() const { return coreVector4(m_texSize.x, m_texSize.y, m_texOffset.x, m_texOffset.y); }

    coreResourcePtr<coreTexture> m_textures[CORE_TEXTURE_UNITS];
    coreResourcePtr<coreProgram> m_program;
    coreVector4 m_color;
    coreVector2 m_texSize;
    coreVector2 m_texOffset;
    std::uint8_t m_update;
    std::uint8_t m_enable;
    std::int32_t m_status; // the owner's; the engine never reads it
};
