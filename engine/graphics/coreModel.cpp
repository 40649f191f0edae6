// Models: buffers, vertex arrays, the current model of each thread, and the draw calls.
#include "engine/graphics/coreModel.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"
#include "engine/graphics/coreGL.h"

namespace
{
// Vertex arrays belong to one context, so each thread keeps its own current model.
thread_local coreModel* t_current = nullptr;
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

    // TODO(5): import md5mesh and md3 files.
    file->ReleaseData();
    Core::Log->Warning("Model (%s) could not be loaded", file->GetPath().c_str());
    return CORE_BAD_DATA;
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
