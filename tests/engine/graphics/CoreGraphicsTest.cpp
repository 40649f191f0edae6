// Tests of the graphics interface: construction, camera, view and lights, the uniform-buffer
// rings and their plain-uniform fallback, the end of the frame and screenshots.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"
#include "engine/graphics/coreTexture.h"
#include "tests/engine/graphics/coreGLTestSupport.h"
#include "tests/engine/graphics/coreScreenshotTestSupport.h"

namespace
{
using namespace coreScreenshotTest;

// A missing folder gives an empty list, since a directory iterator on a path that does not exist
// throws. The iterator promises no order of names, so a comparison with a whole list only works
// while at most one file is expected.
std::vector<std::string> Screenshots()
{
    std::vector<std::string> names;
    if (!std::filesystem::exists("screenshots")) return names;
    for (const auto& entry : std::filesystem::directory_iterator("screenshots")) names.push_back(entry.path().filename().string());
    return names;
}

// The window's size as the system interface gives it.
int Width()
{
    return static_cast<int>(Core::System->GetResolution().x);
}
int Height()
{
    return static_cast<int>(Core::System->GetResolution().y);
}

// Whether a pending block is sent: with uniform buffers its ring advances; without them the
// current program is forgotten, so that its next enable sends the plain uniforms. The program
// must be current before; it is current again afterwards.
bool Sends(void (CoreGraphics::*send)(), std::uint32_t (CoreGraphics::*slot)() const, coreProgram* program)
{
    // The slot is read before the send, because with uniform buffers the proof of a send is the
    // difference between the two readings. One step in a ring of several slots never ends on the
    // slot it left, so a wrap to 0 still counts as a change.
    const std::uint32_t before = (Core::Graphics->*slot)();
    (Core::Graphics->*send)();
    const bool sent = Core::Graphics->HasUniformBuffers() ? (Core::Graphics->*slot)() != before : coreProgram::GetCurrent() != program;
    // In the fallback case this enable makes the forgotten program current again, which the next
    // call of this helper relies on; without it that call would report a send that never happened.
    program->Enable();
    return sent;
}
bool SendsTransformation(coreProgram* program)
{
    return Sends(&CoreGraphics::SendTransformation, &CoreGraphics::GetTransformSlot, program);
}
bool SendsAmbient(coreProgram* program)
{
    return Sends(&CoreGraphics::SendAmbient, &CoreGraphics::GetAmbientSlot, program);
}

void ExpectMatrix(const coreMatrix4& actual, const coreMatrix4& expected)
{
    // The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 0.6 may
    // be off by 0.001, an expected -10 by 0.01. Large translation or depth terms would otherwise
    // fail on plain float rounding.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-3f * std::max(1.0f, std::fabs(expected.m[i][j]))) << "element " << i << "," << j;
}

// The four quadrants of the window in distinct colours; the image's top left is the window's.
constexpr Rgb TOP_LEFT = {255, 0, 0}, TOP_RIGHT = {0, 255, 0}, BOTTOM_LEFT = {0, 0, 255}, BOTTOM_RIGHT = {255, 255, 255};
void FillQuadrants()
{
    // The rectangles count from the bottom left as in GL, so the upper quadrants start at h / 2.
    // The halves round down and the upper and right parts take the remainder: a height of 767
    // gives 383 lower and 384 upper rows, and no row or column stays unpainted.
    const int w = Width(), h = Height();
    Fill(0, h / 2, w / 2, h - h / 2, TOP_LEFT);
    Fill(w / 2, h / 2, w - w / 2, h - h / 2, TOP_RIGHT);
    Fill(0, 0, w / 2, h / 2, BOTTOM_LEFT);
    Fill(w / 2, 0, w - w / 2, h / 2, BOTTOM_RIGHT);
}

void ExpectQuadrants(const Image& image)
{
    // A failed size assertion leaves only this helper, not the calling test, but it does so before
    // any pixel is looked up with coordinates of the wrong size.
    ASSERT_EQ(image.width, Width());
    ASSERT_EQ(image.height, Height());
    // Image rows run top down: the upper part has h - h / 2 rows.
    const int w = image.width, h = image.height, bottom = h - h / 2;
    // Two points per quadrant are compared, the window's corner and the pixel next to the centre,
    // so a flipped image shows as well as one shifted by a single row or column. With a height of
    // 767, bottom is 384: row 383 is the last of the upper colours and row 384 the first of the
    // lower ones. The first entry names the tuple type that the other braces convert to.
    for (const auto& [x, y, colour] : {std::tuple{0, 0, TOP_LEFT}, {w / 2 - 1, bottom - 1, TOP_LEFT}, {w - 1, 0, TOP_RIGHT}, {w / 2, bottom - 1, TOP_RIGHT},
                                       {0, h - 1, BOTTOM_LEFT}, {w / 2 - 1, bottom, BOTTOM_LEFT}, {w - 1, h - 1, BOTTOM_RIGHT}, {w / 2, bottom, BOTTOM_RIGHT}})
    {
        EXPECT_EQ(image.At(x, y), colour) << "at " << x << "," << y;
    }
}

// "screenshot_" + date (8 digits) + "_" + time (6 digits) + ".png".
bool IsScreenshotName(const std::string& name)
{
    // Each d stands for one digit. This works because the fixed parts of the name contain no d of
    // their own.
    const std::string pattern = "screenshot_dddddddd_dddddd.png";
    // Equal lengths come first, so that the loop can index both strings with the same i.
    if (name.size() != pattern.size()) return false;
    for (std::size_t i = 0u; i < name.size(); ++i)
    {
        // The cast to unsigned char is needed because isdigit is undefined for negative values,
        // which a plain char can hold for bytes above 127.
        if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != pattern[i]) return false;
    }
    return true;
}

void PressPrintScreen()
{
    // SDL copies an event when it is pushed, so one struct serves for both. The events wait in
    // SDL's queue until a frame fetches them, and the key-up follows so that the key does not stay
    // pressed.
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_PRINTSCREEN;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
}
}

TEST(CoreGraphics, ConstructionLogsTheContextAndTheWholeExtensionList)
{
    coreGLTestEngine engine;
    const std::string log = engine.Log();

    EXPECT_NE(log.find("<span class=\"header\">Graphics Interface</span>"), std::string::npos);
    EXPECT_NE(log.find("Render context created"), std::string::npos);
    EXPECT_NE(log.find("GLEW initialized"), std::string::npos);
    EXPECT_NE(log.find("<span class=\"list\">Video Card Information</span><ul>"), std::string::npos);
    for (const char* item : {"<li><b>Vendor:</b> ", "<li><b>Renderer:</b> ", "<li><b>OpenGL Version:</b> ", "<li><b>Shader Version:</b> "})
        EXPECT_NE(log.find(item), std::string::npos) << item;

    // The extension list is one item with the driver's whole text, however long it is.
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The list must be longer than the print ring, or the next check would pass without proving
    // anything about texts that do not fit into it.
    ASSERT_GT(extensions.size(), CORE_PRINT_RING_SIZE);
    // The closing list tag directly after the item also fixes the extension list as the last entry
    // of the video card information.
    EXPECT_NE(log.find("<li>" + extensions + "</li>\n</ul>"), std::string::npos);

    EXPECT_EQ(coreCount(log, "Vertical synchronization"), 1u);
    EXPECT_FLOAT_EQ(Core::Graphics->GetVersionGL(), coreUtility::ParseVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION))));
    EXPECT_FLOAT_EQ(Core::Graphics->GetVersionGLSL(), coreUtility::ParseVersion(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION))));
    EXPECT_EQ(Core::Graphics->GetResourceContext(), nullptr);
    EXPECT_NE(Core::Graphics->GetRenderContext(), nullptr);
}

TEST(CoreGraphics, StartsWithTheDefaultStateViewAndABlackWindow)
{
    coreGLTestEngine engine;

    // Each row pairs a GL state query with the value it must give right after construction, before
    // anything is drawn or loaded.
    const struct { GLenum name; GLint value; } integers[] = {
        {GL_PACK_ALIGNMENT, 4}, {GL_UNPACK_ALIGNMENT, 4}, {GL_DEPTH_FUNC, GL_LEQUAL}, {GL_DEPTH_WRITEMASK, GL_TRUE}, {GL_CULL_FACE_MODE, GL_BACK},
        {GL_FRONT_FACE, GL_CCW}, {GL_BLEND_SRC_RGB, GL_SRC_ALPHA}, {GL_BLEND_DST_RGB, GL_ONE_MINUS_SRC_ALPHA}, {GL_BLEND_EQUATION_RGB, GL_FUNC_ADD},
        {GL_GENERATE_MIPMAP_HINT, GL_NICEST},
    };
    for (const auto& row : integers)
    {
        // No expected value is -1, so a query that fails and writes nothing cannot pass by
        // accident.
        GLint value = -1;
        glGetIntegerv(row.name, &value);
        EXPECT_EQ(value, row.value) << "0x" << std::hex << row.name;
    }
    for (const auto& [capability, enabled] : {std::pair{GL_DEPTH_TEST, true}, {GL_CULL_FACE, true}, {GL_BLEND, true}, {GL_MULTISAMPLE, true}, {GL_DITHER, false}})
        EXPECT_EQ(glIsEnabled(capability) == GL_TRUE, enabled) << "0x" << std::hex << capability;

    // The resolution vector holds width and height in x and y and their reciprocals in z and w, so
    // w is checked against one over the height.
    EXPECT_EQ(Core::Graphics->GetResolution().x, static_cast<float>(Width()));
    EXPECT_EQ(Core::Graphics->GetResolution().w, 1.0f / static_cast<float>(Height()));
    EXPECT_FLOAT_EQ(Core::Graphics->GetFOV(), 3.14159265f * 0.25f);
    EXPECT_FLOAT_EQ(Core::Graphics->GetNearClip(), 0.1f);
    EXPECT_FLOAT_EQ(Core::Graphics->GetFarClip(), 1000.0f);
    EXPECT_EQ(Core::Graphics->GetCamDirection().z, -1.0f);
    EXPECT_EQ(Core::Graphics->GetCamOrientation().y, 1.0f);
    for (std::uint8_t i = 0u; i < CORE_GRAPHICS_LIGHTS; ++i)
    {
        // Direction and value are compared byte for byte with a default-built light, which is
        // stricter than a float comparison: 0 and -0 would differ.
        const coreLight defaults;
        EXPECT_EQ(std::memcmp(&Core::Graphics->GetLight(i).direction, &defaults.direction, sizeof(coreVector4)), 0);
        EXPECT_EQ(std::memcmp(&Core::Graphics->GetLight(i).value, &defaults.value, sizeof(coreVector4)), 0);
    }
    EXPECT_EQ(Core::Graphics->GetTransformSlot(), 0u);
    EXPECT_EQ(Core::Graphics->GetAmbientSlot(), 0u);
    EXPECT_EQ(Core::Graphics->HasUniformBuffers(), GLEW_ARB_uniform_buffer_object == GL_TRUE);

    const auto pixel = coreReadPixel(Width() / 2, Height() / 2);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
}

TEST(CoreGraphics, CameraAndLightsMarkTheirBlocksOnlyWhenTheyChange)
{
    coreGLTestEngine engine;
    // The first enable sends what is still pending from construction. Without it the first check
    // below would see that send and not the effect of the setters.
    auto program = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    ASSERT_TRUE(program->Enable());

    EXPECT_FALSE(SendsTransformation(program.Get()));   // nothing pending after the first enable
    // The camera is given back its own values, so the setter has to compare before it marks the
    // block.
    Core::Graphics->SetCamera(Core::Graphics->GetCamPosition(), Core::Graphics->GetCamDirection(), Core::Graphics->GetCamOrientation());
    EXPECT_FALSE(SendsTransformation(program.Get()));
    Core::Graphics->SetCamera(coreVector3(1.0f, 2.0f, 3.0f), coreVector3(0.0f, 1.0f, 0.0f), coreVector3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(SendsTransformation(program.Get()));
    EXPECT_FALSE(SendsTransformation(program.Get()));   // sent once per change

    const coreLight light = Core::Graphics->GetLight(2u);
    // The same light is first written back unchanged and then with only its value vector altered,
    // so one differing vector out of the three must be enough to mark the block.
    Core::Graphics->SetLight(2u, light.position, light.direction, light.value);
    EXPECT_FALSE(SendsAmbient(program.Get()));
    Core::Graphics->SetLight(2u, light.position, light.direction, coreVector4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_TRUE(SendsAmbient(program.Get()));
    EXPECT_FALSE(SendsAmbient(program.Get()));
    // The ambient block does not mark the transformation block.
    EXPECT_FALSE(SendsTransformation(program.Get()));
}

// Matrices worked out by hand from F = -d (not normalised), X = |u x F|, Y = |F x X| and the
// groups (X.x, Y.x, F.x, 0), (X.y, Y.y, F.y, 0), (X.z, Y.z, F.z, 0), (-X.p, -Y.p, -F.p, 1).
TEST(CoreGraphics, CameraMatrixLooksAlongTheDirection)
{
    coreGLTestEngine engine;
    constexpr float S = 0.70710678f;   // 1 / sqrt(2)
    const struct
    {
        const char* name;
        coreVector3 position, direction, up;
        float groups[4][4];
    } cases[] = {
        // F = (0, 0, 2), X = (1, 0, 0), Y = (0, 1, 0).
        {"along -z", {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -2.0f}, {0.0f, 1.0f, 0.0f}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -10, 1}}},
        // F = (0, -3, 4), u x F = (3, 0, 0), X = (1, 0, 0), F x X = (0, 4, 3), Y = (0, 0.8, 0.6);
        // X.p = 1, Y.p = 1.6 + 1.8, F.p = -6 + 12.
        {"up along z", {1.0f, 2.0f, 3.0f}, {0.0f, 3.0f, -4.0f}, {0.0f, 0.0f, 1.0f}, {{1, 0, 0, 0}, {0, 0.8f, -3, 0}, {0, 0.6f, 4, 0}, {-1, -3.4f, -6, 1}}},
        // F = (-1, 0, 1), u x F = (1, 0, 1), X = (S, 0, S), F x X = (0, 2S, 0), Y = (0, 1, 0);
        // X.p = 2S, Y.p = 0, F.p = -2.
        {"turned", {2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {{S, 0, -1, 0}, {0, 1, 0, 0}, {S, 0, 1, 0}, {-2 * S, 0, 2, 1}}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        Core::Graphics->SetCamera(row.position, row.direction, row.up);
        coreMatrix4 expected;
        // The groups are copied in memory order, so the fourth group, with the translation, lands
        // in the last four floats of the matrix.
        std::memcpy(expected.m, row.groups, sizeof(row.groups));
        ExpectMatrix(Core::Graphics->GetCamera(), expected);
    }

    // The camera's own position lands on the origin, and a point one direction ahead on -z at
    // the direction's squared length.
    const coreVector3 position(1.0f, 2.0f, 3.0f), direction(0.0f, 3.0f, -4.0f);
    // With this direction F is (0, -3, 4) and F.p is 6. The point ahead is (1, 5, -1), so its z is
    // -15 - 4 - 6 = -25, the negative of 9 + 16. Its x and y vanish because X and Y are
    // perpendicular to F.
    Core::Graphics->SetCamera(position, direction, coreVector3(0.0f, 0.0f, 1.0f));
    // The vector stands on the left of the matrix, which is why the translation belongs in the
    // fourth group.
    const coreVector4 eye = coreVector4(position, 1.0f) * Core::Graphics->GetCamera();
    const coreVector4 ahead = coreVector4(position + direction, 1.0f) * Core::Graphics->GetCamera();
    for (const float value : {eye.x, eye.y, eye.z, ahead.x, ahead.y}) EXPECT_NEAR(value, 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, -25.0f, 2e-2f);
}

// Behind the four lights lies the first ring buffer: an index of 4 or more changes nothing.
TEST(CoreGraphics, LightIndexBeyondTheFourChangesNothing)
{
    coreGLTestEngine engine;
    auto program = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    ASSERT_TRUE(program->Enable());
    EXPECT_FALSE(SendsAmbient(program.Get()));
    const bool rings = Core::Graphics->HasUniformBuffers();
    // The slot is noted after the first enable has sent the pending block; from here on only a
    // changed camera or view may move it.
    const std::uint32_t slot = Core::Graphics->GetTransformSlot();

    // These values are far from every default, so a write that was folded back into the valid
    // range would show in the loop over the four lights further down. Cutting the index to its low
    // two bits, for example, would turn 4, 5 and 255 into 0, 1 and 3.
    const coreVector4 bytes(1.0e30f, -2.0e30f, 3.0e30f, 4.0e30f);
    // 4 is the first index past the end and 255 the largest that the type can hold.
    for (const std::uint8_t index : {std::uint8_t(4u), std::uint8_t(5u), std::uint8_t(255u)})
    {
        SCOPED_TRACE(int(index));
        Core::Graphics->SetLight(index, bytes, bytes, bytes);
        EXPECT_FALSE(SendsAmbient(program.Get()));
        // The log is HTML and the expected message has its parentheses as character codes. The
        // index is part of the text, so the entry of an earlier pass cannot satisfy a later one.
        EXPECT_NE(engine.Log().find(coreUtility::Print("Light <span class=\"data\">&#40;%u&#41;</span> does not exist", unsigned(index))), std::string::npos);
    }
    for (std::uint8_t i = 0u; i < CORE_GRAPHICS_LIGHTS; ++i)
    {
        const coreLight& light = Core::Graphics->GetLight(i);
        EXPECT_EQ(light.position, coreVector4(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(light.value, coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    }
    // Addresses are compared and not values: the lights all hold the same defaults here, so equal
    // values would not tell which light a read beyond the end falls back to.
    EXPECT_EQ(&Core::Graphics->GetLight(4u), &Core::Graphics->GetLight(0u));

    // The ring is unharmed: it still exists and takes the next send.
    EXPECT_EQ(Core::Graphics->HasUniformBuffers(), rings);
    EXPECT_EQ(Core::Graphics->GetTransformSlot(), slot);
    // The camera has to change first, since an unchanged one leaves nothing to send and the ring
    // would not move.
    Core::Graphics->SetCamera(coreVector3(1.0f, 2.0f, 3.0f), coreVector3(0.0f, 1.0f, 0.0f), coreVector3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(SendsTransformation(program.Get()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(CoreGraphics, ViewTakesTheWindowSizeForZeroAndMarksOnlyChanges)
{
    coreGLTestEngine engine;
    auto program = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    ASSERT_TRUE(program->Enable());
    EXPECT_FALSE(SendsTransformation(program.Get()));

    // Zero for both sizes must be replaced by the window size before the comparison with the
    // stored view. Compared as a plain zero it would differ and mark the block.
    Core::Graphics->SetView(coreVector2(0.0f, 0.0f), Core::Graphics->GetFOV(), Core::Graphics->GetNearClip(), Core::Graphics->GetFarClip());
    EXPECT_FALSE(SendsTransformation(program.Get()));
    EXPECT_EQ(Core::Graphics->GetResolution().x, static_cast<float>(Width()));

    // A fractional size is stored as given; the viewport takes the truncated sizes.
    Core::Graphics->SetView(coreVector2(640.7f, 0.0f), 1.0f, 2.0f, 300.0f);
    EXPECT_TRUE(SendsTransformation(program.Get()));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], Height());
    const coreVector4& resolution = Core::Graphics->GetResolution();
    EXPECT_EQ(resolution.x, 640.7f);
    EXPECT_EQ(resolution.y, static_cast<float>(Height()));
    EXPECT_FLOAT_EQ(resolution.z, 1.0f / 640.7f);

    // The cotangent of half the field of view is written as tan(pi / 2 - fov / 2); with a field of
    // view of 1 that is tan(1.5708 - 0.5), about 1.83. The width keeps its fraction here, as the
    // matrices are built from the stored size and not from the truncated viewport.
    const float c = std::tan(1.57079632679f - 0.5f), w = 640.7f, h = static_cast<float>(Height()), n = 2.0f, z = 300.0f;
    coreMatrix4 perspective;
    // With near 2 and far 300 the depth terms are -302 / 298 and -1200 / 298. A point at z = -2
    // gets depth -2 and w 2, which is -1 after the division, and one at z = -300 gets 300 / 300 =
    // 1.
    const float groups[4][4] = {{c * h / w, 0, 0, 0}, {0, c, 0, 0}, {0, 0, (n + z) / (n - z), -1}, {0, 0, 2 * n * z / (n - z), 0}};
    std::memcpy(perspective.m, groups, sizeof(groups));
    ExpectMatrix(Core::Graphics->GetPerspective(), perspective);
    coreMatrix4 ortho;
    // The scales map the full width and height onto the two units from -1 to 1; the other elements
    // keep what the default constructor gives.
    ortho.m[0][0] = 2.0f / w;
    ortho.m[1][1] = 2.0f / h;
    ExpectMatrix(Core::Graphics->GetOrtho(), ortho);

    // Only the clip distance changes; a NaN never equals the stored value.
    Core::Graphics->SetView(coreVector2(640.7f, 0.0f), 1.0f, 2.0f, 300.0f);
    EXPECT_FALSE(SendsTransformation(program.Get()));
    Core::Graphics->SetView(coreVector2(640.7f, 0.0f), 1.0f, 2.0f, 400.0f);
    EXPECT_TRUE(SendsTransformation(program.Get()));
    Core::Graphics->SetView(coreVector2(640.7f, 0.0f), NAN, 2.0f, 400.0f);
    EXPECT_TRUE(SendsTransformation(program.Get()));
    Core::Graphics->SetView(coreVector2(640.7f, 0.0f), NAN, 2.0f, 400.0f);
    EXPECT_TRUE(SendsTransformation(program.Get()));
}

TEST(CoreGraphics, TransformationRingWrapsAfterTwelveSends)
{
    coreGLTestEngine engine;
    if (!Core::Graphics->HasUniformBuffers()) GTEST_SKIP() << "no uniform buffers on this context";

    std::vector<GLint> bound;
    for (int i = 0; i < CORE_GRAPHICS_RING; ++i)
    {
        // The position moves with i, so from the second pass on the camera differs from the one
        // sent before. An unchanged camera would leave nothing pending and the slot would stand
        // still.
        Core::Graphics->SetCamera(coreVector3(static_cast<float>(i), 0.0f, 0.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));
        Core::Graphics->SendTransformation();
        // After pass i there have been i + 1 sends: pass 0 expects slot 1, and the last pass wraps
        // to 0.
        EXPECT_EQ(Core::Graphics->GetTransformSlot(), static_cast<std::uint32_t>((i + 1) % CORE_GRAPHICS_RING));
        GLint buffer = 0;
        // Binding point 0 belongs to the transformation block and 1 to the ambient block.
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0u, &buffer);
        bound.push_back(buffer);
    }
    // Twelve different buffers took turns; the slot is back at 0, where it started.
    std::sort(bound.begin(), bound.end());
    // unique only drops equal neighbours, which is why the names are sorted first. It returns the
    // end exactly when no buffer was bound twice.
    EXPECT_EQ(std::unique(bound.begin(), bound.end()), bound.end());
    EXPECT_EQ(Core::Graphics->GetTransformSlot(), 0u);
}

TEST(CoreGraphics, UniformBuffersHoldTheBlocksInTheirLayout)
{
    coreGLTestEngine engine;
    if (!Core::Graphics->HasUniformBuffers()) GTEST_SKIP() << "no uniform buffers on this context";

    Core::Graphics->SetCamera(coreVector3(1.0f, 2.0f, 3.0f), coreVector3(0.0f, 1.0f, 0.0f), coreVector3(0.0f, 0.0f, 1.0f));
    Core::Graphics->SetView(coreVector2(320.0f, 240.0f), 1.2f, 0.5f, 50.0f);
    Core::Graphics->SetLight(3u, coreVector4(1, 2, 3, 4), coreVector4(5, 6, 7, 8), coreVector4(9, 10, 11, 12));
    // The setters only mark the blocks; the buffers read below hold the new values only after
    // these two sends.
    Core::Graphics->SendTransformation();
    Core::Graphics->SendAmbient();

    GLint transform = 0, ambient = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0u, &transform);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 1u, &ambient);
    ASSERT_NE(transform, 0);
    ASSERT_NE(ambient, 0);

    const std::vector<std::uint8_t> block = coreReadBuffer(static_cast<std::uint32_t>(transform), GL_UNIFORM_BUFFER, CORE_GRAPHICS_TRANSFORM_SIZE);
    // The bytes are compared exactly, so the product has to be formed in this order, camera first,
    // as fits vectors on the left. The block is laid out as four matrices of 64 bytes at 0, 64,
    // 128 and 192, then the resolution at 256.
    const coreMatrix4 viewProjection = Core::Graphics->GetCamera() * Core::Graphics->GetPerspective();
    EXPECT_EQ(std::memcmp(block.data() + 0, &viewProjection, 64u), 0);
    EXPECT_EQ(std::memcmp(block.data() + 64, &Core::Graphics->GetCamera(), 64u), 0);
    EXPECT_EQ(std::memcmp(block.data() + 128, &Core::Graphics->GetPerspective(), 64u), 0);
    EXPECT_EQ(std::memcmp(block.data() + 192, &Core::Graphics->GetOrtho(), 64u), 0);
    const float resolution[4] = {320.0f, 240.0f, 1.0f / 320.0f, 1.0f / 240.0f};
    EXPECT_EQ(std::memcmp(block.data() + 256, resolution, 16u), 0);

    const std::vector<std::uint8_t> lights = coreReadBuffer(static_cast<std::uint32_t>(ambient), GL_UNIFORM_BUFFER, CORE_GRAPHICS_AMBIENT_SIZE);
    const float third[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // One light takes three vectors of 16 bytes, 48 in all, so light 3 starts at byte 144.
    EXPECT_EQ(std::memcmp(lights.data() + 48 * 3, third, 48u), 0);
    EXPECT_EQ(std::memcmp(lights.data(), &Core::Graphics->GetLight(0u), 48u), 0);
}

namespace
{
// The view and the first light reach a shader through the blocks, or through the plain uniforms
// that every program sends on its enable.
void ExpectBlocksReachTheShader(const coreGLTestOptions& options)
{
    coreGLTestEngine engine(options);
    // The shared shader strings are made once per process, for the mode of the first shader.
    const std::string version = Core::Graphics->HasUniformBuffers() ? coreUtility::Print("#version %.0f \n", 100.0 * Core::Graphics->GetVersionGLSL()) : "#version 110 \n";
    // An empty line means that no shader has been compiled in this process yet, so this test may
    // set the mode. The check stands before the program is loaded, because shaders made with the
    // other mode's header would not match this engine.
    if (!coreShader::GetVersionLine().empty() && coreShader::GetVersionLine() != version) GTEST_SKIP() << "an earlier test of this process compiled in the other mode";

    auto program = coreLoadTestProgram(engine, "blocks", {"quad.vert", "blocks.frag"});
    ASSERT_EQ(program.GetStatus(), CORE_OK);
    EXPECT_EQ(coreShader::GetVersionLine(), version);

    // A height of 0 takes the window's, while the width is set to 1024 for the red channel's check
    // below.
    Core::Graphics->SetView(coreVector2(1024.0f, 0.0f), Core::Graphics->GetFOV(), Core::Graphics->GetNearClip(), Core::Graphics->GetFarClip());
    Core::Graphics->SetCamera(coreVector3(0.0f, 0.0f, -20.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));
    Core::Graphics->SetLight(0u, coreVector4(), coreVector4(0.0f, 0.0f, -1.0f, 1.0f), coreVector4(0.25f, 1.0f, 1.0f, 1.0f));
    // The enable comes after the setters, since it is what sends the pending view, camera and
    // light to the shader.
    ASSERT_TRUE(program->Enable());
    coreDrawTestQuad(100.0f, 100.0f);

    const auto pixel = coreReadPixel(Width() / 2, Height() / 2);
    // The shader's values are 0.5, 0.25 and 0.7, which times 255 give 127.5, 63.75 and 178.5. The
    // tolerance of 1 absorbs the driver's choice of rounding.
    EXPECT_NEAR(pixel[0], 128, 1);   // 1024 / 2048
    EXPECT_NEAR(pixel[1], 64, 1);    // light 0's red
    EXPECT_NEAR(pixel[2], 179, 1);   // 20 / 100 + 0.5
}
}

TEST(CoreGraphics, BlocksReachTheShader)
{
    ExpectBlocksReachTheShader(coreGLTestOptions());
}

TEST(CoreGraphics, PlainUniformsReachTheShaderInFallbackMode)
{
    ExpectBlocksReachTheShader(coreGLTestOptions().Graphics("FallbackMode = true"));
}

TEST(CoreGraphics, FallbackModeMakesNoRingsAndResendsThroughTheNextEnable)
{
    coreGLTestEngine engine(coreGLTestOptions().Graphics("FallbackMode = true"));
    EXPECT_FALSE(Core::Graphics->HasUniformBuffers());
    // The fallback mode is expected to clear GLEW's own flag too, so code that asks GLEW directly
    // sees no uniform buffers either.
    EXPECT_FALSE(GLEW_ARB_uniform_buffer_object);
    if (GLEW_VERSION_3_0)
    {
        EXPECT_NE(engine.Config().find("FallbackMode = true"), std::string::npos);
    }

    // The spy is set up after the engine is built, so it counts only the calls made by the two
    // sends below.
    coreGLSpy<&__glewBindBufferBase> bindBase;
    Core::Graphics->SetCamera(coreVector3(4.0f, 0.0f, 0.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));
    Core::Graphics->SendTransformation();
    Core::Graphics->SetLight(1u, coreVector4(1.0f, 0.0f, 0.0f, 0.0f), coreVector4(), coreVector4());
    Core::Graphics->SendAmbient();
    EXPECT_EQ(bindBase.GetCount(), 0);
    EXPECT_EQ(Core::Graphics->GetTransformSlot(), 0u);
    EXPECT_EQ(Core::Graphics->GetAmbientSlot(), 0u);
}

TEST(CoreGraphics, EndOfFrameUnbindsClearsDepthAndInvalidates)
{
    coreGLTestEngine engine(coreGLTestOptions().Graphics("AntiAliasing = 0"));
    auto texture = coreLoadTestTexture(engine, "one.png", coreTestPng{1, 1, 6, 8, {1, 2, 3, 4}, {}, {}}.Encode());
    auto program = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    ASSERT_TRUE(program->Enable());
    // Every unit gets a texture first, as a unit that was empty all along would pass the check for
    // unbinding without any work by the frame.
    for (std::uint8_t unit = 0u; unit < CORE_TEXTURE_UNITS; ++unit) coreTexture::Enable(unit, texture.Get());

    // The depth buffer is filled with 0.25 and the clear value then set back to 1, because
    // glClearDepth only changes the value for later clears. A depth of 1 after the frame can then
    // only come from a clear within it.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);

    // Placed directly before the frame, so that loading and setup do not add to the count.
    coreGLSpy<&__glewInvalidateFramebuffer> invalidate;
    engine.Frame();

    EXPECT_EQ(coreProgram::GetCurrent(), nullptr);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    for (GLenum unit = 0u; unit < CORE_TEXTURE_UNITS; ++unit)
    {
        GLint bound = -1;
        // The binding query answers for the active unit only, so each unit is made active before
        // it is asked.
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "unit " << unit;
    }
    // The loop leaves the last unit active; unit 0 is selected again for whatever follows.
    glActiveTexture(GL_TEXTURE0);

    float depth = 0.0f;
    glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);

    // This has to be an assertion with the exact count, since the block below reads the first
    // recorded call.
    ASSERT_EQ(invalidate.GetCount(), GLEW_ARB_invalidate_subdata ? 1 : 0);
    if (invalidate.GetCount())
    {
        // Only target and count are checked. The attachment pointer is not followed, as its array
        // need not outlive the call.
        const auto [target, count, attachments] = invalidate.GetCalls()[0];
        EXPECT_EQ(target, static_cast<GLenum>(GL_FRAMEBUFFER));
        EXPECT_EQ(count, 1);
    }
}

// The print-screen key writes the frame drawn before the swap, with the time in its name.
TEST(CoreGraphics, PrintScreenKeyWritesTheFrameAsPng)
{
    // Each pass builds an engine of its own. The wait below counts files, so it relies on the
    // screenshot folder being empty when the pass starts.
    for (const bool thread : {false, true})
    {
        SCOPED_TRACE(thread ? "written on the resource thread" : "written at the end of the main thread's frame");
        coreGLTestEngine engine(coreGLTestOptions().Thread(thread));
        FillQuadrants();
        PressPrintScreen();
        engine.Frame();
        // The writing may finish some frames later on the resource thread, so frames are run until
        // the file appears instead of looking once.
        ASSERT_TRUE(engine.FramesUntil([] { return Screenshots().size() == 1u; }));

        const std::string name = Screenshots()[0];
        EXPECT_TRUE(IsScreenshotName(name)) << name;
        // Finished writing once it decodes.
        Image image;
        // A file can be listed while it is still being written, and an image that does not decode
        // has width 0. If it never decodes, the image stays empty and the size check in
        // ExpectQuadrants fails.
        engine.FramesUntil([&] { return (image = ReadPng("screenshots/" + name)).width != 0; });
        ExpectQuadrants(image);
    }
}

TEST(CoreGraphics, ScreenshotPathsGetTheirExtensionAndFolders)
{
    coreGLTestEngine engine;
    FillQuadrants();
    // Only an exact lower-case .png at the very end counts as the extension. An upper-case one
    // gets a second extension, and so does .pngx, which merely contains the text. The last row
    // needs two folders that have to be made first.
    const struct { const char* path; const char* file; } cases[] = {
        {"plain", "plain.png"},
        {"given.png", "given.png"},
        {"upper.PNG", "upper.PNG.png"},
        {"dotted.pngx", "dotted.pngx.png"},
        {"new folder/deeper/shot", "new folder/deeper/shot.png"},
    };
    // All the requests are made before one single frame, which must write every one of them; with
    // the default options the files are looked up straight afterwards, without waiting.
    for (const auto& row : cases) Core::Graphics->Screenshot(row.path);
    engine.Frame();
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.path);
        EXPECT_TRUE(std::filesystem::exists(row.file));
        EXPECT_EQ(ReadPng(row.file).width, Width());
    }
}

TEST(CoreGraphics, LaterScreenshotOfTheSameNameReplacesTheEarlier)
{
    coreGLTestEngine engine;
    Fill(0, 0, Width(), Height(), {10, 20, 30});
    Core::Graphics->Screenshot("screenshots/same");
    // Another colour tells the two pictures apart, and both are requested within one frame, so the
    // order of writing counts: the earlier picture written last would read 10, 20, 30.
    Fill(0, 0, Width(), Height(), {40, 50, 60});
    Core::Graphics->Screenshot("screenshots/same");
    engine.Frame();
    // Comparing the whole folder also shows that no second or temporary file is left next to the
    // picture.
    EXPECT_EQ(Screenshots(), std::vector<std::string>{"same.png"});
    // The parentheses around the colour keep the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ(ReadPng("screenshots/same.png").At(5, 5), (Rgb{40, 50, 60}));
}
