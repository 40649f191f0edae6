// Tests of instance queues: which queued objects may share an instanced draw without changing
// the picture, and the screen part of a bounding sphere.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/objects/coreInstanceQueue.h"

namespace
{
// Screen parts in a row along x, each a tenth wide, that overlap nothing else.
coreScreenRect Apart(int slot)
{
    const float left = -1.0f + 0.2f * static_cast<float>(slot);
    return {left, -0.05f, left + 0.1f, 0.05f};
}
const coreScreenRect MIDDLE = {-0.1f, -0.1f, 0.1f, 0.1f};
}

TEST(coreInstanceQueue, GroupsKindsWhereNothingBetweenCoversThem)
{
    using Draws = std::vector<std::vector<std::uint32_t>>;
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> kinds;
        std::vector<coreScreenRect> rects;
        Draws draws;
    };
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"one kind, all in one draw", {0u, 0u, 0u}, {MIDDLE, MIDDLE, MIDDLE}, {{0u, 1u, 2u}}},
        {"kinds taking turns apart", {0u, 1u, 0u, 1u}, {Apart(0), Apart(1), Apart(2), Apart(3)}, {{0u, 2u}, {1u, 3u}}},
        {"kinds taking turns on one spot", {0u, 1u, 0u, 1u}, {MIDDLE, MIDDLE, MIDDLE, MIDDLE}, {{0u}, {1u}, {2u}, {3u}}},
        // Object 2 covers object 1 (of the other kind, drawn between), so it cannot join the
        // draw of object 0. Object 3 passes the draw of object 2 (apart) and joins object 1.
        {"blocked, then joins past the blocker",
         {0u, 1u, 0u, 1u},
         {Apart(0), MIDDLE, MIDDLE, Apart(0)},
         {{0u}, {1u, 3u}, {2u}}},
        // Edges that only touch count as covering (the rasteriser may give the shared pixels
        // to either).
        {"touching edges", {0u, 1u, 0u}, {{0.0f, 0.0f, 0.1f, 0.1f}, {0.1f, 0.0f, 0.2f, 0.1f}, {0.2f, 0.0f, 0.3f, 0.1f}}, {{0u}, {1u}, {2u}}},
        // Object 3 passes the draws of two other kinds, both apart from it, to join object 0.
        {"passes draws behind the first of its kind",
         {0u, 1u, 2u, 0u},
         {MIDDLE, Apart(0), Apart(9), MIDDLE},
         {{0u, 3u}, {1u}, {2u}}},
    };
    for (const Case& entry : cases) EXPECT_EQ(coreInstanceQueue::Group(entry.kinds, entry.rects), entry.draws) << entry.name;
}

TEST(coreInstanceQueue, ProjectsTheSphereByItsCorners)
{
    // Without perspective the part is the sphere's square.
    const coreScreenRect flat = coreInstanceQueue::ProjectSphere(coreVector3(0.25f, -0.5f, 0.0f), 0.25f, coreMatrix4::Identity());
    EXPECT_FLOAT_EQ(flat.left, 0.0f);
    EXPECT_FLOAT_EQ(flat.right, 0.5f);
    EXPECT_FLOAT_EQ(flat.bottom, -0.75f);
    EXPECT_FLOAT_EQ(flat.top, -0.25f);

    // With w = z (a camera at the origin looking along z): the near corners (z = 3, x = +-1)
    // reach furthest, to +-1/3.
    coreMatrix4 perspective;
    perspective.m[2][3] = 1.0f;
    perspective.m[3][3] = 0.0f;
    const coreScreenRect near = coreInstanceQueue::ProjectSphere(coreVector3(0.0f, 0.0f, 4.0f), 1.0f, perspective);
    EXPECT_FLOAT_EQ(near.left, -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(near.right, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(near.bottom, -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(near.top, 1.0f / 3.0f);

    // A sphere reaching behind the camera may cover anything.
    const coreScreenRect behind = coreInstanceQueue::ProjectSphere(coreVector3(0.0f, 0.0f, 0.5f), 1.0f, perspective);
    EXPECT_TRUE(behind.Overlaps({0.99e30f, 0.99e30f, 1e30f, 1e30f}));
    EXPECT_TRUE(behind.Overlaps({-1e30f, -1e30f, -0.99e30f, -0.99e30f}));
}
