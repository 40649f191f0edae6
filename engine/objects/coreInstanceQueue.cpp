// Instance queues: grouping queued objects into draws that keep their order where it shows,
// writing the records of all draws into one buffer of a ring, and drawing each group with one
// instanced call from its first record.
//
// Order only matters where two objects cover the same pixels: blending and the depth test
// combine them there in drawing order, and everywhere else each pixel sees one of them alone.
// So an object may move ahead of others that come before it in the queue, into the draw of an
// earlier object of its kind, when its screen part (of its bounding sphere, with a margin for
// rounding) overlaps none of the objects drawn in between. Objects of one draw keep their
// queue order, since an instanced draw renders its instances in order.
#include "engine/objects/coreInstanceQueue.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/foundation/Core.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreModel.h"
#include "engine/graphics/coreTexture.h"
#include "engine/objects/coreObject3D.h"

namespace
{
// Clip-space w below which a corner counts as behind the camera.
constexpr float NEAR_W = 0.0001f;
// Pixels added around each screen part, for the difference between the rasteriser's arithmetic
// and the projection here.
constexpr float EDGE_PIXELS = 2.0f;
// Records of the smallest instance buffers.
constexpr std::uint32_t MIN_CAPACITY = 64u;
}

bool coreInstanceQueue::s_instancing = true;

coreInstanceQueue::coreInstanceQueue(float margin)
    : m_margin(margin)
    , m_built(false)
    , m_draws(0u)
    , m_capacity(0u)
{
}

coreInstanceQueue::~coreInstanceQueue()
{
    Reset(false);
}

void coreInstanceQueue::SetInstancing(bool allowed)
{
    s_instancing = allowed;
}

coreScreenRect coreInstanceQueue::ProjectSphere(const coreVector3& center, float radius, const coreMatrix4& viewProjection)
{
    constexpr float FAR = std::numeric_limits<float>::max();
    coreScreenRect rect = {FAR, FAR, -FAR, -FAR};

    // The sphere lies inside its cube, and the cube's picture inside the box of its corners'.
    for (int corner = 0; corner < 8; ++corner)
    {
        const coreVector4 point(center.x + ((corner & 1) ? radius : -radius), center.y + ((corner & 2) ? radius : -radius), center.z + ((corner & 4) ? radius : -radius), 1.0f);
        const coreVector4 clip = point * viewProjection;
        if (!(clip.w > NEAR_W)) return {-FAR, -FAR, FAR, FAR};
        const float x = clip.x / clip.w, y = clip.y / clip.w;
        rect = {std::min(rect.left, x), std::min(rect.bottom, y), std::max(rect.right, x), std::max(rect.top, y)};
    }
    return rect;
}

std::vector<std::vector<std::uint32_t>> coreInstanceQueue::Group(const std::vector<std::uint32_t>& kinds, const std::vector<coreScreenRect>& rects)
{
    std::vector<std::vector<std::uint32_t>> draws;
    std::vector<std::uint32_t> drawKinds;

    for (std::uint32_t i = 0u; i < kinds.size(); ++i)
    {
        // Back from the last draw: the first of the same kind takes the object, unless a draw
        // passed on the way holds an object that overlaps it.
        std::size_t target = draws.size();
        for (std::size_t d = draws.size(); d-- > 0u;)
        {
            if (drawKinds[d] == kinds[i])
            {
                target = d;
                break;
            }
            const bool blocked = std::any_of(draws[d].begin(), draws[d].end(), [&](std::uint32_t other)
                                             { return rects[other].Overlaps(rects[i]); });
            if (blocked) break;
        }

        if (target == draws.size())
        {
            draws.emplace_back();
            drawKinds.push_back(kinds[i]);
        }
        draws[target].push_back(i);
    }
    return draws;
}

void coreInstanceQueue::Add(coreObject3D* object, const coreResourcePtr<coreProgram>& program, const coreResourcePtr<coreProgram>& instanced)
{
    // The tests of coreObject3D::Prepare, so the queue draws what the object itself would.
    if (!object || !(object->GetEnable() & CORE_OBJECT_ENABLE_RENDER) || !object->GetModel().IsUsable()) return;
    if (!program.IsUsable() || program->GetStatus() != CORE_PROGRAM_USABLE) return;

    if (m_entries.empty()) m_viewProjection = Core::Graphics->GetCamera() * Core::Graphics->GetPerspective();

    Kind kind = {object->GetModel().Get(), {}, instanced.GetHandle()};
    for (std::uint8_t unit = 0u; unit < CORE_TEXTURE_UNITS; ++unit) kind.textures[unit] = object->GetTexture(unit).GetHandle();
    const auto found = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const Kind& other)
                                    { return std::memcmp(&other, &kind, sizeof(Kind)) == 0; });
    const std::uint32_t kindIndex = static_cast<std::uint32_t>(found - m_kinds.begin());
    if (found == m_kinds.end()) m_kinds.push_back(kind);

    const coreVector3& size = object->GetSize();
    const float radius = object->GetModel()->GetRadius() * std::max({std::abs(size.x), std::abs(size.y), std::abs(size.z)}) + m_margin;
    coreScreenRect rect = ProjectSphere(object->GetPosition(), radius, m_viewProjection);

    const coreVector4& resolution = Core::Graphics->GetResolution();
    const float edgeX = 2.0f * EDGE_PIXELS * resolution.z, edgeY = 2.0f * EDGE_PIXELS * resolution.w;
    rect = {rect.left - edgeX, rect.bottom - edgeY, rect.right + edgeX, rect.top + edgeY};

    m_entries.push_back({object, &program, &instanced, kindIndex});
    m_rects.push_back(rect);
    m_built = false;
}

void coreInstanceQueue::Clear()
{
    m_entries.clear();
    m_rects.clear();
    m_kinds.clear();
    m_batches.clear();
    m_built = false;
}

void coreInstanceQueue::RenderEach(const std::vector<std::uint32_t>& entries) const
{
    for (std::uint32_t index : entries) m_entries[index].object->Render(*m_entries[index].program);
}

void coreInstanceQueue::RenderAll() const
{
    for (const Entry& entry : m_entries) entry.object->Render(*entry.program);
}

bool coreInstanceQueue::Build()
{
    std::vector<std::uint32_t> kinds(m_entries.size());
    for (std::size_t i = 0u; i < m_entries.size(); ++i) kinds[i] = m_entries[i].kind;

    m_batches.clear();
    std::uint32_t records = 0u;
    for (std::vector<std::uint32_t>& entries : Group(kinds, m_rects))
    {
        m_batches.push_back({std::move(entries), records});
        records += static_cast<std::uint32_t>(m_batches.back().entries.size());
    }

    if (records > m_capacity)
    {
        m_capacity = std::max({records, MIN_CAPACITY, m_capacity + m_capacity / 2u + 1u});
        m_ring.Create(m_capacity, sizeof(coreQueueInstance),
                      {{4u, 3u, GL_FLOAT, 0u}, {5u, 3u, GL_FLOAT, 12u}, {6u, 4u, GL_FLOAT, 24u}, {7u, 4u, GL_FLOAT, 40u}, {8u, 4u, GL_FLOAT, 56u}});
    }

    auto* output = static_cast<coreQueueInstance*>(m_ring.Map(records));
    if (!output) return false;
    for (const Draw& draw : m_batches)
    {
        for (std::uint32_t index : draw.entries)
        {
            const coreObject3D& object = *m_entries[index].object;
            *output++ = {object.GetPosition(), object.GetSize(), object.GetRotation(), object.GetColor4(),
                         coreVector4(object.GetTexSize().x, object.GetTexSize().y, object.GetTexOffset().x, object.GetTexOffset().y)};
        }
    }
    m_ring.Unmap(output - records);
    return true;
}

void coreInstanceQueue::Bind(const coreModel* model, std::uint32_t first)
{
    const coreVertexBuffer* vertices = model->GetVertexBuffer(0u);
    const std::uint32_t indices = model->GetIndexBuffer().GetBuffer();
    const std::uint32_t binding = [&]
    {
        std::uint32_t count = 0u;
        while (model->GetVertexBuffer(count)) ++count;
        return count;
    }();
    const coreVertexBuffer& instances = m_ring.GetBuffer(m_ring.GetIndex());
    const std::uint32_t offset = first * sizeof(coreQueueInstance);

    // The element binding belongs to the vertex array: the caches must not skip it below.
    coreModel::Disable(false);

    auto found = std::find_if(m_arrays.begin(), m_arrays.end(), [&](const ModelArray& array)
                              { return array.model == model; });
    if (found != m_arrays.end() && (found->vertices != vertices->GetBuffer() || found->indices != indices))
    {
        glDeleteVertexArrays(1, &found->array);
        m_arrays.erase(found);
        found = m_arrays.end();
    }

    if (found == m_arrays.end())
    {
        ModelArray array = {model, vertices->GetBuffer(), indices, 0u};
        glGenVertexArrays(1, &array.array);
        glBindVertexArray(array.array);
        for (std::uint32_t i = 0u; i < binding; ++i) model->GetVertexBuffer(i)->Activate(static_cast<std::uint8_t>(i));
        if (indices) coreDataBuffer::Bind(GL_ELEMENT_ARRAY_BUFFER, indices);
        if (GLEW_ARB_vertex_attrib_binding)
        {
            // The instance attributes' formats; the buffer and its offset follow per draw.
            const_cast<coreVertexBuffer&>(instances).Activate(static_cast<std::uint8_t>(binding));
            glVertexBindingDivisor(binding, 1u);
        }
        m_arrays.push_back(array);
    }
    else
    {
        glBindVertexArray(found->array);
    }

    if (GLEW_ARB_vertex_attrib_binding)
    {
        glBindVertexBuffer(binding, instances.GetBuffer(), static_cast<GLintptr>(offset), instances.GetStride());
    }
    else
    {
        coreDataBuffer::Bind(GL_ARRAY_BUFFER, instances.GetBuffer());
        for (const coreVertexBuffer::Attribute& attribute : instances.GetAttributes())
        {
            glEnableVertexAttribArray(attribute.location);
            glVertexAttribPointer(attribute.location, attribute.components, attribute.type, coreVertexBuffer::IsNormalised(attribute.type), instances.GetStride(),
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset + attribute.offset)));
            glVertexAttribDivisor(attribute.location, 1u);
        }
    }
    coreModel::Disable(false);
}

void coreInstanceQueue::Render()
{
    m_draws = 0u;
    if (m_entries.empty()) return;

    if (!s_instancing || !coreInstanceRing::IsSupported())
    {
        RenderAll();
        return;
    }
    if (!m_built) m_built = Build();
    if (!m_built)
    {
        RenderAll();
        return;
    }

    for (const Draw& draw : m_batches)
    {
        const Entry& first = m_entries[draw.entries.front()];
        const coreResourcePtr<coreProgram>& program = *first.instanced;
        const coreModel* model = first.object->GetModel().Get();

        // A model without vertices draws nothing either way; a program still linking draws
        // the objects one by one meanwhile.
        if (!model->GetVertexBuffer(0u)) continue;
        if (!program.IsUsable() || !program->Enable())
        {
            RenderEach(draw.entries);
            continue;
        }

        for (std::uint8_t unit = 0u; unit < CORE_TEXTURE_UNITS; ++unit)
        {
            const coreResourcePtr<coreTexture>& texture = first.object->GetTexture(unit);
            if (texture.IsUsable()) coreTexture::Enable(unit, texture.Get());
        }

        Bind(model, draw.first);
        const std::uint32_t count = static_cast<std::uint32_t>(draw.entries.size());
        if (model->GetIndexBuffer().IsValid())
            model->DrawElementsInstanced(count);
        else
            model->DrawArraysInstanced(count);
        ++m_draws;
    }
}

void coreInstanceQueue::DeleteArrays()
{
    for (ModelArray& array : m_arrays) glDeleteVertexArrays(1, &array.array);
    m_arrays.clear();
}

void coreInstanceQueue::Reset(bool init)
{
    if (init) return;
    // Made again on first use.
    DeleteArrays();
    m_ring.Delete();
    m_capacity = 0u;
    m_built = false;
}
