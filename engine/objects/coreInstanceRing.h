// The ring of three instance buffers and their vertex arrays that batch lists and particle
// systems draw from: each frame's data goes into the next buffer, so the CPU never writes a
// buffer the GPU may still read.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreDataBuffer.h"
#include "engine/graphics/coreVertexBuffer.h"

constexpr std::uint8_t CORE_INSTANCE_RING = 3u;

class coreInstanceRing final
{
public:
    coreInstanceRing() = default;
    ~coreInstanceRing() { Delete(); }

    coreInstanceRing(const coreInstanceRing&) = delete;
    coreInstanceRing& operator=(const coreInstanceRing&) = delete;

    // True when the context draws instanced: instanced arrays, uniform buffers (off in fallback
    // mode) and vertex array objects on the calling thread's context.
    static bool IsSupported();
    // Colour channels as bytes of channel x 255, each clamped to 0..1 first (NaN counts as 0),
    // so out-of-range colours saturate instead of wrapping around.
    static void PackColor(const coreVector4& color, std::uint8_t* bytes);

    // Three persistent, fenced buffers of the given number of records, fed to the attributes.
    void Create(std::uint32_t records, std::uint8_t recordSize, std::initializer_list<coreVertexBuffer::Attribute> attributes);
    // The vertex arrays and the buffers' GL objects.
    void Delete();
    void DeleteArrays();

    // Advances the ring and maps the first records of the new current buffer (waiting for its
    // fence first); Unmap fences it again.
    void* Map(std::uint32_t records);
    void Unmap(void* pointer);

    // Binds the vertex array of the current slot; a missing one is created from the vertices at
    // binding 0, the current buffer at binding 1 with divisor 1, and the element buffer when
    // there is one. Forgets the current model, whose vertex array is no longer bound.
    void Bind(coreVertexBuffer* vertices, const coreDataBuffer* indices);

    bool IsValid() const { return m_buffers[0].IsValid(); }
    std::uint8_t GetIndex() const { return m_index; }
    const coreVertexBuffer& GetBuffer(std::uint8_t index) const { return m_buffers[index]; }
    std::uint32_t GetVertexArray(std::uint8_t index) const { return m_arrays[index]; }

private:
    coreVertexBuffer m_buffers[CORE_INSTANCE_RING];
    std::uint32_t m_arrays[CORE_INSTANCE_RING] = {0u, 0u, 0u};
    std::uint8_t m_index = 0u; // of both the buffers and the vertex arrays, kept in step
    std::uint8_t m_recordSize = 0u;
};
