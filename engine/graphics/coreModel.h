// The mesh resource: vertex buffers, an optional index buffer and a vertex array object, with
// the draw calls that render it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreDataBuffer.h"
#include "engine/graphics/coreSync.h"
#include "engine/graphics/coreVertexBuffer.h"

class coreModel final : public coreResource
{
public:
    coreModel();
    ~coreModel() override;

    // Imports an md5mesh or md3 file, packs its vertices and uploads them behind a fence.
    coreStatus Load(coreFile* file) override;
    coreStatus Unload() override;

    // Owners that build a model themselves: the first buffer sets the vertex count; the caller
    // adds its attributes. The buffer is owned by the model.
    coreVertexBuffer* CreateVertexBuffer(std::uint32_t vertexCount, std::uint8_t vertexSize, const void* data, coreBufferStorage storage);
    void CreateIndexBuffer(std::uint32_t indexCount, std::uint8_t indexSize, const void* data, coreBufferStorage storage);

    // The current model of the calling thread (whose vertex array is bound).
    static void Enable(coreModel* model);
    static void Disable(bool unbind);
    static coreModel* GetCurrent();

    // Draw calls on the current model; the caller has enabled it and a program.
    void DrawArrays() const;
    void DrawElements() const;
    void DrawArraysInstanced(std::uint32_t instances) const;
    void DrawElementsInstanced(std::uint32_t instances) const;

    coreVertexBuffer* GetVertexBuffer(std::size_t index) const { return index < m_vertexBuffers.size() ? m_vertexBuffers[index].get() : nullptr; }
    const coreDataBuffer& GetIndexBuffer() const { return m_indexBuffer; }
    std::uint32_t GetNumVertices() const { return m_vertexCount; }
    std::uint32_t GetNumIndices() const { return m_indexCount; }
    // Written by the load: other threads read it only after the handle has left the pending
    // status, which publishes it.
    float GetRadius() const { return m_radius; }
    const coreVector3& GetMaximum() const { return m_maximum; }
    std::uint32_t GetPrimitiveType() const { return m_primitiveType; }
    std::uint32_t GetIndexType() const { return m_indexType; }
    void SetPrimitiveType(std::uint32_t type) { m_primitiveType = type; }

private:
    std::uint32_t m_vertexArray;
    std::vector<std::unique_ptr<coreVertexBuffer>> m_vertexBuffers;
    coreDataBuffer m_indexBuffer;
    std::uint32_t m_vertexCount;
    std::uint32_t m_indexCount;
    float m_radius;
    coreVector3 m_maximum;
    std::uint32_t m_primitiveType;
    std::uint32_t m_indexType;
    coreSync m_sync;
};
