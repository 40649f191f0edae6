// Many 3D objects that share one model and one set of textures, drawn with one instanced call
// when enough of them are visible; the list does not own its objects.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreProgram.h"
#include "engine/objects/coreInstanceRing.h"

class coreObject3D;

// Fewer visible objects than this are drawn one by one.
constexpr std::uint32_t CORE_BATCHLIST_INSTANCE_THRESHOLD = 100u;

// Per-object record of the instance buffers: the uniforms of coreObject3D::Render.
struct coreBatchInstance final
{
    coreVector3 position;
    coreVector3 size;
    coreVector4 rotation;
    std::uint8_t color[4];
    coreVector4 texParam; // texture size x, y, offset x, y
};
static_assert(sizeof(coreBatchInstance) == 60u, "instance record: 3 + 3 + 4 floats, 4 bytes, 4 floats");

// Main thread only. All objects are expected to share the first object's model; textures are
// taken from the first object.
class coreBatchList final : public coreResourceRelation
{
public:
    explicit coreBatchList(std::uint32_t capacity);
    ~coreBatchList() override;

    coreBatchList(const coreBatchList&) = delete;
    coreBatchList& operator=(const coreBatchList&) = delete;

    // A full list grows to capacity + capacity / 2 + 1 and rebuilds its buffers first. Objects
    // added or removed after the frame's move are drawn (or left out) by the next render.
    void AddObject(coreObject3D* object);
    // The first occurrence; an emptied list deletes its vertex arrays.
    void RemoveObject(coreObject3D* object);
    void Clear();
    // Ignored when equal to the capacity or below the number of objects.
    void Reallocate(std::uint32_t capacity);

    // Counts the render-enabled objects and moves every object.
    void MoveAll();
    // The same, plus one bubble-sort pass for blending: opaque objects near to far, then
    // transparent ones (alpha below 1) far to near, by distance to the camera.
    void MoveSorted();

    // Draws the render-enabled objects the list holds now, with the data of their last move.
    void Render(const coreResourcePtr<coreProgram>& program);
    void Render() { Render(m_program); }

    void SetProgram(const char* name);
    void ReleaseResources();

    void Reset(bool init) override;

    const std::vector<coreObject3D*>& GetObjects() const { return m_objects; }
    std::uint32_t GetCapacity() const { return m_capacity; }
    std::uint32_t GetVisible() const { return m_visible; }
    const coreResourcePtr<coreProgram>& GetProgram() const { return m_program; }
    const coreInstanceRing& GetInstances() const { return m_instances; }

private:
    // The GL objects for the current capacity.
    void Rebuild();
    // Writes the render-enabled objects into the next instance buffer.
    void WriteInstances();
    // The render-enabled objects of the list.
    std::uint32_t CountVisible() const;

    std::vector<coreObject3D*> m_objects;
    std::uint32_t m_capacity;
    std::uint32_t m_visible;
    coreResourcePtr<coreProgram> m_program;
    coreInstanceRing m_instances;
    bool m_dirty;
};
