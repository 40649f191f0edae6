// Tests of 3D objects: the rotation quaternion, the update flags, drawing, and sphere tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/objects/coreObject3D.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// v turned by the unit quaternion q.
coreVector3 Rotate(const coreVector4& q, const coreVector3& v)
{
    const coreVector3 axis = q.xyz();
    const coreVector3 inner = coreVector3::Cross(axis, v) + v * q.w;
    return v + coreVector3::Cross(axis, inner) * 2.0f;
}

void ExpectNear(const coreVector3& actual, const coreVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The box fixture of 2 x 1 x 0.5 around the origin, and the radius of its bounding sphere.
std::string BoxPath()
{
    return std::string(VELLUNOR_TEST_DATA) + "/models/box.md5mesh";
}
const float BOX_RADIUS = std::sqrt(1.0f + 0.25f + 0.0625f);

coreTestEngine::Options NoWindow()
{
    coreTestEngine::Options options;
    options.resourceManager = true;
    return options;
}
}

// The expected quaternions are worked out by hand from the columns right, up and back; each
// case also takes another branch of the conversion. The rotation must turn the model's
// forward axis (0, 0, -1) into the direction and its up axis into the up hint.
TEST(coreObject3D, RotationFromDirectionAndUpHint)
{
    coreTestEngine engine(NoWindow());
    const float half = 0.70710678f;
    const struct
    {
        const char* name;
        coreVector3 direction, orientation;
        coreVector4 rotation;
    } cases[] = {
        {"defaults", {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"facing +x", {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, -half, 0.0f, half}},
        {"facing +y, up +z", {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {half, 0.0f, 0.0f, half}},
        {"facing +z: half turn about y", {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {"facing +z upside down: half turn about x", {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
        {"upside down: half turn about z", {0.0f, 0.0f, -1.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreObject3D object;
        object.SetDirection(row.direction);
        object.SetOrientation(row.orientation);
        object.Move();

        const coreVector4& q = object.GetRotation();
        EXPECT_NEAR(q.x, row.rotation.x, 1e-6f);
        EXPECT_NEAR(q.y, row.rotation.y, 1e-6f);
        EXPECT_NEAR(q.z, row.rotation.z, 1e-6f);
        EXPECT_NEAR(q.w, row.rotation.w, 1e-6f);
        EXPECT_NEAR(q.Length(), 1.0f, 1e-6f);
        ExpectNear(Rotate(q, coreVector3(0.0f, 0.0f, -1.0f)), row.direction);
        ExpectNear(Rotate(q, coreVector3(0.0f, 1.0f, 0.0f)), row.orientation);
    }
}

TEST(coreObject3D, AnUpHintAtAnAngleIsStraightened)
{
    coreTestEngine engine(NoWindow());
    coreObject3D object;
    object.SetDirection(coreVector3(0.0f, 1.0f, 0.0f));
    object.SetOrientation(coreVector3(0.0f, 0.6f, 0.8f));
    object.Move();
    ExpectNear(Rotate(object.GetRotation(), coreVector3(0.0f, 0.0f, -1.0f)), coreVector3(0.0f, 1.0f, 0.0f));
    ExpectNear(Rotate(object.GetRotation(), coreVector3(0.0f, 1.0f, 0.0f)), coreVector3(0.0f, 0.0f, 1.0f));
}

TEST(coreObject3D, UpdateFlagsFollowRealChanges)
{
    coreTestEngine engine(NoWindow());
    coreObject3D object;
    object.SetDirection(coreVector3(1.0f, 0.0f, 0.0f));
    object.Move();
    const coreVector4 turned = object.GetRotation();
    EXPECT_EQ(object.GetUpdate(), 0u);

    // The same direction again, or position and size: nothing to rebuild.
    object.SetDirection(coreVector3(1.0f, 0.0f, 0.0f));
    object.SetOrientation(coreVector3(0.0f, 1.0f, 0.0f));
    object.SetPosition(coreVector3(1.0f, 2.0f, 3.0f));
    object.SetSize(coreVector3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(object.GetUpdate(), 0u);
    object.Move();
    EXPECT_EQ(object.GetRotation(), turned);

    // With the move bit off a new direction waits, flags set, until the bit is back.
    object.SetEnable(CORE_OBJECT_ENABLE_RENDER);
    object.SetDirection(coreVector3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(object.GetUpdate(), CORE_OBJECT_UPDATE_ALL);
    object.Move();
    EXPECT_EQ(object.GetRotation(), turned);
    EXPECT_EQ(object.GetUpdate(), CORE_OBJECT_UPDATE_ALL);

    object.SetEnable(CORE_OBJECT_ENABLE_ALL);
    object.Move();
    EXPECT_EQ(object.GetRotation(), coreVector4(0.0f, 0.0f, 0.0f, 1.0f));

    // Any update bit makes a 3D object rebuild, not only the transformation bit.
    object.SetUpdate(0x80u);
    object.Move();
    EXPECT_EQ(object.GetUpdate(), 0u);
}

TEST(coreObject3D, SpheresCollideWhenTheyTouch)
{
    const struct
    {
        const char* name;
        coreVector3 position1;
        float radius1;
        coreVector3 position2;
        float radius2;
        bool collide;
    } cases[] = {
        {"touching (3-4-5)", {0.0f, 0.0f, 0.0f}, 2.0f, {3.0f, 4.0f, 0.0f}, 3.0f, true},
        {"just apart", {0.0f, 0.0f, 0.0f}, 2.0f, {3.0f, 4.01f, 0.0f}, 3.0f, false},
        {"overlapping", {1.0f, 1.0f, 1.0f}, 1.0f, {1.5f, 1.0f, 1.0f}, 0.1f, true},
        {"one inside the other", {0.0f, 0.0f, 0.0f}, 10.0f, {1.0f, 0.0f, 0.0f}, 0.5f, true},
        {"points at one place", {2.0f, 2.0f, 2.0f}, 0.0f, {2.0f, 2.0f, 2.0f}, 0.0f, true},
        {"points apart", {2.0f, 2.0f, 2.0f}, 0.0f, {2.0f, 2.0f, 2.5f}, 0.0f, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(coreObject3D::SphereCollision(row.position1, row.radius1, row.position2, row.radius2), row.collide);
        EXPECT_EQ(coreObject3D::SphereCollision(row.position2, row.radius2, row.position1, row.radius1), row.collide);
    }
}

TEST(coreObject3D, RayDistanceToTheNearerIntersection)
{
    const struct
    {
        const char* name;
        coreVector3 center;
        float radius;
        coreVector3 origin, direction;
        float distance;
    } cases[] = {
        {"straight ahead", {0.0f, 0.0f, 10.0f}, 2.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 8.0f},
        {"off axis", {3.0f, 0.0f, 10.0f}, 5.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 6.0f},
        {"grazing", {2.0f, 0.0f, 10.0f}, 2.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f},
        {"passing outside", {2.5f, 0.0f, 10.0f}, 2.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f},
        {"sideways miss", {0.0f, 0.0f, 10.0f}, 2.0f, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f},
        {"origin inside", {0.0f, 0.0f, 1.0f}, 2.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, -1.0f},
        {"origin at the centre", {0.0f, 0.0f, 0.0f}, 2.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, -2.0f},
        {"sphere behind", {0.0f, 0.0f, -10.0f}, 2.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, -12.0f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(coreObject3D::SphereRay(row.center, row.radius, row.origin, row.direction), row.distance);
    }
}

// A model gets its radius only from a model file, so these objects count as points.
TEST(coreObject3D, ObjectsWithoutModelCountAsPoints)
{
    coreTestEngine engine(NoWindow());
    coreObject3D a, b;
    a.SetSize(coreVector3(5.0f, 5.0f, 5.0f));
    a.SetCollisionScale(3.0f);
    EXPECT_FLOAT_EQ(a.GetCollisionRadius(), 0.0f);
    EXPECT_TRUE(a.Collision(b));
    b.SetPosition(coreVector3(0.0f, 0.0f, 0.1f));
    EXPECT_FALSE(a.Collision(b));
    EXPECT_FALSE(b.Collision(a));
    EXPECT_FLOAT_EQ(b.CollisionRay(coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 0.0f, 1.0f)), 1.1f);
    EXPECT_FLOAT_EQ(b.CollisionRay(coreVector3(1.0f, 0.0f, 0.0f), coreVector3(0.0f, 0.0f, 1.0f)), 0.0f);
}

// The load sets the radius before the model's fence has passed; until the model is finished
// it counts as no model, so a reader never sees a radius of a model still loading.
TEST(coreObject3D, TheCollisionRadiusWaitsForTheFinishedModel)
{
    coreTestEngine engine(coreRenderOptions());
    coreResourcePtr<coreModel> model(Core::ResourceManager->Load<coreModel>("radius_box", true, BoxPath().c_str()));
    coreObject3D object;
    object.DefineModel("radius_box");
    object.SetSize(coreVector3(1.0f, 2.0f, 0.5f));
    EXPECT_EQ(object.GetCollisionRadius(), 0.0f);

    // The first pass loads the file and leaves the model waiting for its fence.
    Core::ResourceManager->UpdateResources();
    ASSERT_TRUE(model.GetHandle()->IsPending()) << "the model did not wait for a fence";
    EXPECT_NEAR(model->GetRadius(), BOX_RADIUS, 1e-5f);
    EXPECT_EQ(object.GetCollisionRadius(), 0.0f);

    ASSERT_TRUE(coreLoadUntilUsable(model));
    EXPECT_NEAR(object.GetCollisionRadius(), 2.0f * BOX_RADIUS, 1e-5f);
}

// The resource thread loads the models while this thread reads their collision radii: each
// is 0 until its model is finished, then the finished radius (ThreadSanitizer watches the
// reads). The handles are registered while the thread is stopped: the handle table's lock is
// SDL's spin lock, which the sanitizer cannot see.
TEST(coreObjectThreads, TheCollisionRadiusComesWithTheModelFromTheResourceThread)
{
    coreTestEngine::Options options = coreRenderOptions();
    options.config = "[Graphics]\nAntiAliasing = 0\nResourceContext = true\n";
    coreTestEngine engine(options);
    ASSERT_FALSE(Core::ResourceManager->RunsOnMainThread());

    constexpr int COUNT = 8;
    Core::ResourceManager->Reset(false);
    std::vector<coreResourcePtr<coreModel>> models;
    std::vector<coreObject3D> objects(COUNT);
    for (int i = 0; i < COUNT; ++i)
    {
        const std::string name = "threaded_box_" + std::to_string(i);
        models.emplace_back(Core::ResourceManager->Load<coreModel>(name.c_str(), true, BoxPath().c_str()));
        objects[static_cast<std::size_t>(i)].DefineModel(name.c_str());
    }
    Core::ResourceManager->Reset(true);
    ASSERT_FALSE(Core::ResourceManager->RunsOnMainThread());

    std::vector<int> wrong(COUNT, 0);
    const bool finished = coreRunUntil([&]()
                                       {
        bool all = true;
        for (std::size_t i = 0u; i < COUNT; ++i)
        {
            const float radius = objects[i].GetCollisionRadius();
            // Still pending after the read means pending during it.
            const bool pending = models[i].GetHandle()->IsPending();
            if (radius != 0.0f && (pending || std::fabs(radius - BOX_RADIUS) > 1e-5f)) ++wrong[i];
            all = all && !pending && radius != 0.0f;
        }
        return all; },
                                       []()
                                       { Core::System->UpdateTime(); },
                                       60.0f);
    EXPECT_TRUE(finished);
    EXPECT_EQ(wrong, std::vector<int>(COUNT, 0));
    for (const coreResourcePtr<coreModel>& model : models) EXPECT_EQ(model.GetStatus(), CORE_OK);
}

TEST(coreObject3D, PrepareWaitsForModelAndProgram)
{
    coreTestEngine engine(coreRenderOptions());
    coreResourcePtr<coreModel> model = coreTestQuadModel("quad_model", false);
    coreResourcePtr<coreProgram> program = coreTestProgram("object_3d_program", "object_3d.vert", "color_3d.frag");

    coreObject3D object;
    EXPECT_FALSE(object.Prepare());
    object.DefineModel("quad_model");
    object.SetProgram("object_3d_program");
    EXPECT_EQ(object.GetModel().GetHandle(), model.GetHandle());
    EXPECT_FALSE(object.Prepare()); // the program is not linked yet
    ASSERT_TRUE(coreLoadUntilUsable(object.GetProgram()));

    // A model still loading (its handle pending) holds the object back.
    model.GetHandle()->status.store(CORE_PENDING);
    EXPECT_FALSE(object.Prepare());
    model.GetHandle()->status.store(CORE_OK);

    coreModel::Disable(true);
    EXPECT_TRUE(object.Prepare());
    EXPECT_EQ(coreModel::GetCurrent(), model.Get());
    EXPECT_EQ(coreProgram::GetCurrent(), program.Get());

    object.SetEnable(CORE_OBJECT_ENABLE_MOVE);
    EXPECT_FALSE(object.Prepare());
}

// The test program takes position, size and rotation straight as clip coordinates.
TEST(coreObject3D, RendersStripAndIndexedModelsWithItsUniforms)
{
    coreTestEngine engine(coreRenderOptions());
    // Held here: a model without file is unloaded for good when its last user lets go.
    const coreResourcePtr<coreModel> stripModel = coreTestQuadModel("strip_model", false);
    const coreResourcePtr<coreModel> indexedModel = coreTestQuadModel("indexed_model", true);
    coreResourcePtr<coreProgram> program = coreTestProgram("object_3d_program", "object_3d.vert", "color_3d.frag");
    ASSERT_TRUE(coreLoadUntilUsable(program));

    coreObject3D strip, indexed;
    strip.DefineModel("strip_model");
    strip.SetPosition(coreVector3(0.5f, 0.5f, 0.0f));
    strip.SetSize(coreVector3(0.2f, 0.2f, 1.0f));
    strip.SetColor4(coreVector4(1.0f, 0.0f, 0.0f, 1.0f));

    // Facing away with the up hint along +x: the model's x axis turns to -y, so a wide flat
    // quad stands upright.
    indexed.DefineModel("indexed_model");
    indexed.SetPosition(coreVector3(-0.5f, -0.5f, 0.0f));
    indexed.SetSize(coreVector3(0.4f, 0.1f, 1.0f));
    indexed.SetOrientation(coreVector3(1.0f, 0.0f, 0.0f));
    indexed.SetColor4(coreVector4(0.0f, 1.0f, 0.0f, 1.0f));

    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    for (coreObject3D* object : {&strip, &indexed})
    {
        object->Move();
        object->Render(program);
    }

    const coreTestPixel red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, black = {0, 0, 0, 255};
    EXPECT_EQ(coreReadClipPixel(0.5f, 0.5f), red);
    EXPECT_EQ(coreReadClipPixel(0.58f, 0.42f), red);
    EXPECT_EQ(coreReadClipPixel(0.62f, 0.5f), black);
    EXPECT_EQ(coreReadClipPixel(-0.5f, -0.5f), green);
    EXPECT_EQ(coreReadClipPixel(-0.5f, -0.32f), green);
    EXPECT_EQ(coreReadClipPixel(-0.5f, -0.68f), green);
    EXPECT_EQ(coreReadClipPixel(-0.4f, -0.5f), black);
    EXPECT_EQ(coreReadClipPixel(-0.5f, -0.25f), black);
}

TEST(coreObject3D, ReleaseResourcesEmptiesEverySlot)
{
    coreTestEngine engine(NoWindow());
    coreObject3D object;
    object.DefineModel("some_model");
    object.SetProgram("some_program");
    object.SetTexture(2u, "some_texture");
    ASSERT_TRUE(object.GetModel() && object.GetProgram() && object.GetTexture(2u));

    object.ReleaseResources();
    EXPECT_FALSE(object.GetModel());
    EXPECT_FALSE(object.GetProgram());
    EXPECT_FALSE(object.GetTexture(2u));
}
