// Tests of frame buffers: targets, creation, drawing into them, resolving and copying, with
// and without frame-buffer blits (the fallbacks draw through the object manager's 2D object).
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreFrameBuffer.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreObject2D.h"
#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreObjectManager.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// Runs coreFrameBuffer against a live GL context and judges it by pixels, depth values, GL state
// and log text. A typical test starts an engine, waits for Painter's program, attaches targets,
// calls Create, draws between StartDraw and EndDraw, then reads the result back from a texture or
// the window. The tests share process-wide state through the engine: the current frame buffer, the
// view resolution and the extension flags. Clearing a flag steers the code onto its fallback path,
// and the point at which it is cleared matters. The engine object comes before the frame buffers
// in a test, so they are destroyed while it still exists.
const coreTestPixel RED = {255, 0, 0, 255};
const coreTestPixel GREEN = {0, 255, 0, 255};
const coreTestPixel BLUE = {0, 0, 255, 255};
const coreTestPixel BLACK = {0, 0, 0, 255};

// Quads in clip coordinates, so what is drawn does not depend on the size of the target.
struct Painter
{
    // These handles are held for the painter's whole life because the quad looks both resources up
    // by name. The names here must match those in the constructor.
    coreResourcePtr<coreModel> model = coreTestQuadModel("painter_quad", false);
    coreResourcePtr<coreProgram> program = coreTestProgram("object_3d_program", "object_3d.vert", "color_3d.frag");
    coreObject3D quad;

    Painter()
    {
        quad.DefineModel("painter_quad");
        quad.SetProgram("object_3d_program");
    }
    bool Load() { return coreLoadUntilUsable(program); }

    // Positions and sizes are in clip units, where the target spans -1 to 1. Centre (-0.5, 0) with
    // size (1, 2) covers x from -1 to 0 over the full height, which is the left half. Move follows
    // the setters and precedes Render, so the new values are in place when the quad is drawn.
    void Draw(const coreVector2& center, const coreVector2& size, const coreVector4& color)
    {
        quad.SetPosition(coreVector3(center, 0.0f));
        quad.SetSize(coreVector3(size, 1.0f));
        quad.SetColor4(color);
        quad.Move();
        quad.Render();
    }
    // Left half red, right half green, and the top quarter blue, so copies show side and height.
    void DrawPattern()
    {
        // The clear colour is context state and stays opaque black after this call. Depth is
        // cleared too, so nothing drawn earlier can hide the pattern.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Draw(coreVector2(-0.5f, 0.0f), coreVector2(1.0f, 2.0f), coreVector4(1.0f, 0.0f, 0.0f, 1.0f));
        Draw(coreVector2(0.5f, 0.0f), coreVector2(1.0f, 2.0f), coreVector4(0.0f, 1.0f, 0.0f, 1.0f));
        // Height 0.5 around y 0.75 covers 0.5 to 1, so on a target 64 rows high it fills rows 48
        // to 63. The three quads share one depth, so blue shows on top only because it is drawn
        // last; keep this order.
        Draw(coreVector2(0.0f, 0.75f), coreVector2(2.0f, 0.5f), coreVector4(0.0f, 0.0f, 1.0f, 1.0f));
    }
};

// A pixel of level 0 of a texture as RGBA bytes, or its depth values.
std::vector<std::uint8_t> TextureBytes(const coreTexture* texture)
{
    const int width = static_cast<int>(texture->GetResolution().x), height = static_cast<int>(texture->GetResolution().y);
    // Four bytes per texel make every row a multiple of four, so GL's default pack alignment adds
    // no padding and this size is exact.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
    // glGetTexImage reads whatever the active unit has bound, so the texture has to be on the unit
    // first. Passing null beforehand makes the second call start from an empty unit 0.
    coreTexture::Enable(0u, nullptr);
    coreTexture::Enable(0u, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}
// Reads the whole level for one pixel and picks four bytes at (y * width + x) * 4: pixel (10, 10)
// of a texture 128 wide starts at byte 5160. Row 0 is the bottom row, as in GL. The position is
// not checked, so it must lie inside the texture.
coreTestPixel TexturePixel(const coreTexture* texture, int x, int y)
{
    const std::vector<std::uint8_t> bytes = TextureBytes(texture);
    const std::size_t at = static_cast<std::size_t>((y * static_cast<int>(texture->GetResolution().x) + x) * 4);
    return {bytes[at], bytes[at + 1u], bytes[at + 2u], bytes[at + 3u]};
}
// Returns one float per texel, row by row from the bottom, so a caller indexes it with y * width +
// x.
std::vector<float> TextureDepth(const coreTexture* texture)
{
    std::vector<float> depth(static_cast<std::size_t>(texture->GetResolution().x * texture->GetResolution().y));
    coreTexture::Enable(0u, nullptr);
    coreTexture::Enable(0u, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

// StartDraw and EndDraw change this resolution, so comparing it before and after shows whether the
// window's view came back.
coreVector2 ViewResolution()
{
    return coreVector2(Core::Graphics->GetResolution().x, Core::Graphics->GetResolution().y);
}

// The engine with the object manager made after the test switched blits off.
struct WithoutBlits
{
    // Declared before the engine, so it is constructed first and destroyed last.
    coreTestDataFolder data;
    coreTestEngine engine;

    WithoutBlits()
        : engine(Options())
    {
        // The flag has to be off before the object manager is constructed, because the tests then
        // ask the manager for its fallback object. That is why the options keep the engine from
        // making a manager itself.
        glewGetContext()->__GLEW_EXT_framebuffer_blit = GL_FALSE;
        Core::ObjectManager = new coreObjectManager();
    }
    // Static, because it is called in the constructor's initialiser list, before the engine member
    // exists.
    static coreTestEngine::Options Options()
    {
        coreTestEngine::Options options = coreRenderOptions();
        options.objectManager = false;
        return options;
    }
    // Needed before a copy to the window, which draws with this program. Copies between frame
    // buffers go into textures, and the test for them does not call it.
    bool LoadFallback() { return coreLoadUntilUsable(coreObjectManager::GetFallbackObject()->GetProgram()); }
};
}

// The expected pointers are taken before anything is attached, so the test also proves that
// attaching fills the frame buffer's own target and returns its address. With several bits in the
// mask, colour wins over depth and depth over stencil; an empty mask or colour index 4 gives null.
TEST(coreFrameBuffer, AttachSelectsColourThenDepthThenStencil)
{
    coreTestEngine engine(coreRenderOptions());
    coreFrameBuffer frameBuffer;
    const struct
    {
        std::uint16_t mask;
        std::uint8_t index;
        const coreFrameBuffer::Target* expected;
    } cases[] = {
        {CORE_FRAMEBUFFER_TARGET_COLOR, 2u, frameBuffer.GetTarget(CORE_FRAMEBUFFER_TARGET_COLOR, 2u)},
        {CORE_FRAMEBUFFER_TARGET_COLOR | CORE_FRAMEBUFFER_TARGET_DEPTH, 0u, frameBuffer.GetTarget(CORE_FRAMEBUFFER_TARGET_COLOR, 0u)},
        {CORE_FRAMEBUFFER_TARGET_DEPTH | CORE_FRAMEBUFFER_TARGET_STENCIL, 0u, frameBuffer.GetTarget(CORE_FRAMEBUFFER_TARGET_DEPTH, 0u)},
        {CORE_FRAMEBUFFER_TARGET_STENCIL, 0u, frameBuffer.GetTarget(CORE_FRAMEBUFFER_TARGET_STENCIL, 0u)},
        {0u, 0u, nullptr},
        {CORE_FRAMEBUFFER_TARGET_COLOR, 4u, nullptr},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.mask);
        EXPECT_EQ(frameBuffer.AttachTargetBuffer(row.mask, row.index, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE), row.expected);
        if (row.expected)
        {
            // A colour format is accepted for depth and stencil here because attaching does not
            // check it against the target, and Create is never called.
            EXPECT_EQ(row.expected->internalFormat, static_cast<std::uint32_t>(GL_RGBA8));
        }
    }

    // Where blits exist the default target is a render buffer; a texture replaces it.
    const coreFrameBuffer::Target* target = frameBuffer.AttachTargetDefault(CORE_FRAMEBUFFER_TARGET_COLOR, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // The same pointer is checked after each later attach, since redefining colour target 1
    // changes that target in place.
    EXPECT_FALSE(target->texture);
    frameBuffer.AttachTargetTexture(CORE_FRAMEBUFFER_TARGET_COLOR, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_TRUE(target->texture);
    frameBuffer.AttachTargetBuffer(CORE_FRAMEBUFFER_TARGET_COLOR, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    EXPECT_FALSE(target->texture);

    // A depth target the driver cannot sample stays a render buffer.
    glewGetContext()->__GLEW_ARB_depth_texture = GL_FALSE;
    EXPECT_FALSE(frameBuffer.AttachTargetTexture(CORE_FRAMEBUFFER_TARGET_DEPTH, 0u, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr)->texture);

    frameBuffer.DetachTargets();
    // Colour target 2 was given RGBA8 by the first row above, so a format of 0 shows that
    // detaching really reset it.
    EXPECT_EQ(frameBuffer.GetTarget(CORE_FRAMEBUFFER_TARGET_COLOR, 2u)->internalFormat, 0u);
}

// The read buffer is set to none as well: drivers that check it would otherwise report a
// frame buffer without colour incomplete.
TEST(coreFrameBuffer, ADepthOnlyFrameBufferCompletesAndDrawsDepth)
{
    coreTestEngine engine(coreRenderOptions());
    Painter painter;
    ASSERT_TRUE(painter.Load());

    coreFrameBuffer frameBuffer;
    // A texture rather than a render buffer, so the depth can be read back at the end.
    frameBuffer.AttachTargetTexture(CORE_FRAMEBUFFER_TARGET_DEPTH, 0u, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    frameBuffer.Create(coreVector2(64.0f, 32.0f), 0u);
    ASSERT_NE(frameBuffer.GetFrameBuffer(), 0u) << engine.GetLog().Lines();
    EXPECT_EQ(engine.GetLog().Lines().find("could not be created"), std::string::npos);

    frameBuffer.StartDraw();
    // Both values belong to the bound frame buffer, so they are queried between StartDraw and
    // EndDraw. They start at -1 because GL_NONE is 0 and a failed query must not look like a pass.
    GLint drawBuffer = -1, readBuffer = -1;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    EXPECT_EQ(drawBuffer, GL_NONE);
    EXPECT_EQ(readBuffer, GL_NONE);

    glClearDepth(1.0);
    frameBuffer.Clear(CORE_FRAMEBUFFER_TARGET_DEPTH);
    painter.Draw(coreVector2(-0.5f, 0.0f), coreVector2(1.0f, 2.0f), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    coreFrameBuffer::EndDraw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The test quads lie at depth 0.5; the right half keeps the cleared 1.
    const std::vector<float> depth = TextureDepth(frameBuffer.GetDepthTarget().Get());
    // Row 16 of a target 64 wide: column 10 lies in the left half, where the quad was drawn, and
    // column 50 in the right half, where only the clear reached.
    EXPECT_NEAR(depth[16u * 64u + 10u], 0.5f, 1e-4f);
    EXPECT_NEAR(depth[16u * 64u + 50u], 1.0f, 1e-4f);
}

TEST(coreFrameBuffer, DrawIntoATextureAndCopyToTheWindow)
{
    coreTestEngine engine(coreRenderOptions());
    Painter painter;
    ASSERT_TRUE(painter.Load());
    const coreVector2 window = ViewResolution();

    coreFrameBuffer frameBuffer;
    frameBuffer.AttachTargetTexture(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, "drawn_texture");
    frameBuffer.AttachTargetBuffer(CORE_FRAMEBUFFER_TARGET_DEPTH, 0u, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    // Fractions are cut off, not rounded: 128.9 by 64.2 becomes 128 by 64.
    frameBuffer.Create(coreVector2(128.9f, 64.2f), 0u);
    ASSERT_NE(frameBuffer.GetFrameBuffer(), 0u);
    EXPECT_EQ(frameBuffer.GetResolution(), coreVector2(128.0f, 64.0f));

    frameBuffer.StartDraw();
    EXPECT_EQ(coreFrameBuffer::GetCurrent(), &frameBuffer);
    EXPECT_EQ(ViewResolution(), coreVector2(128.0f, 64.0f));
    painter.DrawPattern();
    EXPECT_EQ(coreReadPixel(10, 10), RED);
    EXPECT_EQ(coreReadPixel(118, 10), GREEN);
    EXPECT_EQ(coreReadPixel(64, 60), BLUE);
    coreFrameBuffer::EndDraw();
    EXPECT_EQ(coreFrameBuffer::GetCurrent(), nullptr);
    EXPECT_EQ(ViewResolution(), window);

    // The rendered texture is there for others by its name.
    EXPECT_EQ(Core::ResourceManager->Load<coreTexture>("drawn_texture", true, nullptr), frameBuffer.GetColorTarget(0u).GetHandle());
    EXPECT_EQ(TexturePixel(frameBuffer.GetColorTarget(0u).Get(), 10, 10), RED);

    // The whole copy lands in the window's bottom-left corner, a rectangle where it is asked.
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    // A null destination means the window. The copy is 128 wide, so the pixel at x 130 must keep
    // the cleared black.
    frameBuffer.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, nullptr);
    EXPECT_EQ(coreReadPixel(10, 10), RED);
    EXPECT_EQ(coreReadPixel(118, 10), GREEN);
    EXPECT_EQ(coreReadPixel(64, 60), BLUE);
    EXPECT_EQ(coreReadPixel(130, 10), BLACK);
    // The arguments run source position, destination position, size. Source columns 64 to 127 land
    // on window columns 300 to 363, so window pixel (310, 210) comes from source (74, 10), which
    // is green, and (310, 260) from (74, 60), which is blue.
    frameBuffer.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, nullptr, 64u, 0u, 300u, 200u, 64u, 64u);
    EXPECT_EQ(coreReadPixel(310, 210), GREEN);
    EXPECT_EQ(coreReadPixel(310, 260), BLUE);
    EXPECT_EQ(coreReadPixel(298, 210), BLACK);
}

TEST(coreFrameBuffer, CreateDeleteAndCreateAgain)
{
    coreTestEngine engine(coreRenderOptions());
    Painter painter;
    ASSERT_TRUE(painter.Load());

    coreFrameBuffer frameBuffer;
    frameBuffer.Create(coreVector2(16.0f, 16.0f), 0u);
    // Nothing defined: incomplete (missing attachment), warned about and deleted again.
    EXPECT_EQ(frameBuffer.GetFrameBuffer(), 0u);
    EXPECT_NE(engine.GetLog().Lines().find("Frame Buffer Object could not be created"), std::string::npos);
    EXPECT_NE(engine.GetLog().Lines().find("GL Error Code: 0x8CD7"), std::string::npos);

    frameBuffer.AttachTargetTexture(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    frameBuffer.Create(coreVector2(32.0f, 32.0f), 0u);
    // Creating again without Delete replaces the storage: the texture takes the second size, not
    // the first.
    frameBuffer.Create(coreVector2(48.0f, 16.0f), 0u);
    ASSERT_NE(frameBuffer.GetFrameBuffer(), 0u);
    EXPECT_EQ(frameBuffer.GetColorTarget(0u)->GetResolution(), coreVector2(48.0f, 16.0f));

    // Deleting keeps the definitions: the texture object stays, without its GL storage.
    frameBuffer.Delete();
    EXPECT_EQ(frameBuffer.GetFrameBuffer(), 0u);
    EXPECT_EQ(frameBuffer.GetResolution(), coreVector2(0.0f, 0.0f));
    ASSERT_TRUE(frameBuffer.GetColorTarget(0u));
    EXPECT_EQ(frameBuffer.GetColorTarget(0u)->GetTexture(), 0u);
    // A second Delete on an already deleted frame buffer must be harmless.
    frameBuffer.Delete();

    // No target is attached again here; Create works from the definitions that Delete left in
    // place.
    frameBuffer.Create(coreVector2(32.0f, 32.0f), 0u);
    ASSERT_NE(frameBuffer.GetFrameBuffer(), 0u);
    frameBuffer.StartDraw();
    painter.DrawPattern();
    coreFrameBuffer::EndDraw();
    EXPECT_EQ(TexturePixel(frameBuffer.GetColorTarget(0u).Get(), 4, 4), RED);
}

TEST(coreFrameBuffer, TheWindowViewIsKeptUntilDrawingReturns)
{
    coreTestEngine engine(coreRenderOptions());
    const coreVector2 window = ViewResolution();
    // The field of view is part of the view that a frame buffer replaces, so it is checked along
    // with the resolution.
    const float fieldOfView = Core::Graphics->GetFOV();

    // Ending without a current frame buffer does nothing.
    coreFrameBuffer::EndDraw();
    EXPECT_EQ(ViewResolution(), window);

    coreFrameBuffer first, second;
    for (coreFrameBuffer* frameBuffer : {&first, &second}) frameBuffer->AttachTargetBuffer(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    first.Create(coreVector2(64.0f, 64.0f), 0u);
    second.Create(coreVector2(32.0f, 16.0f), 0u);

    // A second start while one is current keeps the window's view for the end.
    first.StartDraw();
    second.StartDraw();
    EXPECT_EQ(ViewResolution(), coreVector2(32.0f, 16.0f));
    // Starts do not nest: a single EndDraw leads straight back to the window, not to the first
    // frame buffer. Saving the view at the second start would bring back 64 by 64 here.
    coreFrameBuffer::EndDraw();
    EXPECT_EQ(ViewResolution(), window);
    EXPECT_FLOAT_EQ(Core::Graphics->GetFOV(), fieldOfView);

    // Deleting the current one returns drawing to the window.
    first.StartDraw();
    first.Delete();
    EXPECT_EQ(coreFrameBuffer::GetCurrent(), nullptr);
    EXPECT_EQ(ViewResolution(), window);
    GLint bound = -1;
    // GL itself is asked as well, because GetCurrent only tells what the engine has recorded.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // Clearing another frame buffer while one is current binds the current one again.
    first.Create(coreVector2(64.0f, 64.0f), 0u);
    second.StartDraw();
    // Clear has to bind the first frame buffer to reach it, so the binding of the second must be
    // put back before drawing goes on.
    first.Clear(CORE_FRAMEBUFFER_TARGET_COLOR);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<std::uint32_t>(bound), second.GetFrameBuffer());
    coreFrameBuffer::EndDraw();
}

TEST(coreFrameBuffer, InvalidationNamesTheAttachmentsInOrder)
{
    const struct
    {
        std::uint16_t targets;
        std::vector<std::uint32_t> list;
    } cases[] = {
        {CORE_FRAMEBUFFER_TARGET_COLOR | CORE_FRAMEBUFFER_TARGET_STENCIL, {GL_COLOR_ATTACHMENT0, GL_STENCIL_ATTACHMENT}},
        {CORE_FRAMEBUFFER_TARGET_STENCIL | CORE_FRAMEBUFFER_TARGET_DEPTH | CORE_FRAMEBUFFER_TARGET_COLOR, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}},
        {CORE_FRAMEBUFFER_TARGET_DEPTH, {GL_DEPTH_ATTACHMENT}},
        {0u, {}},
    };
    // The list function is static and only builds an array, so these rows run before any engine
    // exists. The order is colour, depth, stencil whatever the order of the bits, and three
    // entries are enough for the three kinds of target.
    for (const auto& row : cases)
    {
        std::uint32_t list[3] = {};
        const std::uint32_t count = coreFrameBuffer::InvalidationList(row.targets, list);
        EXPECT_EQ(std::vector<std::uint32_t>(list, list + count), row.list) << row.targets;
    }

    coreTestEngine engine(coreRenderOptions());
    coreFrameBuffer frameBuffer;
    frameBuffer.AttachTargetBuffer(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    frameBuffer.AttachTargetBuffer(CORE_FRAMEBUFFER_TARGET_DEPTH, 0u, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    frameBuffer.Create(coreVector2(16.0f, 16.0f), 0u);
    // Invalidated contents are undefined, so no pixel is read afterwards; the test only requires
    // that GL reports no error, for an empty mask too.
    frameBuffer.Invalidate(CORE_FRAMEBUFFER_TARGET_COLOR | CORE_FRAMEBUFFER_TARGET_DEPTH);
    frameBuffer.Invalidate(0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Multisampled render buffers take their samples from "Graphics"/"AntiAliasing"; a blit into a
// single-sampled texture resolves them, which leaves mixed colours along a slanted edge.
TEST(coreFrameBuffer, MultisampledBuffersResolveIntoATexture)
{
    coreTestEngine::Options options = coreRenderOptions();
    // This assignment replaces the whole config text, so the ResourceContext line has to be given
    // along with the sample count.
    options.config = "[Graphics]\nResourceContext = false\nAntiAliasing = 2\n";
    coreTestEngine engine(options);
    Painter painter;
    ASSERT_TRUE(painter.Load());

    coreFrameBuffer multisampled, resolved;
    multisampled.AttachTargetBuffer(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    multisampled.Create(coreVector2(64.0f, 64.0f), CORE_FRAMEBUFFER_TYPE_MULTISAMPLED);
    resolved.AttachTargetTexture(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    resolved.Create(coreVector2(64.0f, 64.0f), 0u);
    ASSERT_NE(multisampled.GetFrameBuffer(), 0u);
    ASSERT_NE(resolved.GetFrameBuffer(), 0u);

    GLint samples = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, multisampled.GetTarget(CORE_FRAMEBUFFER_TARGET_COLOR, 0u)->renderBuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glBindRenderbuffer(GL_RENDERBUFFER, 0u);
    // GL may provide more samples than were asked for, so two is a lower limit.
    EXPECT_GE(samples, 2);

    // A square turned by an eighth: its edges cross pixels at a slant.
    multisampled.StartDraw();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    painter.quad.SetOrientation(coreVector3(0.70710678f, 0.70710678f, 0.0f));
    painter.Draw(coreVector2(0.0f, 0.0f), coreVector2(1.2f, 1.2f), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    // Draw does not set the orientation, so it is put back by hand for later quads.
    painter.quad.SetOrientation(coreVector3(0.0f, 1.0f, 0.0f));
    coreFrameBuffer::EndDraw();
    // GL resolves samples only between rectangles of equal size, which is why both frame buffers
    // are 64 by 64.
    multisampled.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, &resolved);

    const std::vector<std::uint8_t> bytes = TextureBytes(resolved.GetColorTarget(0u).Get());
    int mixed = 0;
    // Looks at the red byte of each pixel. White on black without blending of samples gives only 0
    // or 255, so values in between come from the resolve. The square's sides are about 38 pixels
    // long, which leaves far more edge pixels than the 20 required.
    for (std::size_t i = 0u; i < bytes.size(); i += 4u) mixed += (bytes[i] > 0u && bytes[i] < 255u) ? 1 : 0;
    EXPECT_GT(mixed, 20);
    EXPECT_EQ(TexturePixel(resolved.GetColorTarget(0u).Get(), 32, 32), (coreTestPixel{255, 255, 255, 255}));
    // The turned square's corners reach about 0.85 from the centre along the axes, so a pixel near
    // the target's corner stays black.
    EXPECT_EQ(TexturePixel(resolved.GetColorTarget(0u).Get(), 1, 1), BLACK);

    // Without the multisample extension the same request gives single-sampled buffers.
    glewGetContext()->__GLEW_EXT_framebuffer_multisample = GL_FALSE;
    multisampled.Create(coreVector2(64.0f, 64.0f), CORE_FRAMEBUFFER_TYPE_MULTISAMPLED);
    glBindRenderbuffer(GL_RENDERBUFFER, multisampled.GetTarget(CORE_FRAMEBUFFER_TARGET_COLOR, 0u)->renderBuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glBindRenderbuffer(GL_RENDERBUFFER, 0u);
    // GL reports 0 samples for a single-sampled buffer. The variable still holds the earlier count
    // of at least 2, so a failed query would not pass.
    EXPECT_EQ(samples, 0);
}

TEST(coreFrameBuffer, WithoutFrameBufferObjectsNothingIsCreated)
{
    coreTestEngine engine(coreRenderOptions());
    glewGetContext()->__GLEW_EXT_framebuffer_object = GL_FALSE;
    coreFrameBuffer frameBuffer;
    frameBuffer.AttachTargetBuffer(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    frameBuffer.Create(coreVector2(16.0f, 16.0f), 0u);
    EXPECT_EQ(frameBuffer.GetFrameBuffer(), 0u);
    // Here Create gives up quietly, unlike with an incomplete frame buffer, where it writes a
    // warning.
    EXPECT_EQ(engine.GetLog().Lines().find("could not be created"), std::string::npos);

    // Operations on an uncreated frame buffer leave the window alone.
    coreClearWindow(coreVector4(0.0f, 0.0f, 1.0f, 1.0f));
    // Red is set so that a Clear that wrongly reached the window would show against the blue.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    frameBuffer.Clear(CORE_FRAMEBUFFER_TARGET_COLOR);
    frameBuffer.Invalidate(CORE_FRAMEBUFFER_TARGET_COLOR);
    frameBuffer.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, nullptr);
    EXPECT_EQ(coreReadPixel(5, 5), BLUE);
}

// Without blits the copy to the window draws the colour texture through the fallback object.
TEST(coreFrameBuffer, WithoutBlitsTheWindowCopyDrawsTheTexture)
{
    WithoutBlits setup;
    ASSERT_TRUE(setup.LoadFallback());
    Painter painter;
    ASSERT_TRUE(painter.Load());
    const coreVector2 window = ViewResolution();

    coreFrameBuffer frameBuffer;
    const coreFrameBuffer::Target* color = frameBuffer.AttachTargetDefault(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // With blits switched off, the default colour target is a texture, because the fallback copy
    // has to sample it.
    ASSERT_TRUE(color->texture);
    frameBuffer.Create(window, 0u);
    ASSERT_NE(frameBuffer.GetFrameBuffer(), 0u);
    frameBuffer.StartDraw();
    painter.DrawPattern();
    coreFrameBuffer::EndDraw();

    // A whole copy of a window-sized frame buffer fills the window exactly, the right way up:
    // size (W/H, -1) on a landscape window, sizes being in units of the shorter side.
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    frameBuffer.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, nullptr);
    const coreObject2D* fallback = coreObjectManager::GetFallbackObject();
    const float shorter = window.Min();
    // On an 800 by 600 window the size would be (800 / 600, -1), about (1.33, -1). The negative
    // height turns the picture the right way up.
    EXPECT_FLOAT_EQ(fallback->GetSize().x, window.x / shorter);
    EXPECT_FLOAT_EQ(fallback->GetSize().y, -window.y / shorter);
    EXPECT_EQ(fallback->GetCenter(), coreVector2(0.0f, 0.0f));
    // The fallback object must let go of the texture after the copy, so it does not hold on to a
    // frame buffer's target.
    EXPECT_FALSE(fallback->GetTexture(0u));
    const struct
    {
        coreVector2 clip;
        coreTestPixel pixel;
    } expected[] = {{{-0.99f, -0.99f}, RED}, {{0.99f, -0.99f}, GREEN}, {{-0.99f, 0.99f}, BLUE}, {{0.99f, 0.99f}, BLUE}, {{-0.5f, 0.0f}, RED}, {{0.5f, 0.0f}, GREEN}};
    for (const auto& row : expected) EXPECT_EQ(coreReadClipPixel(row.clip.x, row.clip.y), row.pixel) << row.clip.x << ", " << row.clip.y;

    // A rectangle placed at (W/2, 0) has its left edge on the window's horizontal centre.
    const std::uint32_t half = static_cast<std::uint32_t>(window.x) / 2u;
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    frameBuffer.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, nullptr, 0u, 0u, half, 0u, 100u, 100u);
    // The probes lie one or two pixels inside and two outside the rectangle's edges, so a shift or
    // a wrong scale shows while rounding at the edge itself does not matter.
    EXPECT_EQ(coreReadPixel(static_cast<int>(half) + 1, 1), RED);
    EXPECT_EQ(coreReadPixel(static_cast<int>(half) + 98, 98), RED);
    EXPECT_EQ(coreReadPixel(static_cast<int>(half) - 2, 50), BLACK);
    EXPECT_EQ(coreReadPixel(static_cast<int>(half) + 102, 50), BLACK);
    EXPECT_EQ(coreReadPixel(static_cast<int>(half) + 50, 102), BLACK);

    // From the other side of the source: its right half is green.
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    frameBuffer.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, nullptr, half + 10u, 0u, 0u, 0u, 100u, 100u);
    EXPECT_EQ(coreReadPixel(50, 50), GREEN);

    // Only a colour copy draws; a frame buffer that was current is current again afterwards.
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    // Depth has no fallback to the window, so the call must leave it black.
    frameBuffer.Blit(CORE_FRAMEBUFFER_TARGET_DEPTH, nullptr);
    EXPECT_EQ(coreReadPixel(50, 50), BLACK);
    coreFrameBuffer other;
    other.AttachTargetDefault(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    other.Create(coreVector2(32.0f, 32.0f), 0u);
    other.StartDraw();
    // The copy has to leave the current frame buffer to draw into the window, then restore both it
    // and its 32 by 32 view. The window is read only after EndDraw.
    frameBuffer.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, nullptr);
    EXPECT_EQ(coreFrameBuffer::GetCurrent(), &other);
    EXPECT_EQ(ViewResolution(), coreVector2(32.0f, 32.0f));
    coreFrameBuffer::EndDraw();
    EXPECT_EQ(coreReadClipPixel(-0.5f, 0.0f), RED);
}

TEST(coreFrameBuffer, WithoutBlitsFrameBuffersCopyIntoTextures)
{
    WithoutBlits setup;
    Painter painter;
    ASSERT_TRUE(painter.Load());

    coreFrameBuffer source, destination;
    for (coreFrameBuffer* frameBuffer : {&source, &destination})
    {
        frameBuffer->AttachTargetDefault(CORE_FRAMEBUFFER_TARGET_COLOR, 0u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        frameBuffer->AttachTargetTexture(CORE_FRAMEBUFFER_TARGET_DEPTH, 0u, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        frameBuffer->Create(coreVector2(64.0f, 64.0f), 0u);
        ASSERT_NE(frameBuffer->GetFrameBuffer(), 0u);
    }

    source.StartDraw();
    painter.DrawPattern();
    // 0.25 differs from the quads' 0.5 and the destination's 1, so a copied depth cannot be
    // mistaken for either. The clear value is context state and goes back to 1 before the
    // destination is cleared.
    glClearDepth(0.25);
    source.Clear(CORE_FRAMEBUFFER_TARGET_DEPTH);
    glClearDepth(1.0);
    coreFrameBuffer::EndDraw();
    destination.StartDraw();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    coreFrameBuffer::EndDraw();

    // Colour: the whole copy, then a rectangle read at the source position and written at the
    // destination position, as a blit would.
    source.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, &destination);
    EXPECT_EQ(TexturePixel(destination.GetColorTarget(0u).Get(), 5, 5), RED);
    EXPECT_EQ(TexturePixel(destination.GetColorTarget(0u).Get(), 60, 5), GREEN);
    EXPECT_EQ(TexturePixel(destination.GetColorTarget(0u).Get(), 30, 60), BLUE);
    // A colour copy must leave the destination's depth at its cleared value.
    EXPECT_NEAR(TextureDepth(destination.GetDepthTarget().Get())[0], 1.0f, 1e-4f);

    // Source (42, 12), in the green half, arrives at (2, 22), while (2, 18) lies below the
    // rectangle and keeps its red. With the two positions swapped, the copy would read red from
    // (0, 20) and write elsewhere.
    source.Blit(CORE_FRAMEBUFFER_TARGET_COLOR, &destination, 40u, 10u, 0u, 20u, 8u, 8u);
    EXPECT_EQ(TexturePixel(destination.GetColorTarget(0u).Get(), 2, 22), GREEN);
    EXPECT_EQ(TexturePixel(destination.GetColorTarget(0u).Get(), 2, 18), RED);

    // Depth goes from depth texture to depth texture.
    source.Blit(CORE_FRAMEBUFFER_TARGET_DEPTH, &destination);
    const std::vector<float> depth = TextureDepth(destination.GetDepthTarget().Get());
    EXPECT_NEAR(depth[0], 0.25f, 1e-4f);
    // The first and the last texel, index 4095, are opposite corners, so together they show that
    // the copy reached across the whole texture.
    EXPECT_NEAR(depth[64u * 64u - 1u], 0.25f, 1e-4f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
