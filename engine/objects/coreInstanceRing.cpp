// Instance buffer rings: persistent, fenced buffers mapped unsynchronised in turn, and the
// vertex array of each slot, which always reads that slot's buffer.
#include "engine/objects/coreInstanceRing.h"

#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreModel.h"

// Cycles instance data through three buffer slots, each paired with its own vertex array. Create
// must come first. After that, each Map moves m_index to the next slot, Unmap closes that slot,
// and Bind selects its vertex array for the draw, so all three work on the same slot until the
// next Map.
bool coreInstanceRing::IsSupported()
{
    return GLEW_ARB_instanced_arrays && GLEW_ARB_uniform_buffer_object && GLEW_ARB_vertex_array_object;
}

void coreInstanceRing::PackColor(const coreVector4& color, std::uint8_t* bytes)
{
    const float channels[4] = {color.x, color.y, color.z, color.w};
    for (int i = 0; i < 4; ++i)
    {
        const float channel = channels[i] > 0.0f ? (channels[i] < 1.0f ? channels[i] : 1.0f) : 0.0f;
        // The cast truncates: 0.5 becomes 127.5 and is stored as 127, and only a full 1.0 reaches
        // 255.
        bytes[i] = static_cast<std::uint8_t>(channel * 255.0f);
    }
}

void coreInstanceRing::Create(std::uint32_t records, std::uint8_t recordSize, std::initializer_list<coreVertexBuffer::Attribute> attributes)
{
    // Old vertex arrays refer to the old buffers, so they must go before new buffers are made.
    Delete();
    m_recordSize = recordSize;
    for (coreVertexBuffer& buffer : m_buffers)
    {
        buffer.Create(records, recordSize, nullptr, CORE_BUFFER_PERSISTENT | CORE_BUFFER_FENCED);
        for (const coreVertexBuffer::Attribute& attribute : attributes) buffer.AddAttribute(attribute.location, attribute.components, attribute.type, attribute.offset);
    }
    m_index = 0u;
    // The creation bound the buffers; the model's view of the bindings is stale now.
    coreModel::Disable(false);
}

void coreInstanceRing::DeleteArrays()
{
    if (!m_arrays[0] && !m_arrays[1] && !m_arrays[2]) return;
    glDeleteVertexArrays(CORE_INSTANCE_RING, m_arrays);
    for (std::uint32_t& array : m_arrays) array = 0u;
}

void coreInstanceRing::Delete()
{
    DeleteArrays();
    for (coreVertexBuffer& buffer : m_buffers) buffer.Delete();
    m_index = 0u;
}

void* coreInstanceRing::Map(std::uint32_t records)
{
    // The index runs 0, 1, 2, 0; after Create the first Map therefore fills slot 1.
    m_index = static_cast<std::uint8_t>((m_index + 1u) % CORE_INSTANCE_RING);
    return m_buffers[m_index].Map(0u, records * m_recordSize, GL_MAP_UNSYNCHRONIZED_BIT);
}

void coreInstanceRing::Unmap(void* pointer)
{
    m_buffers[m_index].Unmap(pointer);
}

void coreInstanceRing::Bind(coreVertexBuffer* vertices, const coreDataBuffer* indices)
{
    // The element binding belongs to the vertex array: the cache must not skip it below.
    coreModel::Disable(false);

    // An existing array is reused without looking at the arguments, so a change of vertices or
    // indices takes effect only after DeleteArrays.
    std::uint32_t& array = m_arrays[m_index];
    if (array)
    {
        glBindVertexArray(array);
        return;
    }

    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    vertices->Activate(0u);
    m_buffers[m_index].Activate(1u);
    if (indices && indices->IsValid()) coreDataBuffer::Bind(GL_ELEMENT_ARRAY_BUFFER, indices->GetBuffer());

    if (GLEW_ARB_vertex_attrib_binding)
    {
        glVertexBindingDivisor(1u, 1u);
    }
    else
    {
        // Without separate binding points the divisor belongs to each attribute, so every instance
        // attribute needs its own call.
        for (const coreVertexBuffer::Attribute& attribute : m_buffers[m_index].GetAttributes()) glVertexAttribDivisor(attribute.location, 1u);
    }
    coreModel::Disable(false);
}
