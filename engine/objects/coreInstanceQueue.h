// Draws of 3D objects in the order they are queued, sent as few instanced draws: objects of one
// kind (model, textures and program) share a draw as long as nothing queued between them covers
// the same part of the screen, so the picture is exactly that of drawing them one by one.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/coreMatrix.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreTexture.h"
#include "engine/objects/coreInstanceRing.h"

class coreModel;
class coreObject3D;

// Per-object record of an instanced draw: the uniforms coreObject3D::Render sends, the colour in
// full floats, so an instance reads exactly the values a draw of its own would.
struct coreQueueInstance final
{
    coreVector3 position;
    coreVector3 size;
    coreVector4 rotation;
    coreVector4 color;
    coreVector4 texParam; // texture size x, y, offset x, y
};
static_assert(sizeof(coreQueueInstance) == 72u, "instance record: 3 + 3 + 4 + 4 + 4 floats");

// A part of the screen in clip coordinates (-1 to 1 across the window); touching edges count as
// overlapping.
struct coreScreenRect final
{
    float left, bottom, right, top;

    bool Overlaps(const coreScreenRect& other) const { return left <= other.right && other.left <= right && bottom <= other.top && other.bottom <= top; }
};

// Main thread only. The objects and program pointers given to Add must live until Clear.
class coreInstanceQueue final : public coreResourceRelation
{
public:
    // The programs may draw up to margin world units outside an object's bounding sphere (a
    // shell around the model, a decal lifted off the floor).
    explicit coreInstanceQueue(float margin = 0.0f);
    ~coreInstanceQueue() override;

    coreInstanceQueue(const coreInstanceQueue&) = delete;
    coreInstanceQueue& operator=(const coreInstanceQueue&) = delete;

    // Queues the object as coreObject3D::Render with the program would draw it now; instanced is
    // that program compiled with the instancing option. What Render would skip is skipped.
    void Add(coreObject3D* object, const coreResourcePtr<coreProgram>& program, const coreResourcePtr<coreProgram>& instanced);
    // Draws everything queued since the last Clear; a second call draws the same again (with
    // other GL state, such as the other faces culled).
    void Render();
    void Clear();

    void Reset(bool init) override;

    // The draws for objects of the given kinds and screen parts, in drawing order, each the
    // indices of its objects in queue order. An object joins the last draw of its kind unless
    // an object of a later draw overlaps it; then it starts a new draw at the end.
    static std::vector<std::vector<std::uint32_t>> Group(const std::vector<std::uint32_t>& kinds, const std::vector<coreScreenRect>& rects);
    // The part of the screen a sphere can cover under the view-projection matrix (vectors
    // multiplied as rows); unbounded when the sphere reaches behind the camera.
    static coreScreenRect ProjectSphere(const coreVector3& center, float radius, const coreMatrix4& viewProjection);

    // For tests: false draws every object by itself, as on contexts without instancing.
    static void SetInstancing(bool allowed);

    std::uint32_t GetNumObjects() const { return static_cast<std::uint32_t>(m_entries.size()); }
    // The instanced draws of the last Render (0 when it drew object by object).
    std::uint32_t GetNumDraws() const { return m_draws; }

private:
    struct Entry
    {
        coreObject3D* object;
        const coreResourcePtr<coreProgram>* program;
        const coreResourcePtr<coreProgram>* instanced;
        std::uint32_t kind;
    };
    struct Kind
    {
        const coreModel* model;
        const coreResourceHandle* textures[CORE_TEXTURE_UNITS];
        const coreResourceHandle* program;
    };
    struct Draw
    {
        std::vector<std::uint32_t> entries;
        std::uint32_t first; // its first record in the instance buffer
    };
    // A vertex array of one model with the instance attributes, made on its first use.
    struct ModelArray
    {
        const coreModel* model;
        std::uint32_t vertices; // the GL buffers it was made with; other names mean a reload
        std::uint32_t indices;
        std::uint32_t array;
    };

    // Groups the queue and writes its records; false when there is nothing to draw instanced.
    bool Build();
    // Binds the model's vertex array with the instance attributes from the record on.
    void Bind(const coreModel* model, std::uint32_t first);
    void RenderEach(const std::vector<std::uint32_t>& entries) const;
    void RenderAll() const;
    void DeleteArrays();

    float m_margin;
    coreMatrix4 m_viewProjection;
    std::vector<Entry> m_entries;
    std::vector<coreScreenRect> m_rects;
    std::vector<Kind> m_kinds;
    std::vector<Draw> m_batches;
    bool m_built;
    std::uint32_t m_draws;
    coreInstanceRing m_ring;
    std::uint32_t m_capacity;
    std::vector<ModelArray> m_arrays;

    static bool s_instancing;
};
