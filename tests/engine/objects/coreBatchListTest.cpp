// Tests of batch lists: growth, sorting for blending, and drawing many objects with one
// instanced call from a reused ring of instance buffers, with pixels read back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreBatchList.h"
#include "engine/objects/coreObject3D.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
constexpr int COLUMNS = 40;
constexpr int ROWS = 25;

// A grid of quads over the window in clip coordinates, each with its own colour, drawn by the
// test programs that take position and size as clip coordinates.
struct Grid
{
    std::vector<std::unique_ptr<coreObject3D>> objects;
    coreBatchList list;

    Grid(int count, std::uint32_t capacity)
        : list(capacity)
    {
        for (int i = 0; i < count; ++i)
        {
            auto object = std::make_unique<coreObject3D>();
            object->DefineModel("batch_quad");
            const float column = static_cast<float>(i % COLUMNS), row = static_cast<float>(i / COLUMNS);
            object->SetPosition(coreVector3(-1.0f + (column + 0.5f) * 2.0f / COLUMNS, -1.0f + (row + 0.5f) * 2.0f / ROWS, 0.0f));
            object->SetSize(coreVector3(1.6f / COLUMNS, 1.6f / ROWS, 1.0f));
            // A quarter step above each byte value, so both the byte packing (which truncates)
            // and the float path (which rounds) give the same byte.
            object->SetColor4(coreVector4((6.0f * column + 0.25f) / 255.0f, (10.0f * row + 0.25f) / 255.0f, 128.25f / 255.0f, 1.0f));
            list.AddObject(object.get());
            objects.push_back(std::move(object));
        }
    }

    coreTestPixel Expected(int i) const
    {
        return {6 * (i % COLUMNS), 10 * (i / COLUMNS), 128, 255};
    }
};

// The whole window read back at once, addressed like the grid.
class WindowPixels
{
public:
    WindowPixels()
        : m_width(static_cast<int>(Core::System->GetResolution().x))
        , m_height(static_cast<int>(Core::System->GetResolution().y))
        , m_bytes(static_cast<std::size_t>(m_width * m_height * 4))
    {
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_bytes.data());
    }

    coreTestPixel AtClip(const coreVector3& position) const
    {
        const int x = static_cast<int>((position.x + 1.0f) * 0.5f * static_cast<float>(m_width));
        const int y = static_cast<int>((position.y + 1.0f) * 0.5f * static_cast<float>(m_height));
        const std::uint8_t* p = &m_bytes[static_cast<std::size_t>((y * m_width + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_bytes;
};

coreTestEngine::Options NoWindow()
{
    coreTestEngine::Options options;
    options.resourceManager = true;
    return options;
}

// Programs for both paths: per-object uniforms, and the same values as instance attributes.
struct Programs
{
    coreResourcePtr<coreModel> model = coreTestQuadModel("batch_quad", true);
    coreResourcePtr<coreProgram> single = coreTestProgram("object_3d_program", "object_3d.vert", "color_3d.frag");
    coreResourcePtr<coreProgram> instanced = coreTestProgram("instanced_3d_program", "instanced_3d.vert", "color_3d.frag");

    bool Load() { return coreLoadUntilUsable(single) && coreLoadUntilUsable(instanced); }
};

const coreTestPixel BLACK = {0, 0, 0, 255};
}

// Tests of the instanced path alone: a list of 100 objects and both programs.
class coreBatchListInstanced : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!coreInstanceRing::IsSupported()) GTEST_SKIP() << "no instancing on this context";
        ASSERT_TRUE(programs.Load());
    }

    coreTestEngine engine{coreRenderOptions()};
    Programs programs;
    Grid grid{100, 100u};
    const coreInstanceRing& ring = grid.list.GetInstances();
};

TEST(coreBatchList, GrowsByHalfItsCapacityPlusOne)
{
    coreTestEngine engine(NoWindow());
    coreBatchList list(10u);
    std::vector<coreObject3D> objects(26u);

    const struct
    {
        std::size_t count;
        std::uint32_t capacity;
    } steps[] = {{10u, 10u}, {11u, 16u}, {16u, 16u}, {17u, 25u}, {26u, 38u}};
    std::size_t added = 0u;
    for (const auto& step : steps)
    {
        while (added < step.count) list.AddObject(&objects[added++]);
        EXPECT_EQ(list.GetCapacity(), step.capacity) << step.count;
    }
    EXPECT_EQ(list.GetObjects().size(), 26u);
    EXPECT_EQ(list.GetObjects()[25], &objects[25]);
}

TEST(coreBatchList, ReallocateNeverDropsBelowTheObjectCount)
{
    coreTestEngine engine(NoWindow());
    coreBatchList list(8u);
    std::vector<coreObject3D> objects(5u);
    for (coreObject3D& object : objects) list.AddObject(&object);

    const struct
    {
        std::uint32_t request;
        std::uint32_t capacity;
    } cases[] = {{4u, 8u}, {8u, 8u}, {5u, 5u}, {40u, 40u}};
    for (const auto& row : cases)
    {
        list.Reallocate(row.request);
        EXPECT_EQ(list.GetCapacity(), row.capacity) << row.request;
    }

    // Removing takes the first occurrence; removing what is not there changes nothing.
    list.AddObject(&objects[0]);
    list.RemoveObject(&objects[0]);
    EXPECT_EQ(list.GetObjects().size(), 5u);
    EXPECT_EQ(list.GetObjects().front(), &objects[1]);
    EXPECT_EQ(list.GetObjects().back(), &objects[0]);
    coreObject3D stranger;
    list.RemoveObject(&stranger);
    EXPECT_EQ(list.GetObjects().size(), 5u);
    list.Clear();
    EXPECT_TRUE(list.GetObjects().empty());
}

TEST(coreBatchList, InstanceBuffersNeedACapacityOf100)
{
    coreTestEngine engine(coreRenderOptions());
    const bool instancing = coreInstanceRing::IsSupported();
    coreBatchList list(99u);
    EXPECT_FALSE(list.GetInstances().IsValid());
    list.Reallocate(100u);
    EXPECT_EQ(list.GetInstances().IsValid(), instancing);
    if (instancing)
    {
        EXPECT_EQ(list.GetInstances().GetBuffer(0u).GetSize(), 100u * 60u);
    }

    list.Reset(false);
    EXPECT_FALSE(list.GetInstances().IsValid());
    list.Reset(true);
    EXPECT_EQ(list.GetInstances().IsValid(), instancing);

    // Growing past the capacity rebuilds the buffers at the new size at once.
    std::vector<coreObject3D> objects(101u);
    for (coreObject3D& object : objects) list.AddObject(&object);
    EXPECT_EQ(list.GetCapacity(), 151u);
    if (instancing)
    {
        EXPECT_EQ(list.GetInstances().GetBuffer(2u).GetSize(), 151u * 60u);
    }
}

// One pass per call: opaque objects near to far, transparent ones (alpha below 1) at the end
// far to near. The expected orders follow the pass step by step.
TEST(coreBatchList, MoveSortedIsOneBubblePass)
{
    coreTestEngine engine(coreRenderOptions());
    Core::Graphics->SetCamera(coreVector3(0.0f, 0.0f, 0.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));

    struct Entry
    {
        float distance;
        bool transparent;
    };
    const struct
    {
        const char* name;
        std::vector<Entry> entries;
        int passes;
        std::vector<int> order; // indices into entries
    } cases[] = {
        {"two opaque, far first", {{3.0f, false}, {2.0f, false}}, 1, {1, 0}},
        {"transparent in front of opaque moves one slot", {{1.0f, true}, {2.0f, false}}, 1, {1, 0}},
        {"a transparent object is carried past the opaque ones", {{1.0f, true}, {2.0f, false}, {3.0f, false}}, 1, {1, 2, 0}},
        {"three opaque after one pass", {{3.0f, false}, {2.0f, false}, {1.0f, false}}, 1, {1, 2, 0}},
        {"three opaque after two passes", {{3.0f, false}, {2.0f, false}, {1.0f, false}}, 2, {2, 1, 0}},
        {"transparent far to near", {{1.0f, true}, {3.0f, true}}, 1, {1, 0}},
        {"sorted stays sorted", {{1.0f, false}, {2.0f, false}, {3.0f, true}, {2.5f, true}}, 3, {0, 1, 2, 3}},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::vector<coreObject3D> objects(row.entries.size());
        coreBatchList list(8u);
        for (std::size_t i = 0u; i < objects.size(); ++i)
        {
            objects[i].SetPosition(coreVector3(row.entries[i].distance, 0.0f, 0.0f));
            objects[i].SetAlpha(row.entries[i].transparent ? 0.5f : 1.0f);
            list.AddObject(&objects[i]);
        }
        for (int pass = 0; pass < row.passes; ++pass) list.MoveSorted();

        std::vector<int> order;
        for (const coreObject3D* object : list.GetObjects()) order.push_back(static_cast<int>(object - objects.data()));
        EXPECT_EQ(order, row.order);
        EXPECT_EQ(list.GetVisible(), objects.size());
    }
}

TEST(coreBatchList, MoveSkipsObjectsWithoutTheMoveBit)
{
    coreTestEngine engine(coreRenderOptions());
    std::vector<coreObject3D> objects(3u);
    coreBatchList list(8u);
    for (coreObject3D& object : objects)
    {
        object.SetDirection(coreVector3(1.0f, 0.0f, 0.0f));
        list.AddObject(&object);
    }
    objects[0].SetEnable(CORE_OBJECT_ENABLE_RENDER);
    objects[1].SetEnable(CORE_OBJECT_ENABLE_MOVE);

    for (const bool sorted : {false, true})
    {
        SCOPED_TRACE(sorted);
        if (sorted)
            list.MoveSorted();
        else
            list.MoveAll();
        EXPECT_EQ(list.GetVisible(), 2u);
        EXPECT_EQ(objects[0].GetUpdate(), CORE_OBJECT_UPDATE_ALL);
        EXPECT_EQ(objects[1].GetUpdate(), 0u);
        EXPECT_EQ(objects[2].GetUpdate(), 0u);
    }
}

// 99 visible objects are drawn one by one with the per-object program; from 100 on one
// instanced call draws them all with the instanced program. Either way every object lands
// where it should, and only the instanced path writes the ring.
TEST(coreBatchList, OneByOneBelow100VisibleInstancedFrom100)
{
    coreTestEngine engine(coreRenderOptions());
    Programs programs;
    ASSERT_TRUE(programs.Load());
    const bool instancing = coreInstanceRing::IsSupported();

    const struct
    {
        const char* name;
        int count;
        int hidden; // index of an object with its render bit off, or -1
        bool instanced;
    } cases[] = {
        {"99 objects", 99, -1, false},
        {"100 objects, one hidden", 100, 50, false},
        {"100 objects", 100, -1, true},
        {"1000 objects, one hidden", 1000, 517, true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        Grid grid(row.count, 128u);
        if (row.hidden >= 0) grid.objects[static_cast<std::size_t>(row.hidden)]->SetEnable(CORE_OBJECT_ENABLE_MOVE);
        grid.list.MoveAll();

        const bool instanced = row.instanced && instancing;
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        grid.list.Render(instanced ? programs.instanced : programs.single);
        EXPECT_EQ(grid.list.GetInstances().GetIndex(), instanced ? 1u : 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        const WindowPixels pixels;
        for (int i = 0; i < row.count; ++i)
        {
            const coreTestPixel expected = (i == row.hidden) ? BLACK : grid.Expected(i);
            ASSERT_EQ(pixels.AtClip(grid.objects[static_cast<std::size_t>(i)]->GetPosition()), expected) << i;
        }
    }
}

TEST_F(coreBatchListInstanced, TheRingOfInstanceBuffersIsReused)
{
    const std::uint32_t buffers[3] = {ring.GetBuffer(0u).GetBuffer(), ring.GetBuffer(1u).GetBuffer(), ring.GetBuffer(2u).GetBuffer()};

    // Each frame moves the last object up into the free rows; the data goes into the next
    // buffer.
    for (int frame = 1; frame <= 7; ++frame)
    {
        SCOPED_TRACE(frame);
        coreObject3D& last = *grid.objects.back();
        last.SetPosition(last.GetPosition() + coreVector3(0.0f, 0.02f, 0.0f));
        grid.list.MoveAll();
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        grid.list.Render(programs.instanced);
        EXPECT_EQ(ring.GetIndex(), static_cast<std::uint8_t>(frame % 3));
        EXPECT_NE(ring.GetVertexArray(ring.GetIndex()), 0u);
        EXPECT_EQ(WindowPixels().AtClip(last.GetPosition()), grid.Expected(99));

        // Without a move the same buffer is drawn again.
        grid.list.Render(programs.instanced);
        EXPECT_EQ(ring.GetIndex(), static_cast<std::uint8_t>(frame % 3));
    }
    for (std::uint8_t k = 0u; k < 3u; ++k) EXPECT_EQ(ring.GetBuffer(k).GetBuffer(), buffers[k]);
}

TEST_F(coreBatchListInstanced, AnEmptiedListMakesItsVertexArraysAgain)
{
    grid.list.MoveAll();
    grid.list.Render(programs.instanced);
    ASSERT_NE(ring.GetVertexArray(1u), 0u);

    for (const auto& object : grid.objects) grid.list.RemoveObject(object.get());
    for (std::uint8_t k = 0u; k < 3u; ++k) EXPECT_EQ(ring.GetVertexArray(k), 0u);
    grid.list.Render(programs.instanced);

    for (const auto& object : grid.objects) grid.list.AddObject(object.get());
    grid.list.MoveAll();
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    grid.list.Render(programs.instanced);
    EXPECT_NE(ring.GetVertexArray(ring.GetIndex()), 0u);
    EXPECT_EQ(WindowPixels().AtClip(grid.objects[42]->GetPosition()), grid.Expected(42));

    grid.list.Clear();
    for (std::uint8_t k = 0u; k < 3u; ++k) EXPECT_EQ(ring.GetVertexArray(k), 0u);
}

// The render draws what the list holds then: objects removed after the move are left out,
// also when the instance data of that move was already written, and a list reallocated
// smaller in between draws within its new buffers.
TEST(coreBatchList, ObjectsRemovedAfterTheMoveAreNotDrawn)
{
    coreTestEngine engine(coreRenderOptions());
    Programs programs;
    ASSERT_TRUE(programs.Load());
    const bool instancing = coreInstanceRing::IsSupported();
    const coreResourcePtr<coreProgram>& program = instancing ? programs.instanced : programs.single;

    const struct
    {
        const char* name;
        bool renderedBefore;      // drawn once between the move and the removal
        std::uint32_t reallocate; // the new capacity after the removal, or 0
    } cases[] = {
        {"removed between move and render", false, 0u},
        {"removed after a render of the same move", true, 0u},
        {"reallocated smaller after the removal", false, 120u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        Grid grid(150, 150u);
        grid.list.MoveAll();
        if (row.renderedBefore) grid.list.Render(program);

        // The last 30 objects go, and one in the middle.
        for (int i = 120; i < 150; ++i) grid.list.RemoveObject(grid.objects[static_cast<std::size_t>(i)].get());
        grid.list.RemoveObject(grid.objects[60].get());
        if (row.reallocate) grid.list.Reallocate(row.reallocate);
        ASSERT_EQ(grid.list.GetObjects().size(), 119u);

        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        grid.list.Render(program);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(grid.list.GetVisible(), 119u);

        const WindowPixels pixels;
        for (int i = 0; i < 150; ++i)
        {
            const coreTestPixel expected = (i >= 120 || i == 60) ? BLACK : grid.Expected(i);
            ASSERT_EQ(pixels.AtClip(grid.objects[static_cast<std::size_t>(i)]->GetPosition()), expected) << i;
        }
    }
}

TEST(coreBatchList, ColoursAreClampedInTheInstanceData)
{
    coreTestEngine engine(coreRenderOptions());
    Programs programs;
    ASSERT_TRUE(programs.Load());
    const bool instancing = coreInstanceRing::IsSupported();

    // Unclamped, 2 and -1 would wrap to the bytes 254 and 1.
    Grid grid(100, 100u);
    grid.objects[7]->SetColor4(coreVector4(2.0f, -1.0f, 1.0f, 1.5f));
    grid.list.MoveAll();
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    grid.list.Render(instancing ? programs.instanced : programs.single);
    EXPECT_EQ(WindowPixels().AtClip(grid.objects[7]->GetPosition()), (coreTestPixel{255, 0, 255, 255}));
}

TEST_F(coreBatchListInstanced, NothingIsDrawnWhileTheFirstModelCannotBe)
{
    grid.list.MoveAll();

    // Still loading.
    programs.model.GetHandle()->status.store(CORE_PENDING);
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    grid.list.Render(programs.instanced);
    EXPECT_EQ(WindowPixels().AtClip(grid.objects[3]->GetPosition()), BLACK);
    EXPECT_EQ(grid.list.GetInstances().GetIndex(), 0u);
    programs.model.GetHandle()->status.store(CORE_OK);

    // A model whose load failed has no vertices to draw.
    coreResourcePtr<coreModel> failed(Core::ResourceManager->Load<coreModel>("failed_model", true, nullptr));
    Core::ResourceManager->UpdateResources();
    ASSERT_EQ(failed.GetStatus(), CORE_BAD_ARGUMENT);
    grid.objects.front()->DefineModel("failed_model");
    grid.list.Render(programs.instanced);
    EXPECT_EQ(WindowPixels().AtClip(grid.objects[3]->GetPosition()), BLACK);
}
