// Models: buffers, vertex arrays, the current model of each thread, and the draw calls.
#include "engine/graphics/coreModel.h"

#include <cstddef>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreImport.h"
#include "engine/graphics/coreModelVertex.h"

static_assert(CORE_PACKING_INT_2_10_10_10_REV == GL_INT_2_10_10_10_REV && CORE_PACKING_BYTE == GL_BYTE, "packed types go to GL unchanged");

namespace
{
// Vertex arrays belong to one context, so each thread keeps its own current model.
thread_local coreModel* t_current = nullptr;

// True when the triangles are those a strip over the vertices in their order draws: triangle i
// is (i, i + 1, i + 2), with the first two swapped for odd i so that all keep one winding. A
// triangle may start at any of its corners; its winding is what counts.
bool IsStrip(const std::vector<std::uint16_t>& indices, std::size_t vertexCount)
{
    if (indices.empty()) return true;
    if (vertexCount < 3u || indices.size() != 3u * (vertexCount - 2u)) return false;

    for (std::size_t i = 0u; i + 2u < vertexCount; ++i)
    {
        const std::uint16_t* triangle = indices.data() + 3u * i;
        const std::uint16_t strip[3] = {static_cast<std::uint16_t>(i + (i % 2u)), static_cast<std::uint16_t>(i + 1u - (i % 2u)), static_cast<std::uint16_t>(i + 2u)};
        bool same = false;
        for (std::size_t start = 0u; start < 3u && !same; ++start)
        {
            same = triangle[0] == strip[start] && triangle[1] == strip[(start + 1u) % 3u] && triangle[2] == strip[(start + 2u) % 3u];
        }
        if (!same) return false;
    }
    return true;
}

// A file that exists but holds no bytes was reported by nobody; a missing one was by the file.
bool IsEmptyFile(const coreFile* file)
{
    if (file->GetSize() != 0u) return false;
    return file->GetPosition() == CORE_FILE_MEMORY || file->GetArchive() || coreUtility::FileExists(file->GetPath().c_str());
}
}

coreModel::coreModel()
: m_vertexArray(0u)
, m_vertexCount(0u)
, m_indexCount(0u)
, m_radius(0.0f)
, m_primitiveType(GL_TRIANGLES)
, m_indexType(0u)
{
}

coreModel::~coreModel()
{
    Unload();
    m_sync.Delete();
    m_indexBuffer.Delete();
    m_vertexBuffers.clear();
}

coreModel* coreModel::GetCurrent()
{
    return t_current;
}

coreStatus coreModel::Load(coreFile* file)
{
    if (m_sync.IsPending()) return m_sync.Check(0u, GL_SYNC_FLUSH_COMMANDS_BIT);
    if (!m_vertexBuffers.empty()) return CORE_BAD_STATE;
    if (!file) return CORE_BAD_ARGUMENT;

    file->LoadData();
    if (!file->GetData())
    {
        if (IsEmptyFile(file)) Core::Log->Warning("Model (%s) could not be loaded", file->GetPath().c_str());
        return CORE_FAILED_FILE;
    }

    // The import logs its own failure under the path (unknown extension, no vertex).
    coreImportMesh mesh;
    const coreStatus imported = ImportModel(file->GetPath().c_str(), file->GetData(), file->GetSize(), &mesh);
    file->ReleaseData();
    if (imported != CORE_OK) return CORE_BAD_DATA;

    const std::uint32_t vertexCount = static_cast<std::uint32_t>(mesh.vertices.size());
    const std::uint32_t indexCount = static_cast<std::uint32_t>(mesh.indices.size());
    m_name = file->GetPath();
    m_size = vertexCount * sizeof(coreImportVertex) + indexCount * sizeof(std::uint16_t);

    const coreModelBounds bounds = MeasureModel(mesh.vertices.data(), mesh.vertices.size());
    m_radius = bounds.radius;
    m_maximum = bounds.maximum;

    const coreVertexPacking packing = GLEW_ARB_vertex_type_2_10_10_10_rev ? CORE_PACKING_INT_2_10_10_10_REV : CORE_PACKING_BYTE;
    std::vector<coreModelVertex> vertices(mesh.vertices.size());
    PackModelVertices(mesh.vertices.data(), mesh.vertices.size(), packing, vertices.data());

    coreVertexBuffer* buffer = CreateVertexBuffer(vertexCount, sizeof(coreModelVertex), vertices.data(), CORE_BUFFER_STATIC);
    buffer->AddAttribute(0u, 3u, GL_FLOAT, offsetof(coreModelVertex, position));
    buffer->AddAttribute(1u, 2u, GL_UNSIGNED_SHORT, offsetof(coreModelVertex, texCoord));
    buffer->AddAttribute(2u, 4u, packing, offsetof(coreModelVertex, normal));
    buffer->AddAttribute(3u, 4u, packing, offsetof(coreModelVertex, tangent));

    // A model of up to four vertices whose triangles are those of the strip in vertex order is
    // drawn as that strip, without indices; any other keeps its triangles.
    if (vertexCount <= 4u && IsStrip(mesh.indices, vertexCount))
        m_primitiveType = GL_TRIANGLE_STRIP;
    else
        CreateIndexBuffer(indexCount, sizeof(std::uint16_t), mesh.indices.data(), CORE_BUFFER_STATIC);

    Core::Log->Info("Model (%s) loaded", m_name.c_str());
    return m_sync.Create() ? CORE_PENDING : CORE_OK;
}

coreVertexBuffer* coreModel::CreateVertexBuffer(std::uint32_t vertexCount, std::uint8_t vertexSize, const void* data, coreBufferStorage storage)
{
    if (m_vertexBuffers.empty()) m_vertexCount = vertexCount;

    auto buffer = std::make_unique<coreVertexBuffer>();
    buffer->Create(vertexCount, vertexSize, data, storage);
    m_vertexBuffers.push_back(std::move(buffer));

    // The creation bound the buffer behind the vertex-array state the caches assume.
    Disable(false);
    return m_vertexBuffers.back().get();
}

void coreModel::CreateIndexBuffer(std::uint32_t indexCount, std::uint8_t indexSize, const void* data, coreBufferStorage storage)
{
    m_indexCount = indexCount;
    m_indexType = (indexSize == 1u) ? GL_UNSIGNED_BYTE : ((indexSize == 2u) ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT);

    // The element binding belongs to the bound vertex array: none may be bound now.
    Disable(true);
    m_indexBuffer.Create(GL_ELEMENT_ARRAY_BUFFER, indexCount * indexSize, data, storage);
    coreDataBuffer::Unbind(GL_ELEMENT_ARRAY_BUFFER, false);
}

void coreModel::Enable(coreModel* model)
{
    if (t_current == model) return;
    t_current = model;
    if (!model) return;

    if (model->m_vertexArray)
    {
        glBindVertexArray(model->m_vertexArray);
        return;
    }
    if (GLEW_ARB_vertex_array_object)
    {
        glGenVertexArrays(1, &model->m_vertexArray);
        glBindVertexArray(model->m_vertexArray);
    }

    for (std::size_t i = 0u; i < model->m_vertexBuffers.size(); ++i) model->m_vertexBuffers[i]->Activate(static_cast<std::uint8_t>(i));
    if (model->m_indexBuffer.IsValid()) coreDataBuffer::Bind(GL_ELEMENT_ARRAY_BUFFER, model->m_indexBuffer.GetBuffer());
}

void coreModel::Disable(bool unbind)
{
    t_current = nullptr;
    if (unbind)
    {
        if (GLEW_ARB_vertex_array_object)
        {
            glBindVertexArray(0u);
        }
        else
        {
            coreDataBuffer::Unbind(GL_ARRAY_BUFFER, true);
            coreDataBuffer::Unbind(GL_ELEMENT_ARRAY_BUFFER, true);
            return;
        }
    }
    coreDataBuffer::Unbind(GL_ARRAY_BUFFER, false);
    coreDataBuffer::Unbind(GL_ELEMENT_ARRAY_BUFFER, false);
}

void coreModel::DrawArrays() const
{
    glDrawArrays(m_primitiveType, 0, static_cast<GLsizei>(m_vertexCount));
}

void coreModel::DrawElements() const
{
    glDrawRangeElements(m_primitiveType, 0u, m_vertexCount, static_cast<GLsizei>(m_indexCount), m_indexType, nullptr);
}

void coreModel::DrawArraysInstanced(std::uint32_t instances) const
{
    glDrawArraysInstanced(m_primitiveType, 0, static_cast<GLsizei>(m_vertexCount), static_cast<GLsizei>(instances));
}

void coreModel::DrawElementsInstanced(std::uint32_t instances) const
{
    glDrawElementsInstanced(m_primitiveType, static_cast<GLsizei>(m_indexCount), m_indexType, nullptr, static_cast<GLsizei>(instances));
}

coreStatus coreModel::Unload()
{
    if (m_vertexBuffers.empty()) return CORE_BAD_STATE;

    if (t_current == this) Disable(true);
    for (std::unique_ptr<coreVertexBuffer>& buffer : m_vertexBuffers) buffer->Delete();
    m_vertexBuffers.clear();
    m_indexBuffer.Delete();
    if (m_vertexArray)
    {
        glDeleteVertexArrays(1, &m_vertexArray);
        m_vertexArray = 0u;
    }
    if (!m_name.empty()) Core::Log->Info("Model (%s) unloaded", m_name.c_str());

    m_sync.Delete();
    m_name.clear();
    m_size = 0u;
    m_vertexCount = m_indexCount = 0u;
    m_radius = 0.0f;
    m_primitiveType = GL_TRIANGLES;
    m_indexType = 0u;
    return CORE_OK;
}
