// A data buffer of vertices with a stride and the attributes it feeds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/coreDataBuffer.h"

class coreVertexBuffer final : public coreDataBuffer
{
public:
    struct Attribute
    {
        std::uint32_t location;
        std::uint8_t components;
        std::uint32_t type;
        std::uint8_t offset;
    };

    coreVertexBuffer() = default;

    // A GL_ARRAY_BUFFER of count x stride bytes; re-creating keeps the attributes.
    void Create(std::uint32_t vertexCount, std::uint8_t stride, const void* data, coreBufferStorage storage);
    void Delete();
    void AddAttribute(std::uint32_t location, std::uint8_t components, std::uint32_t type, std::uint8_t offset);
    // Feeds the current vertex array object from this buffer; sets no instance divisor.
    void Activate(std::uint8_t binding);

    std::uint8_t GetStride() const { return m_stride; }
    const std::vector<Attribute>& GetAttributes() const { return m_attributes; }

    // Integer component types reach shaders normalised, floats as they are.
    static bool IsNormalised(std::uint32_t type);

private:
    std::uint8_t m_stride = 0u;
    std::vector<Attribute> m_attributes;
};
