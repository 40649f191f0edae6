// Tests of the drawable object data: texture and program slots filled by resource name, and
// the references they hold.
#include <gtest/gtest.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreObject2D.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// A texture registered under the name that holds a GL texture while referenced.
coreTexture* MakeTexture(const char* name)
{
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTexture>(name, false, nullptr);
    coreTexture* texture = static_cast<coreTexture*>(handle->resource.get());
    texture->Create(2u, 2u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, false);
    return texture;
}
}

TEST(coreObject, TextureSlotsHoldReferences)
{
    coreTestEngine engine(coreRenderOptions());
    coreTexture* texture = MakeTexture("slot_texture");
    const coreResourceHandle* handle = Core::ResourceManager->Load<coreTexture>("slot_texture", true, nullptr);

    {
        coreObject2D object;
        object.SetTexture(1u, "slot_texture");
        EXPECT_EQ(handle->refCount.load(), 1);
        EXPECT_TRUE(object.GetTexture(1u).IsUsable());

        // The same name again: the new reference comes first, so the texture stays loaded.
        object.SetTexture(1u, "slot_texture");
        EXPECT_EQ(handle->refCount.load(), 1);
        EXPECT_NE(texture->GetTexture(), 0u);

        // A second slot and a copy of the pointer count too.
        object.SetTexture(4u, object.GetTexture(1u));
        EXPECT_EQ(handle->refCount.load(), 2);
        object.SetTexture(4u, nullptr);
        EXPECT_EQ(handle->refCount.load(), 1);
        EXPECT_NE(texture->GetTexture(), 0u);

        // Units beyond 4 are ignored and read as empty.
        object.SetTexture(5u, "slot_texture");
        EXPECT_EQ(handle->refCount.load(), 1);
        EXPECT_FALSE(object.GetTexture(5u));

        // None empties the slot, and the last reference unloads the texture at once.
        object.SetTexture(1u, nullptr);
        EXPECT_FALSE(object.GetTexture(1u));
        EXPECT_EQ(handle->refCount.load(), 0);
        EXPECT_EQ(texture->GetTexture(), 0u);
    }

    // The destructor releases whatever the slots still hold.
    texture = MakeTexture("slot_texture");
    {
        coreObject2D object;
        object.SetTexture(0u, "slot_texture");
        object.SetProgram("slot_program");
    }
    EXPECT_EQ(handle->refCount.load(), 0);
    EXPECT_EQ(texture->GetTexture(), 0u);
}

TEST(coreObject, UnknownNamesGiveHandlesThatLoadNothing)
{
    coreTestEngine engine(coreRenderOptions());
    coreObject2D object;
    object.SetTexture(0u, "nobody_registered.png");
    object.SetProgram("nobody_registered_program");

    // The texture handle is automatic without a file: its load fails, which counts as usable.
    ASSERT_TRUE(object.GetTexture(0u));
    EXPECT_FALSE(object.GetTexture(0u).IsUsable());
    Core::ResourceManager->UpdateResources();
    EXPECT_EQ(object.GetTexture(0u).GetStatus(), CORE_BAD_ARGUMENT);
    EXPECT_TRUE(object.GetTexture(0u).IsUsable());

    // The program is never defined, so it never becomes usable and nothing draws with it.
    EXPECT_FALSE(object.GetProgram().IsUsable());
    EXPECT_EQ(Core::ResourceManager->Load<coreProgram>("nobody_registered_program", true, nullptr), object.GetProgram().GetHandle());
}
