// Tests of 2D objects: placement in units of the shorter window side, the screen matrix, drawing,
// and focus and clicks from injected mouse events. The window is the screen of the virtual X
// server, so the same tests also run on a square screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/objects/coreObject2D.h"
#include "engine/objects/coreObjectManager.h"
#include "tests/support/coreRenderTestSupport.h"

namespace
{
// Where the quad's local point (u, v) lands, in pixels from the window centre.
coreVector2 Corner(const coreObject2D& object, float u, float v)
{
    // The third component 1 lets the translation row of the matrix take part, since the point is a
    // row vector multiplied from the left. With 0 there, just turn and scale would show.
    return (coreVector3(u, v, 1.0f) * object.GetScreenMatrix()).xy();
}

// The window's width, height and shorter side.
struct Window
{
    // Kept as floats so the expected positions can be written as plain fractions of them. On a
    // square screen all three are equal.
    float w, h, m;
};
// Reads the running system, so a coreTestEngine must exist before this is called; the tests create
// theirs first.
Window CurrentWindow()
{
    const coreVector2& resolution = Core::System->GetResolution();
    return {resolution.x, resolution.y, resolution.Min()};
}

// Moves the mouse to an offset in pixels from the window centre (y up) and starts a frame.
void MouseTo(float x, float y)
{
    // SDL counts pixels from the top-left corner with y down, hence the half window added and y
    // subtracted. The casts cut to whole pixels: on 1280 x 720 the offset (90, 0) becomes (730,
    // 360), while a fractional offset lands up to a pixel off.
    const Window window = CurrentWindow();
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = static_cast<Sint32>(window.w * 0.5f + x);
    motion.motion.y = static_cast<Sint32>(window.h * 0.5f - y);
    Core::Input->ProcessEvent(motion);
}

// Takes SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP as type. The tests call UpdateButtons afterwards,
// before they ask for the press, hold or release that results.
void MouseButton(Uint32 type, Uint8 button)
{
    SDL_Event event = {};
    event.type = type;
    event.button.button = button;
    Core::Input->ProcessEvent(event);
}

// The focus test the way a menu runs it: from the last added object to the first, the first
// focused one wins and every earlier one loses its focus without a test.
coreObject2D* FocusLikeMenu(const std::vector<coreObject2D*>& objects)
{
    // Stays null when no object holds the mouse, which is then the returned result.
    coreObject2D* focused = nullptr;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    {
        // Clearing is needed, not just skipping: an object focused in an earlier frame would
        // otherwise keep its flag beside the new winner, and both would report clicks.
        if (focused)
        {
            (*it)->SetFocused(false);
            continue;
        }
        (*it)->CheckFocus();
        // CheckFocus leaves its result in the object's flag, so the winner is read back from
        // there.
        if ((*it)->IsFocused()) focused = *it;
    }
    return focused;
}

// The tolerance is a thousandth of a pixel, wide enough for float rounding in the matrix but far
// below any visible shift.
void ExpectNear(const coreVector2& actual, const coreVector2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}
}

TEST(coreObject2D, DefaultsDrawNothingUntilSized)
{
    // Declared before the object, so it is destroyed after it and the engine's globals outlive
    // every object of the test.
    coreTestEngine engine(coreRenderOptions());
    coreObject2D object;
    EXPECT_EQ(object.GetSize(), coreVector2(0.0f, 0.0f));
    EXPECT_EQ(object.GetDirection(), coreVector2(0.0f, 1.0f));
    EXPECT_EQ(object.GetUpdate(), CORE_OBJECT_UPDATE_ALL);
    EXPECT_EQ(object.GetEnable(), CORE_OBJECT_ENABLE_ALL);
    EXPECT_EQ(object.GetColor4(), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(object.GetTexSize(), coreVector2(1.0f, 1.0f));
    EXPECT_EQ(object.GetScreenMatrix(), coreMatrix3::Identity());
    EXPECT_FLOAT_EQ(object.GetFocusScale(), 1.0f);

    // Until this call the matrix is the identity and would send (0.5, 0.5) to itself. Built from
    // the default size of zero, it collapses every point of the quad onto the window centre.
    object.Move();
    EXPECT_EQ(object.GetUpdate(), 0u);
    ExpectNear(Corner(object, 0.5f, 0.5f), coreVector2(0.0f, 0.0f));
}

// Each case places a quad and names where three of its points must land, worked out by hand
// from the window's width w, height h and shorter side m.
TEST(coreObject2D, PlacementInUnitsOfTheShorterSide)
{
    coreTestEngine engine(coreRenderOptions());
    const Window window = CurrentWindow();
    const float w = window.w, h = window.h, m = window.m;

    struct Point
    {
        // Local coordinates run from -0.5 to 0.5 across the quad, with (0, 0) at its middle.
        float u, v;
        coreVector2 expected;
    };
    struct Case
    {
        const char* name;
        // Each value has its own unit: position and size count in shorter sides, center in window
        // widths and heights, alignment in halves of the object's own size. For the unturned rows
        // the quad's middle lies at center * (w, h) + (position + alignment * size / 2) * m.
        coreVector2 position, size, direction, center, alignment;
        Point points[3];
    };
    // Worked through for the bottom-left row on 1280 x 720: the middle is at (-640 + 0.1 * 720,
    // -360 + 0.05 * 720) = (-568, -324). Half the size, (72, 36), then leads to the corners (-640,
    // -360) and (-496, -288).
    const Case cases[] = {
        {"centred", {0.0f, 0.0f}, {0.5f, 0.25f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {{0.5f, 0.5f, {0.25f * m, 0.125f * m}}, {-0.5f, -0.5f, {-0.25f * m, -0.125f * m}}, {0.0f, 0.0f, {0.0f, 0.0f}}}},
        {"moved from the centre", {0.1f, -0.2f}, {0.2f, 0.2f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {{0.0f, 0.0f, {0.1f * m, -0.2f * m}}, {0.5f, 0.5f, {0.2f * m, -0.1f * m}}, {-0.5f, -0.5f, {0.0f, -0.3f * m}}}},
        {"bottom-left corner on the window's", {0.0f, 0.0f}, {0.2f, 0.1f}, {0.0f, 1.0f}, {-0.5f, -0.5f}, {1.0f, 1.0f}, {{-0.5f, -0.5f, {-0.5f * w, -0.5f * h}}, {0.5f, 0.5f, {-0.5f * w + 0.2f * m, -0.5f * h + 0.1f * m}}, {0.0f, 0.0f, {-0.5f * w + 0.1f * m, -0.5f * h + 0.05f * m}}}},
        {"top-right corner on the window's", {0.0f, 0.0f}, {0.3f, 0.3f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {-1.0f, -1.0f}, {{0.5f, 0.5f, {0.5f * w, 0.5f * h}}, {-0.5f, -0.5f, {0.5f * w - 0.3f * m, 0.5f * h - 0.3f * m}}, {0.0f, 0.5f, {0.5f * w - 0.15f * m, 0.5f * h}}}},
        {"left edge on the anchor plus position", {0.05f, 0.0f}, {0.4f, 0.2f}, {0.0f, 1.0f}, {0.25f, 0.0f}, {1.0f, 0.0f}, {{-0.5f, 0.0f, {0.25f * w + 0.05f * m, 0.0f}}, {0.5f, 0.0f, {0.25f * w + 0.45f * m, 0.0f}}, {0.0f, -0.5f, {0.25f * w + 0.25f * m, -0.1f * m}}}},
        {"quarter turn: local x up, local y left", {0.0f, 0.0f}, {0.4f, 0.2f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {{0.5f, 0.0f, {0.0f, 0.2f * m}}, {0.0f, 0.5f, {-0.1f * m, 0.0f}}, {0.5f, 0.5f, {-0.1f * m, 0.2f * m}}}},
        {"half turn", {0.0f, 0.0f}, {0.4f, 0.2f}, {0.0f, -1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {{0.5f, 0.0f, {-0.2f * m, 0.0f}}, {0.0f, 0.5f, {0.0f, -0.1f * m}}, {-0.5f, -0.5f, {0.2f * m, 0.1f * m}}}},
    };

    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A new object for each row, so no value of an earlier placement can leak into the next.
        coreObject2D object;
        object.SetPosition(row.position);
        object.SetSize(row.size);
        object.SetDirection(row.direction);
        object.SetCenter(row.center);
        object.SetAlignment(row.alignment);
        // The setters just store and mark; the matrix that Corner reads is built here, from all
        // five values together.
        object.Move();
        for (const Point& point : row.points) ExpectNear(Corner(object, point.u, point.v), point.expected);
    }
}

TEST(coreObject2D, QuarterTurnRotationAndMatrix)
{
    coreTestEngine engine(coreRenderOptions());
    coreObject2D object;
    object.SetDirection(coreVector2(1.0f, 0.0f));
    object.SetSize(coreVector2(1.0f, 1.0f));
    object.Move();
    // The local x axis is drawn along (d.y, d.x) = (0, 1), the local y axis along (-1, 0).
    const coreMatrix3 rotation = {{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    // The rows are the images of the local axes, because vectors are multiplied from the left.
    // Exact comparison works as the direction consists of 0 and 1.
    EXPECT_EQ(object.GetRotation(), rotation);
}

TEST(coreObject2D, FitToScreenCoversTheWindow)
{
    coreTestEngine engine(coreRenderOptions());
    const Window window = CurrentWindow();

    coreObject2D object;
    // Position, direction, center and alignment all get values that would shift or turn the quad,
    // so the corner checks below fail if FitToScreen leaves any of them in force.
    object.SetPosition(coreVector2(0.3f, 0.1f));
    object.SetDirection(coreVector2(1.0f, 0.0f));
    object.SetCenter(coreVector2(0.5f, 0.5f));
    object.SetAlignment(coreVector2(1.0f, -1.0f));
    // Clears the flags first; otherwise those set since construction would satisfy the check after
    // FitToScreen.
    object.Move();
    object.FitToScreen();
    EXPECT_EQ(object.GetUpdate(), CORE_OBJECT_UPDATE_ALL);
    object.Move();

    // In units of the shorter side one component is 1 and the other is the aspect ratio.
    EXPECT_FLOAT_EQ(object.GetSize().x, window.w / window.m);
    EXPECT_FLOAT_EQ(object.GetSize().y, window.h / window.m);
    // The literal 1280 / 720 holds for this window size alone, so other screens skip it and rely
    // on the ratios above.
    if (window.w == 1280.0f && window.h == 720.0f)
    {
        EXPECT_FLOAT_EQ(object.GetSize().x, 1.7777778f);
    }
    // Checking which local corner lands where also shows that the quarter turn is gone: a turned
    // quad would bring another corner here.
    ExpectNear(Corner(object, -0.5f, -0.5f), coreVector2(-0.5f * window.w, -0.5f * window.h));
    ExpectNear(Corner(object, 0.5f, 0.5f), coreVector2(0.5f * window.w, 0.5f * window.h));
}

TEST(coreObject2D, SettersMarkTheTransformationOnlyOnChange)
{
    coreTestEngine engine(coreRenderOptions());
    using Setter = void (coreObject2D::*)(const coreVector2&);
    // The five setters share one signature, so a table of member pointers can run the same steps
    // on each.
    const struct
    {
        const char* name;
        Setter setter;
    } setters[] = {{"position", &coreObject2D::SetPosition}, {"size", &coreObject2D::SetSize}, {"direction", &coreObject2D::SetDirection}, {"center", &coreObject2D::SetCenter}, {"alignment", &coreObject2D::SetAlignment}};

    for (const auto& row : setters)
    {
        SCOPED_TRACE(row.name);
        coreObject2D object;
        object.Move();
        // A new object starts with all bits set. Without this cleared state the next check could
        // not tell what the setter added.
        ASSERT_EQ(object.GetUpdate(), 0u);

        (object.*row.setter)(coreVector2(0.7f, -0.7f));
        // Exactly the transformation bit is expected, not the full mask a new object starts with.
        EXPECT_EQ(object.GetUpdate(), CORE_OBJECT_UPDATE_TRANSFORM);
        object.Move();
        (object.*row.setter)(coreVector2(0.7f, -0.7f));
        // The same value a second time must not cost a rebuild; the Move in between cleared the
        // flags, so a bit seen here could come from this call alone.
        EXPECT_EQ(object.GetUpdate(), 0u);
    }

    // Colour, texture and enable setters leave the flags alone.
    coreObject2D object;
    object.Move();
    object.SetColor4(coreVector4(0.1f, 0.2f, 0.3f, 0.4f));
    object.SetColor3(coreVector3(0.5f, 0.5f, 0.5f));
    object.SetAlpha(0.2f);
    object.SetTexSize(coreVector2(2.0f, 2.0f));
    object.SetTexOffset(coreVector2(0.5f, 0.5f));
    object.SetStatus(1);
    EXPECT_EQ(object.GetUpdate(), 0u);
    // Shows how the three colour setters divide the work: SetColor3 replaced red, green and blue
    // of the first colour, and SetAlpha replaced its 0.4 with 0.2.
    EXPECT_EQ(object.GetColor4(), coreVector4(0.5f, 0.5f, 0.5f, 0.2f));
}

TEST(coreObject2D, MoveBitOffKeepsMatrixAndFlags)
{
    coreTestEngine engine(coreRenderOptions());
    coreObject2D object;
    object.SetSize(coreVector2(0.5f, 0.5f));
    object.Move();
    const coreMatrix3 before = object.GetScreenMatrix();

    // Leaves out the move bit, which turns the next Move into a call without effect.
    object.SetEnable(CORE_OBJECT_ENABLE_RENDER);
    object.SetPosition(coreVector2(0.2f, 0.2f));
    object.Move();
    EXPECT_EQ(object.GetScreenMatrix(), before);
    // The pending bit must survive the skipped Move. If it were cleared, the new position would be
    // lost once moving is allowed again.
    EXPECT_EQ(object.GetUpdate(), CORE_OBJECT_UPDATE_TRANSFORM);

    object.SetEnable(CORE_OBJECT_ENABLE_ALL);
    object.Move();
    // The position set while moving was off takes effect now, without the setter being called
    // again.
    EXPECT_NE(object.GetScreenMatrix(), before);
    EXPECT_EQ(object.GetUpdate(), 0u);
}

TEST(coreObject2D, RendersWhereTheMatrixSays)
{
    coreTestEngine engine(coreRenderOptions());
    const Window window = CurrentWindow();
    coreResourcePtr<coreProgram> program = coreTestProgram("color_2d_program", "color_2d.vert", "color_2d.frag");

    coreObject2D object;
    object.SetProgram("color_2d_program");
    object.SetSize(coreVector2(0.25f, 0.125f));
    object.SetCenter(coreVector2(0.25f, 0.0f));
    object.SetColor4(coreVector4(1.0f, 0.0f, 0.0f, 1.0f));
    object.Move();
    // Stops the test here if the program cannot be used, since each pixel check below would then
    // fail for an unrelated reason.
    ASSERT_TRUE(coreLoadUntilUsable(object.GetProgram()));

    coreClearWindow(coreVector4(0.0f, 0.0f, 1.0f, 1.0f));
    object.Render();

    // The quad covers x in 0.25 w +- 0.125 m and y in +- 0.0625 m from the window centre.
    const float x = 0.25f * window.w, halfW = 0.125f * window.m, halfH = 0.0625f * window.m;
    const coreTestPixel red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    // On 1280 x 720, x is 320, halfW is 90 and halfH is 45, so the quad spans 230 to 410 across
    // and -45 to 45 upwards.
    EXPECT_EQ(coreReadCenterPixel(x, 0.0f), red);
    // The samples stay two pixels inside or outside the edges, so the result does not hinge on how
    // the rasteriser treats a pixel on the border.
    EXPECT_EQ(coreReadCenterPixel(x - halfW + 2.0f, halfH - 2.0f), red);
    EXPECT_EQ(coreReadCenterPixel(x + halfW - 2.0f, -halfH + 2.0f), red);
    EXPECT_EQ(coreReadCenterPixel(x - halfW - 2.0f, 0.0f), blue);
    EXPECT_EQ(coreReadCenterPixel(x + halfW + 2.0f, 0.0f), blue);
    EXPECT_EQ(coreReadCenterPixel(x, halfH + 2.0f), blue);
    EXPECT_EQ(coreReadCenterPixel(x, -halfH - 2.0f), blue);
}

TEST(coreObject2D, RenderDrawsNothingWithoutProgramRenderBitOrQuad)
{
    coreTestEngine engine(coreRenderOptions());
    coreResourcePtr<coreProgram> program = coreTestProgram("color_2d_program", "color_2d.vert", "color_2d.frag");
    // Loaded up front, so that an empty window later cannot be put down to a program that was not
    // ready.
    ASSERT_TRUE(coreLoadUntilUsable(program));

    const coreTestPixel blue = {0, 0, 255, 255};
    coreObject2D object;
    object.SetSize(coreVector2(0.5f, 0.5f));
    object.Move();

    // No program slot, the render bit off, a program nobody registered, the manager's quad gone.
    coreClearWindow(coreVector4(0.0f, 0.0f, 1.0f, 1.0f));
    // The window is cleared once for all the cases: a draw by any of these calls would leave its
    // mark and fail the later blue checks too.
    object.Render();
    EXPECT_EQ(coreReadCenterPixel(1.0f, 1.0f), blue);

    object.SetProgram("color_2d_program");
    object.SetEnable(CORE_OBJECT_ENABLE_MOVE);
    object.Render();
    EXPECT_EQ(coreReadCenterPixel(1.0f, 1.0f), blue);
    object.SetEnable(CORE_OBJECT_ENABLE_ALL);

    object.SetProgram("nobody_registered_this_program");
    // Gives the manager a pass over its resources, so the unregistered name has had its chance to
    // load before the draw is tried.
    Core::ResourceManager->UpdateResources();
    object.Render();
    EXPECT_EQ(coreReadCenterPixel(1.0f, 1.0f), blue);

    object.SetProgram("color_2d_program");
    Core::ObjectManager->Reset(false);
    object.Render();
    EXPECT_EQ(coreReadCenterPixel(1.0f, 1.0f), blue);
    Core::ObjectManager->Reset(true);
    object.Render();
    // The counter-check: the same untouched object draws again once the quad is back, in its
    // default white. The blue pixel before was therefore due to the missing quad.
    EXPECT_EQ(coreReadCenterPixel(1.0f, 1.0f), (coreTestPixel{255, 255, 255, 255}));
}

// A quad of 0.25 x 0.25 shorter sides at the window centre: its focus box reaches 0.125 m
// from the centre. The mouse positions are chosen so the input's fractions are exact.
TEST(coreObject2D, FocusBoxEdgesAndScale)
{
    coreTestEngine engine(coreRenderOptions());
    const Window window = CurrentWindow();
    // Half of the size 0.25 in pixels, so 90 on a window with a shorter side of 720.
    const float edge = 0.125f * window.m;

    coreObject2D object;
    object.SetSize(coreVector2(0.25f, 0.25f));
    object.Move();

    const struct
    {
        const char* name;
        float focusScale;
        coreVector2 mouse;
        // Set on rows where a rounding error would put the mouse on one side of the edge and
        // decide the result by chance.
        bool onEdge; // the input's fractions must come back exact
        bool focused;
    } cases[] = {
        {"inside", 1.0f, {edge - 1.0f, 0.0f}, false, true},
        {"exactly on the right edge", 1.0f, {edge, 0.0f}, true, false},
        {"exactly on the bottom edge", 1.0f, {0.0f, -edge}, true, false},
        {"just outside", 1.0f, {edge + 1.0f, 0.0f}, false, false},
        {"scale 2 doubles the box", 2.0f, {edge + 1.0f, 0.0f}, false, true},
        {"on the doubled edge", 2.0f, {2.0f * edge, 0.0f}, true, false},
        {"scale 0 is never focused", 0.0f, {edge * 0.5f, 0.0f}, false, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        MouseTo(row.mouse.x, row.mouse.y);
        if (row.onEdge)
        {
            // The input reports the mouse as a fraction of the window, measured from its centre,
            // so multiplying by the width must give the pixel offset back.
            ASSERT_EQ(Core::Input->GetMousePosition().x * window.w, row.mouse.x);
            ASSERT_EQ(Core::Input->GetMousePosition().y * window.h, row.mouse.y);
        }

        object.SetFocusScale(row.focusScale);
        // No Move follows the new scale, as it is applied during the test itself. With an edge of
        // 90 the mouse at 91 is outside at scale 1 and inside at scale 2, where the box reaches
        // 180. The one shared object also shows that a failed test clears the focus of the row
        // before.
        object.CheckFocus();
        EXPECT_EQ(object.IsFocused(), row.focused);
    }
}

TEST(coreObject2D, FocusUsesTheMatrixOfTheLastMove)
{
    coreTestEngine engine(coreRenderOptions());
    const Window window = CurrentWindow();

    coreObject2D object;
    object.SetSize(coreVector2(0.25f, 0.25f));
    object.Move();
    MouseTo(3.0f, 3.0f);

    object.SetPosition(coreVector2(0.5f, 0.0f));
    object.CheckFocus();
    // The new position is stored but the matrix still describes the old place, so the mouse near
    // the centre counts as inside.
    EXPECT_TRUE(object.IsFocused());
    object.Move();
    object.CheckFocus();
    // The box now spans 0.375 m to 0.625 m in x, far from the mouse at 3 pixels.
    EXPECT_FALSE(object.IsFocused());

    MouseTo(0.5f * window.m + 3.0f, 3.0f);
    object.CheckFocus();
    EXPECT_TRUE(object.IsFocused());

    // Turned a quarter, the diagonal of the matrix is 0: never focused.
    object.SetDirection(coreVector2(1.0f, 0.0f));
    object.Move();
    object.CheckFocus();
    EXPECT_FALSE(object.IsFocused());
}

TEST(coreObject2D, ClicksNeedFocusAndThePressOfThisFrame)
{
    coreTestEngine engine(coreRenderOptions());
    coreObject2D object;
    object.SetSize(coreVector2(0.25f, 0.25f));
    object.Move();

    // Outside, pressed this frame: no click.
    MouseTo(0.4f * CurrentWindow().m, 3.0f);
    MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    Core::Input->UpdateButtons();
    object.CheckFocus();
    // Proves that the press did arrive, which leaves the missing focus as the reason for the
    // refused click.
    EXPECT_TRUE(Core::Input->GetMouseButton(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS));
    EXPECT_FALSE(object.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS));
    // Let go and cleared before the next part, so the press there starts from a button that is up.
    MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    Core::Input->UpdateButtons();
    Core::Input->ClearButtons();

    // Inside: pressed this frame, then held, then released.
    MouseTo(3.0f, 3.0f);
    MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    Core::Input->UpdateButtons();
    object.CheckFocus();
    EXPECT_TRUE(object.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS));
    EXPECT_FALSE(object.IsClicked(SDL_BUTTON_RIGHT, CORE_BUTTON_PRESS));
    // Ends the frame for the buttons. The next UpdateButtons gets no new event, so the button that
    // is still down turns from pressed to held.
    Core::Input->ClearButtons();

    Core::Input->UpdateButtons();
    object.CheckFocus();
    EXPECT_FALSE(object.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS));
    EXPECT_TRUE(object.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_HOLD));

    MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    Core::Input->UpdateButtons();
    // No new focus test is needed here: the flag from the last CheckFocus stays set and the click
    // query reads it.
    EXPECT_TRUE(object.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_RELEASE));
    EXPECT_FALSE(object.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_HOLD));
}

TEST(coreObject2D, TopmostLastAddedObjectWinsTheFocus)
{
    coreTestEngine engine(coreRenderOptions());
    const Window window = CurrentWindow();

    // In shorter sides, back covers -0.2 to 0.2 in x, front 0 to 0.2 and apart -0.45 to -0.35.
    // Front thus lies wholly over back, while apart overlaps neither.
    coreObject2D back, front, apart;
    back.SetSize(coreVector2(0.4f, 0.4f));
    front.SetSize(coreVector2(0.2f, 0.2f));
    front.SetPosition(coreVector2(0.1f, 0.0f));
    apart.SetSize(coreVector2(0.1f, 0.1f));
    apart.SetPosition(coreVector2(-0.4f, 0.0f));
    // CheckFocus works on the matrix, so each object needs its Move before the first mouse test.
    for (coreObject2D* object : {&back, &front, &apart}) object->Move();
    // The order is the order of adding, and the last entry is tested first.
    const std::vector<coreObject2D*> menu = {&back, &front, &apart};

    const struct
    {
        const char* name;
        coreVector2 mouse;
        coreObject2D* winner;
    } cases[] = {
        {"overlap: the later one", {0.1f * window.m, 3.0f}, &front},
        {"only the back one", {-0.15f * window.m, 3.0f}, &back},
        {"the one apart", {-0.4f * window.m, 3.0f}, &apart},
        {"nothing", {0.0f, 0.3f * window.m}, nullptr},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Every object starts focused, so the flags show who was cleared.
        for (coreObject2D* object : menu) object->SetFocused(true);
        MouseTo(row.mouse.x, row.mouse.y);
        Core::Input->UpdateButtons();
        EXPECT_EQ(FocusLikeMenu(menu), row.winner);
        // Covers both ways of losing: objects tested and missed, and those cleared untested behind
        // the winner.
        for (coreObject2D* object : menu) EXPECT_EQ(object->IsFocused(), object == row.winner);
    }

    // A click through the menu's focus reaches only the winner.
    MouseTo(0.1f * window.m, 3.0f);
    MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    Core::Input->UpdateButtons();
    FocusLikeMenu(menu);
    EXPECT_TRUE(front.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS));
    // The mouse is inside the back object's box as well; it gets no click because the menu pass
    // took its focus away.
    EXPECT_FALSE(back.IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS));
}
