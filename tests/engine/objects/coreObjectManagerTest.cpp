// Tests of the object manager: the unit quad, the frame-buffer fallback object, and their life
// with the GL context.
#include <gtest/gtest.h>

#include <memory>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreObject2D.h"
#include "engine/objects/coreObjectManager.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// The engine without the object manager, so a test can change the context's flags first.
coreTestEngine::Options WithoutManager()
{
    // All other settings stay those of the usual render set-up; with the manager off, the test
    // itself has to fill Core::ObjectManager.
    coreTestEngine::Options options = coreRenderOptions();
    options.objectManager = false;
    return options;
}
}

TEST(coreObjectManager, TheQuadIsAStripOverTheUnitSquare)
{
    coreTestEngine engine(coreRenderOptions());
    EXPECT_NE(engine.GetLog().Lines().find("Global Model Object created"), std::string::npos);
    EXPECT_NE(engine.GetLog().Lines().find("Object Manager created"), std::string::npos);

    const coreModel* quad = coreObjectManager::GetQuadModel();
    ASSERT_NE(quad, nullptr);
    // A strip reuses the last two vertices, so four vertices without indices give two triangles:
    // 0, 1, 2 and 1, 2, 3.
    EXPECT_EQ(quad->GetPrimitiveType(), static_cast<std::uint32_t>(GL_TRIANGLE_STRIP));
    EXPECT_EQ(quad->GetNumVertices(), 4u);
    EXPECT_FALSE(quad->GetIndexBuffer().IsValid());

    const coreVertexBuffer* buffer = quad->GetVertexBuffer(0u);
    ASSERT_NE(buffer, nullptr);
    // Tightly packed positions: three floats of 4 bytes make 12, with no room for texture
    // coordinates or normals.
    EXPECT_EQ(buffer->GetStride(), 12u);
    ASSERT_EQ(buffer->GetAttributes().size(), 1u);
    EXPECT_EQ(buffer->GetAttributes()[0].location, 0u);
    EXPECT_EQ(buffer->GetAttributes()[0].components, 3u);
    EXPECT_EQ(buffer->GetAttributes()[0].type, static_cast<std::uint32_t>(GL_FLOAT));

    float vertices[12] = {};
    // The read-back below takes whatever buffer is bound to this target, so the quad's own buffer
    // has to be bound first. It checks what GL holds, not a copy in memory.
    coreDataBuffer::Bind(GL_ARRAY_BUFFER, buffer->GetBuffer());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    // The order is top left, bottom left, top right, bottom right, at z 0. Halves are exact in
    // binary, so plain equality is enough.
    const float expected[12] = {-0.5f, 0.5f, 0.0f, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, -0.5f, 0.0f};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(vertices[i], expected[i]) << i;

    // Fitted to the window, the two triangles of the strip reach every corner.
    coreResourcePtr<coreProgram> program = coreTestProgram("color_2d_program", "color_2d.vert", "color_2d.frag");
    ASSERT_TRUE(coreLoadUntilUsable(program));
    coreObject2D screen;
    screen.FitToScreen();
    screen.Move();
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    screen.Render(program);
    // No colour is set on the object, so it draws in its default white, which stands out from the
    // black clear.
    const coreTestPixel white = {255, 255, 255, 255};
    // Top left belongs to the first triangle alone and bottom right to the second, so a lost
    // triangle leaves a corner black. The centre lies on their shared diagonal, where a gap would
    // show. The points stop at 0.99 to stay inside the window.
    for (const coreVector2& corner : {coreVector2(-0.99f, -0.99f), coreVector2(0.99f, -0.99f), coreVector2(-0.99f, 0.99f), coreVector2(0.99f, 0.99f), coreVector2(0.0f, 0.0f)})
        EXPECT_EQ(coreReadClipPixel(corner.x, corner.y), white) << corner.x << ", " << corner.y;
}

TEST(coreObjectManager, NoFallbackWhereBlitsExist)
{
    coreTestEngine engine(coreRenderOptions());
    // The expectations below hold just for a context that has the extension, so its absence ends
    // the test here.
    ASSERT_TRUE(GLEW_EXT_framebuffer_blit);
    EXPECT_EQ(coreObjectManager::GetFallbackObject(), nullptr);
    EXPECT_EQ(engine.GetLog().Lines().find("Frame Buffer Fallback created"), std::string::npos);
}

TEST(coreObjectManager, FallbackWithoutBlits)
{
    coreTestDataFolder data;
    coreTestEngine engine(WithoutManager());
    // This changes GLEW's record, not the driver. It has to come before the manager is made,
    // because the fallback is expected right after construction.
    glewGetContext()->__GLEW_EXT_framebuffer_blit = GL_FALSE;
    Core::ObjectManager = new coreObjectManager();

    coreObject2D* fallback = coreObjectManager::GetFallbackObject();
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(engine.GetLog().Lines().find("Frame Buffer Fallback created"), std::string::npos);
    EXPECT_EQ(fallback->GetSize(), coreVector2(0.0f, 0.0f));
    EXPECT_EQ(fallback->GetColor4(), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));

    // Its program is "default_2d_program", defined with the vertex shader first; it links.
    EXPECT_EQ(fallback->GetProgram().GetHandle(), Core::ResourceManager->Load<coreProgram>("default_2d_program", true, nullptr));
    ASSERT_TRUE(coreLoadUntilUsable(fallback->GetProgram()));
    // A failed load counts as usable too, so the wait above does not prove that the program
    // linked; the status does.
    EXPECT_EQ(fallback->GetProgram().GetStatus(), CORE_OK);
    EXPECT_EQ(fallback->GetProgram()->GetName(), "default_2d.vert:default_2d.frag");
}

TEST(coreObjectManager, AProgramDefinedEarlierIsKept)
{
    coreTestDataFolder data;
    coreTestEngine engine(WithoutManager());
    // The name is taken before the manager exists, with shaders other than the fallback's own.
    coreResourcePtr<coreProgram> program = coreTestProgram("default_2d_program", "color_2d.vert", "color_2d.frag");
    glewGetContext()->__GLEW_EXT_framebuffer_blit = GL_FALSE;
    Core::ObjectManager = new coreObjectManager();

    ASSERT_TRUE(coreLoadUntilUsable(coreObjectManager::GetFallbackObject()->GetProgram()));
    // The fallback's program was loaded through the shared name. Had the manager defined it again,
    // this would read "default_2d.vert:default_2d.frag".
    EXPECT_EQ(program->GetName(), "color_2d.vert:color_2d.frag");
}

TEST(coreObjectManager, ResetTakesBothObjectsAwayAndBack)
{
    coreTestDataFolder data;
    coreTestEngine engine(WithoutManager());
    glewGetContext()->__GLEW_EXT_framebuffer_blit = GL_FALSE;
    Core::ObjectManager = new coreObjectManager();
    const coreModel* quad = coreObjectManager::GetQuadModel();
    ASSERT_NE(quad, nullptr);

    // True again while they exist changes nothing.
    Core::ObjectManager->Reset(true);
    // The same address shows that the quad was kept, not built a second time.
    EXPECT_EQ(coreObjectManager::GetQuadModel(), quad);

    Core::ObjectManager->Reset(false);
    EXPECT_EQ(coreObjectManager::GetQuadModel(), nullptr);
    EXPECT_EQ(coreObjectManager::GetFallbackObject(), nullptr);
    // A repeated false finds nothing left to release and must leave the pointers null.
    Core::ObjectManager->Reset(false);
    EXPECT_EQ(coreObjectManager::GetQuadModel(), nullptr);

    Core::ObjectManager->Reset(true);
    // The old address is not compared here: that model is gone, and a new one may or may not land
    // in the same place.
    ASSERT_NE(coreObjectManager::GetQuadModel(), nullptr);
    EXPECT_NE(coreObjectManager::GetQuadModel()->GetVertexBuffer(0u), nullptr);
    EXPECT_NE(coreObjectManager::GetFallbackObject(), nullptr);

    delete Core::ObjectManager;
    // The engine is still alive and is torn down after this, so the global must not keep pointing
    // at the deleted manager.
    Core::ObjectManager = nullptr;
    EXPECT_NE(engine.GetLog().Lines().find("Object Manager destroyed"), std::string::npos);
    // The getter is static and can be called without a manager; it then gives null.
    EXPECT_EQ(coreObjectManager::GetQuadModel(), nullptr);
}
