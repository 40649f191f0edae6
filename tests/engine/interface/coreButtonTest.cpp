// Tests of buttons: the status from focus and override with its background, new pictures, the
// caption that follows the button's placement and alpha, and drawing.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/interface/coreButton.h"
#include "tests/engine/interface/coreWidgetTestSupport.h"

namespace
{
using coreButtonTest = coreWidgetTest;

// The handle a texture name stands for.
coreResourceHandle* TextureHandle(const char* name)
{
    // The tests compare handles instead of picture contents, which relies on the manager giving
    // the same handle for the same name as the button got.
    return Core::ResourceManager->Load<coreTexture>(name, true, nullptr);
}
}

TEST_F(coreButtonTest, StatusFromFocusAndOverride)
{
    // Override 0 leaves the status to the focus, a positive value forces 1 and a negative one
    // forces 0, whatever the focus is.
    const struct
    {
        const char* name;
        std::int32_t override;
        bool focused;
        std::uint8_t status;
    } cases[] = {
        {"idle without focus", 0, false, 0u},
        {"busy while focused", 0, true, 1u},
        {"forced busy without focus", 1, false, 1u},
        {"any positive value forces busy", 7, false, 1u},
        {"forced idle while focused", -1, true, 0u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreButton button("idle.png", "busy.png");
        // Before the first Move, unit 0 already shows the idle picture.
        EXPECT_EQ(button.GetTexture(0u).GetHandle(), TextureHandle("idle.png"));
        button.SetOverride(row.override);
        button.SetFocused(row.focused);
        button.Move();
        EXPECT_EQ(button.GetStatus(), row.status);
        EXPECT_EQ(button.GetTexture(0u).GetHandle(), TextureHandle(row.status ? "busy.png" : "idle.png"));

        // And back when the focus goes (unless forced).
        button.SetFocused(false);
        button.Move();
        // Only a positive override still holds the button busy: 7 stays at 1, while 0 and -1 both
        // end at 0.
        EXPECT_EQ(button.GetStatus(), row.override > 0 ? 1u : 0u);
    }
}

TEST_F(coreButtonTest, NewPicturesShowAfterTheNextStatusChange)
{
    coreButton button("idle.png", "busy.png");
    button.SetFocused(true);
    button.Move();
    ASSERT_EQ(button.GetTexture(0u).GetHandle(), TextureHandle("busy.png"));

    // Still busy, but unit 0 shows the new idle picture until the status changes.
    button.Construct("other_idle.png", nullptr);
    EXPECT_EQ(button.GetTexture(0u).GetHandle(), TextureHandle("other_idle.png"));
    // Move picks a picture only when the status changes. It goes from 1 to 1 here, so the idle
    // picture set by Construct stays in unit 0.
    button.Move();
    EXPECT_EQ(button.GetStatus(), 1u);
    EXPECT_EQ(button.GetTexture(0u).GetHandle(), TextureHandle("other_idle.png"));

    // The busy picture was kept, since no new one was named.
    button.SetFocused(false);
    // This Move between the two focus changes is needed: it takes the status to 0, so that the
    // next one sees a change to 1 and puts the busy picture back.
    button.Move();
    button.SetFocused(true);
    button.Move();
    EXPECT_EQ(button.GetTexture(0u).GetHandle(), TextureHandle("busy.png"));
    EXPECT_EQ(button.GetProgram().GetHandle(), Core::ResourceManager->Load<coreProgram>("default_2d_program", true, nullptr));
}

TEST_F(coreButtonTest, CaptionFollowsThePlacement)
{
    const struct
    {
        const char* name;
        coreVector2 position, size, alignment, center, direction;
    } cases[] = {
        {"centred", {0.0f, 0.0f}, {0.3f, 0.1f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}},
        {"left edge on the anchor", {0.1f, 0.2f}, {0.4f, 0.1f}, {1.0f, 0.0f}, {-0.5f, 0.0f}, {0.0f, 1.0f}},
        {"top-right aligned", {-0.05f, -0.05f}, {0.2f, 0.1f}, {-1.0f, -1.0f}, {0.5f, 0.5f}, {0.0f, 1.0f}},
        {"turned", {0.0f, 0.1f}, {0.3f, 0.1f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreButton button(nullptr, nullptr, TEST_FONT, 30, 0u);
        coreLabel* caption = button.GetCaption();
        ASSERT_NE(caption, nullptr);
        caption->SetText("OK");
        // A label with a text but no known size does not move. Rendering once gives the caption
        // its size, so the button's Move below can bring its pending update down to 0.
        caption->Render();

        button.SetPosition(row.position);
        button.SetSize(row.size);
        button.SetAlignment(row.alignment);
        button.SetCenter(row.center);
        button.SetDirection(row.direction);
        button.Move();
        // The caption sits at the middle of the aligned button. For "left edge on the anchor" that
        // is x = 0.1 + 0.4 * 1 * 0.5 = 0.3 with y left at 0.2; for "top-right aligned" it is
        // (-0.15, -0.1). The direction does not turn this offset: "turned" gives y = 0.1 + 0.1 * 1
        // * 0.5 = 0.15.
        EXPECT_EQ(caption->GetPosition(), row.position + row.size * row.alignment * 0.5f);
        EXPECT_EQ(caption->GetCenter(), row.center);
        EXPECT_EQ(caption->GetDirection(), row.direction);
        // The alignment is already part of the caption's position, so copying it as well would
        // shift the caption a second time, by its own size.
        EXPECT_EQ(caption->GetAlignment(), coreVector2());
        EXPECT_EQ(caption->GetUpdate(), 0u);
        EXPECT_EQ(button.GetUpdate(), 0u);

        // A button without pending change leaves its caption alone.
        caption->SetPosition(coreVector2(0.9f, 0.9f));
        // The Move above left no update pending on the button, so this one must not write the
        // placement again over the position set by hand.
        button.Move();
        EXPECT_EQ(caption->GetPosition(), coreVector2(0.9f, 0.9f));
    }
}

TEST_F(coreButtonTest, DrawsItsPictureForTheStatusAndTheCaptionOnTop)
{
    const coreTestPixel red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    // Plain colours under the names the button loads, so a single pixel tells which picture was
    // drawn.
    const coreResourcePtr<coreTexture> idle = SolidTexture("red.png", red);
    const coreResourcePtr<coreTexture> busy = SolidTexture("green.png", green);

    coreButton button("red.png", "green.png", TEST_FONT, 40, 0u);
    button.SetSize(coreVector2(0.6f, 0.12f));
    button.GetCaption()->SetText("HHH");
    button.Move();
    LoadUsable(button.GetProgram());
    LoadUsable(button.GetCaption()->GetProgram());

    // The caption takes the button's alpha when drawn.
    button.SetAlpha(0.5f);
    // No Move comes between SetAlpha and this Render, so the alpha has to reach the caption
    // through drawing alone.
    button.Render();
    EXPECT_FLOAT_EQ(button.GetCaption()->GetAlpha(), 0.5f);
    button.SetAlpha(1.0f);

    // Half of the button's width of 0.6, in pixels of the shorter window side, less 3 pixels to
    // stay inside the border. With a shorter side of 800 that is 240 - 3 = 237, far out from the
    // caption in the middle.
    const float edge = 0.3f * Shorter() - 3.0f;
    for (const bool focused : {false, true})
    {
        SCOPED_TRACE(focused);
        button.SetFocused(focused);
        button.Move();
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        button.Render();
        EXPECT_EQ(coreReadCenterPixel(edge, 0.0f), focused ? green : red);
        EXPECT_EQ(coreReadCenterPixel(-edge, 0.0f), focused ? green : red);

        const coreScreenBox text = ScreenBox(*button.GetCaption());
        bool caption = false;
        // Walks along the caption's middle row until one pixel is pure white. Glyph edges blend
        // with the picture behind them, so a single fully covered pixel is enough.
        for (float x = text.x - text.halfWidth; x < text.x + text.halfWidth && !caption; x += 1.0f)
            caption = coreReadCenterPixel(x, text.y) == white;
        EXPECT_TRUE(caption);
    }

    // Without program only the caption is drawn.
    button.SetProgram(nullptr);
    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    button.Render();
    // At this point the busy button showed green before; black means its picture was left out.
    EXPECT_EQ(coreReadCenterPixel(edge, 0.0f), black);
    const coreScreenBox text = ScreenBox(*button.GetCaption());
    EXPECT_GT(CountPixelsUnlike(black, text.x - text.halfWidth, text.y - text.halfHeight, text.x + text.halfWidth, text.y + text.halfHeight), 0);
}

TEST_F(coreButtonTest, DefaultButtonHasNothingToDraw)
{
    coreButton button;
    EXPECT_EQ(button.GetCaption(), nullptr);
    EXPECT_FALSE(button.GetProgram());
    button.SetSize(coreVector2(0.5f, 0.5f));
    // The status follows the focus even without pictures, and the change to busy must cope with an
    // empty texture for unit 0.
    button.SetFocused(true);
    button.Move();
    EXPECT_EQ(button.GetStatus(), 1u);
    EXPECT_FALSE(button.GetTexture(0u));

    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    button.Render();
    // The point lies 3 pixels off the centre, well inside the button's 0.5 by 0.5 area, so
    // anything drawn for it would show here.
    EXPECT_EQ(coreReadCenterPixel(3.0f, 3.0f), (coreTestPixel{0, 0, 0, 255}));
}
