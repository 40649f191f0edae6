// Drawable object data: the texture and program slots filled by resource name.
#include "engine/objects/coreObject.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"

// Holds the state shared by drawable objects, starting opaque white with all update bits set so
// that the first Move builds the transformation. The setters fill the texture and program slots
// with counted references, by resource name or from an existing pointer, and a derived class's
// drawing code binds the textures through EnableTextures.
coreObject::coreObject()
    : m_color(1.0f, 1.0f, 1.0f, 1.0f)
    , m_texSize(1.0f, 1.0f)
    , m_texOffset(0.0f, 0.0f)
    , m_update(CORE_OBJECT_UPDATE_ALL)
    , m_enable(CORE_OBJECT_ENABLE_ALL)
    , m_status(0)
{
}

void coreObject::SetTexture(std::uint8_t unit, const char* name)
{
    if (unit >= CORE_TEXTURE_UNITS) return;
    // The temporary holds the new reference before the assignment releases the old one.
    m_textures[unit] = coreResourcePtr<coreTexture>(name ? Core::ResourceManager->Load<coreTexture>(name, true, nullptr) : nullptr);
}

void coreObject::SetTexture(std::uint8_t unit, const coreResourcePtr<coreTexture>& texture)
{
    if (unit >= CORE_TEXTURE_UNITS) return;
    m_textures[unit] = texture;
}

const coreResourcePtr<coreTexture>& coreObject::GetTexture(std::uint8_t unit) const
{
    // Static because the function returns a reference, which must outlive the call even for a unit
    // out of range.
    static const coreResourcePtr<coreTexture> s_none;
    return unit < CORE_TEXTURE_UNITS ? m_textures[unit] : s_none;
}

void coreObject::SetProgram(const char* name)
{
    m_program = coreResourcePtr<coreProgram>(name ? Core::ResourceManager->Load<coreProgram>(name, true, nullptr) : nullptr);
}

void coreObject::ReleaseResources()
{
    m_program = coreResourcePtr<coreProgram>();
    for (coreResourcePtr<coreTexture>& texture : m_textures) texture = coreResourcePtr<coreTexture>();
}

void coreObject::EnableTextures() const
{
    for (std::uint8_t unit = 0u; unit < CORE_TEXTURE_UNITS; ++unit)
    {
        // The check runs at each draw, so a texture that becomes usable later is picked up without
        // being set again.
        if (m_textures[unit].IsUsable()) coreTexture::Enable(unit, m_textures[unit].Get());
    }
}
