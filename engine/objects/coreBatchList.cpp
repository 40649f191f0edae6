// Batch lists: the object list with its growth rule, moving and sorting, and drawing through a
// ring of instance buffers or object by object.
#include "engine/objects/coreBatchList.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreModel.h"
#include "engine/objects/coreObject3D.h"

coreBatchList::coreBatchList(std::uint32_t capacity)
    : m_capacity(capacity)
    , m_visible(0u)
    , m_dirty(false)
{
    m_objects.reserve(capacity);
    // Buffers are made here only if the capacity reaches CORE_BATCHLIST_INSTANCE_THRESHOLD; a
    // smaller list has none until it grows.
    Reset(true);
}

coreBatchList::~coreBatchList()
{
    m_objects.clear();
    Reset(false);
}

void coreBatchList::Rebuild()
{
    // The delete has to come first: Reset(true) returns early while the ring is valid and would
    // keep the buffers of the old capacity.
    Reset(false);
    Reset(true);
}

void coreBatchList::AddObject(coreObject3D* object)
{
    if (m_objects.size() >= m_capacity)
    {
        // A capacity of 100 becomes 151, then 227; the added 1 lets a list of capacity 0 grow too.
        m_capacity += m_capacity / 2u + 1u;
        m_objects.reserve(m_capacity);
        Rebuild();
    }
    m_objects.push_back(object);
    m_dirty = true;
}

void coreBatchList::RemoveObject(coreObject3D* object)
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end()) return;
    m_objects.erase(it);
    m_dirty = true;
    if (m_objects.empty()) m_instances.DeleteArrays();
}

void coreBatchList::Clear()
{
    m_objects.clear();
    m_visible = 0u;
    m_dirty = true;
    m_instances.DeleteArrays();
}

void coreBatchList::Reallocate(std::uint32_t capacity)
{
    // Keeps m_capacity at or above the number of objects, so WriteInstances never maps more
    // records than the ring was created for.
    if (capacity == m_capacity || capacity < m_objects.size()) return;
    m_capacity = capacity;
    m_objects.reserve(m_capacity);
    Rebuild();
}

void coreBatchList::MoveAll()
{
    m_visible = 0u;
    for (coreObject3D* object : m_objects)
    {
        // Counted before the object moves; Render counts again, so a flag changed during the moves
        // is still respected.
        if (object->GetEnable() & CORE_OBJECT_ENABLE_RENDER) ++m_visible;
        object->Move();
    }
    m_dirty = true;
}

// Each call is a single pass, so the order settles over several frames: opaque objects at squared
// distances 9, 4, 1 become 4, 1, 9, and 1, 4, 9 on the next call if nothing moves.
void coreBatchList::MoveSorted()
{
    const coreVector3& camera = Core::Graphics->GetCamPosition();

    // One pass of a bubble sort: the slot compared last, its distance, and whether the
    // transparent part of the list has started.
    m_visible = 0u;
    std::size_t previous = 0u;
    float previousDistance = 0.0f;
    bool transparentSeen = false;

    for (std::size_t i = 0u; i < m_objects.size(); ++i)
    {
        coreObject3D* object = m_objects[i];
        if (object->GetEnable() & CORE_OBJECT_ENABLE_RENDER) ++m_visible;
        // Unlike in MoveAll, an object without the move flag is not moved. It keeps its slot and
        // is left out of the comparison, so previous may lie further back than i - 1.
        if (!(object->GetEnable() & CORE_OBJECT_ENABLE_MOVE)) continue;

        object->Move();
        const float distance = (object->GetPosition() - camera).LengthSq();

        if (object->GetAlpha() < 1.0f)
        {
            // The first transparent object is accepted without a comparison, because
            // previousDistance does not yet belong to a transparent one.
            if (!transparentSeen || previousDistance >= distance)
            {
                previousDistance = distance;
                transparentSeen = true;
            }
            else
            {
                // The object compared last now sits in slot i, so previousDistance stays as it is
                // and only previous advances.
                std::swap(m_objects[i], m_objects[previous]);
            }
        }
        else if (!transparentSeen && previousDistance <= distance)
        {
            previousDistance = distance;
        }
        else
        {
            // Reached by an opaque object nearer than the previous one, or by one that follows a
            // transparent object, which is thereby carried towards the end.
            std::swap(m_objects[i], m_objects[previous]);
        }
        previous = i;
    }
    m_dirty = true;
}

void coreBatchList::WriteInstances()
{
    auto* records = static_cast<coreBatchInstance*>(m_instances.Map(m_visible));
    if (records)
    {
        std::uint32_t written = 0u;
        for (const coreObject3D* object : m_objects)
        {
            // Ends the search once the counted objects are written, and keeps the writes inside
            // the mapped range.
            if (written == m_visible) break;
            if (!(object->GetEnable() & CORE_OBJECT_ENABLE_RENDER)) continue;

            coreBatchInstance& record = records[written++];
            record.position = object->GetPosition();
            record.size = object->GetSize();
            record.rotation = object->GetRotation();
            coreInstanceRing::PackColor(object->GetColor4(), record.color);
            record.texParam = coreVector4(object->GetTexSize().x, object->GetTexSize().y, object->GetTexOffset().x, object->GetTexOffset().y);
        }
    }
    m_instances.Unmap(records);
    m_dirty = false;
}

std::uint32_t coreBatchList::CountVisible() const
{
    std::uint32_t visible = 0u;
    for (const coreObject3D* object : m_objects)
    {
        if (object->GetEnable() & CORE_OBJECT_ENABLE_RENDER) ++visible;
    }
    return visible;
}

void coreBatchList::Render(const coreResourcePtr<coreProgram>& program)
{
    if (m_objects.empty()) return;

    // What the list holds now is drawn: objects added or removed since the move change the
    // count, and the instance data is written again for them.
    const std::uint32_t visible = CountVisible();
    if (visible != m_visible)
    {
        m_visible = visible;
        m_dirty = true;
    }

    // The visible count decides, not the list size: 99 visible objects are drawn one by one, 100
    // with one call.
    if (!m_instances.IsValid() || m_visible < CORE_BATCHLIST_INSTANCE_THRESHOLD)
    {
        for (coreObject3D* object : m_objects) object->Render(program);
        return;
    }

    // One draw of the first object's model for all of them; nothing when it cannot be drawn.
    const coreObject3D* first = m_objects.front();
    const coreResourcePtr<coreModel>& model = first->GetModel();
    if (!model.IsUsable() || !model->GetVertexBuffer(0u) || !program.IsUsable() || !program->Enable()) return;

    for (std::uint8_t unit = 0u; unit < CORE_TEXTURE_UNITS; ++unit)
    {
        if (first->GetTexture(unit).IsUsable()) coreTexture::Enable(unit, first->GetTexture(unit).Get());
    }

    // Skipped when nothing changed, so a second Render after the same move reuses the records
    // already written.
    if (m_dirty) WriteInstances();

    const bool indexed = model->GetIndexBuffer().IsValid();
    m_instances.Bind(model->GetVertexBuffer(0u), indexed ? &model->GetIndexBuffer() : nullptr);
    if (indexed)
        model->DrawElementsInstanced(m_visible);
    else
        model->DrawArraysInstanced(m_visible);
}

void coreBatchList::SetProgram(const char* name)
{
    m_program = coreResourcePtr<coreProgram>(name ? Core::ResourceManager->Load<coreProgram>(name, true, nullptr) : nullptr);
}

void coreBatchList::ReleaseResources()
{
    m_program = coreResourcePtr<coreProgram>();
}

void coreBatchList::Reset(bool init)
{
    if (!init)
    {
        m_instances.Delete();
        return;
    }
    // A capacity below the threshold could never reach the instanced path, so no buffers are made
    // for it.
    if (m_instances.IsValid() || m_capacity < CORE_BATCHLIST_INSTANCE_THRESHOLD || !coreInstanceRing::IsSupported()) return;

    // Location, components, type and byte offset must match coreBatchInstance: the colour's 4
    // bytes at 40 put texParam at 44, and its 16 bytes end the record at 60.
    m_instances.Create(m_capacity, sizeof(coreBatchInstance),
                       {{4u, 3u, GL_FLOAT, 0u}, {5u, 3u, GL_FLOAT, 12u}, {6u, 4u, GL_FLOAT, 24u}, {7u, 4u, GL_UNSIGNED_BYTE, 40u}, {8u, 4u, GL_FLOAT, 44u}});
    // The new buffers hold no records yet, so the next instanced draw has to write them.
    m_dirty = true;
}
