// Vertex buffers and their attribute layouts.
#include "engine/graphics/coreVertexBuffer.h"

#include "engine/graphics/coreGL.h"

// Stores vertices with a stride and a list of attributes, and connects them to the current vertex
// array object. Create and AddAttribute may come in either order, but both must precede Activate,
// which reads the buffer, the stride and the list.
bool coreVertexBuffer::IsNormalised(std::uint32_t type)
{
    switch (type)
    {
    case GL_BYTE: case GL_UNSIGNED_BYTE: case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_INT: case GL_UNSIGNED_INT:
    case GL_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_2_10_10_10_REV:
        return true;
    default:
        return false;
    }
}

void coreVertexBuffer::Create(std::uint32_t vertexCount, std::uint8_t stride, const void* data, coreBufferStorage storage)
{
    // 100 vertices with a stride of 32 make a buffer of 3200 bytes.
    coreDataBuffer::Create(GL_ARRAY_BUFFER, vertexCount * stride, data, storage);
    m_stride = stride;
}

void coreVertexBuffer::Delete()
{
    coreDataBuffer::Delete();
    m_stride = 0u;
    m_attributes.clear();
}

void coreVertexBuffer::AddAttribute(std::uint32_t location, std::uint8_t components, std::uint32_t type, std::uint8_t offset)
{
    m_attributes.push_back({location, components, type, offset});
}

void coreVertexBuffer::Activate(std::uint8_t binding)
{
    if (GLEW_ARB_vertex_attrib_binding)
    {
        // Buffer and stride belong to the binding point here, so the attributes only name that
        // point and their own format.
        glBindVertexBuffer(binding, GetBuffer(), 0, m_stride);
        for (const Attribute& attribute : m_attributes)
        {
            glEnableVertexAttribArray(attribute.location);
            glVertexAttribBinding(attribute.location, binding);
            glVertexAttribFormat(attribute.location, attribute.components, attribute.type, IsNormalised(attribute.type), attribute.offset);
        }
        return;
    }

    // glVertexAttribPointer records whichever buffer is bound to GL_ARRAY_BUFFER, so the bind has
    // to come first; the binding index plays no part on this path.
    Bind(GetTarget(), GetBuffer());
    for (const Attribute& attribute : m_attributes)
    {
        glEnableVertexAttribArray(attribute.location);
        glVertexAttribPointer(attribute.location, attribute.components, attribute.type, IsNormalised(attribute.type), m_stride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(attribute.offset)));
    }
}
