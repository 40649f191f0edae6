// Tests of switch boxes, driven by mouse events frame by frame: stepping at the ends, the repeat
// delays of a held arrow over simulated frame times, arrows that react only inside the box, the
// layout, drawing, and entry texts bound to a language.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLanguage.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/interface/coreSwitchBox.h"
#include "tests/engine/interface/coreWidgetTestSupport.h"

namespace
{
using coreSwitchBoxTest = coreWidgetTest;
using coreIntSwitchBox = coreSwitchBox<int>;

// A box 0.4 x 0.1 in the window's middle: its arrows are 0.1 squares centred 0.15 left and
// right of the middle.
void Place(coreIntSwitchBox& box)
{
    box.SetSize(coreVector2(0.4f, 0.1f));
    box.Move();
}
float ArrowX(int arrow)
{
    return (arrow ? 0.15f : -0.15f) * Core::System->GetResolution().Min();
}

// One frame with the focus test a menu would run on the box.
void Frame(coreIntSwitchBox& box, float frameTime)
{
    BeginFrame();
    box.CheckFocus();
    box.Move();
    EndFrame(frameTime);
}

void Click(coreIntSwitchBox& box, int arrow)
{
    PushMouseTo(ArrowX(arrow), 3.0f);
    PushMouseButton(true);
    Frame(box, 0.01f);
    PushMouseButton(false);
    Frame(box, 0.01f);
}

// Holds the mouse button on an arrow for frames of the settled frame time while less than the
// duration has passed, then lets go; returns the times (from the press) of the steps.
std::vector<float> Hold(coreIntSwitchBox& box, int arrow, float duration, float frameTime)
{
    const float settled = Core::System->GetTime(-1);
    PushMouseTo(ArrowX(arrow), 3.0f);
    PushMouseButton(true);

    std::vector<float> steps;
    for (int frame = 0; static_cast<float>(frame) * settled < duration; ++frame)
    {
        const std::uint32_t before = box.GetCurIndex();
        Frame(box, frameTime);
        if (box.GetCurIndex() != before) steps.push_back(static_cast<float>(frame) * settled);
    }
    PushMouseButton(false);
    Frame(box, frameTime);
    return steps;
}

void AddLetters(coreIntSwitchBox& box, int count)
{
    for (int i = 0; i < count; ++i) box.AddEntry(std::string(1u, static_cast<char>('A' + i % 26)).c_str(), i * 10);
}
}

TEST_F(coreSwitchBoxTest, SteppingAtTheEnds)
{
    const struct
    {
        const char* name;
        std::uint32_t start;
        bool endless;
        int arrow;
        std::uint32_t index;
    } cases[] = {
        {"back from the first stays", 0u, false, 0, 0u},
        {"back from the first wraps when endless", 0u, true, 0, 2u},
        {"forward from the last stays", 2u, false, 1, 2u},
        {"forward from the last wraps when endless", 2u, true, 1, 0u},
        {"back from the middle", 1u, false, 0, 0u},
        {"forward from the middle", 1u, true, 1, 2u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreIntSwitchBox box;
        AddLetters(box, 3);
        box.SelectIndex(row.start);
        box.SetEndless(row.endless);
        Place(box);

        Click(box, row.arrow);
        EXPECT_EQ(box.GetCurIndex(), row.index);
        EXPECT_EQ(box.GetCurValue(), static_cast<int>(row.index) * 10);
        EXPECT_EQ(box.GetLabel()->GetText(), std::string(1u, static_cast<char>('A' + row.index)));
    }
}

// A press steps at once; a held arrow steps again each time the repeat timer has run from 0 to
// 1 at speed 10, so every 0.1 s, but from -2 after an earlier release, so 0.3 s later.
TEST_F(coreSwitchBoxTest, HeldArrowRepeatsAfterItsDelays)
{
    coreIntSwitchBox box;
    AddLetters(box, 100);
    Place(box);
    const float settled = coreSettleFrameTime(0.01f);
    ASSERT_GT(settled, 0.0f);

    const struct
    {
        const char* name;
        int arrow;
        float duration;
        std::vector<float> steps;
    } holds[] = {
        {"first hold ever", 1, 0.25f, {0.0f, 0.1f, 0.2f}},
        {"after a release", 1, 0.35f, {0.0f, 0.3f}},
        {"and again", 1, 0.45f, {0.0f, 0.3f, 0.4f}},
        {"the other arrow shares the timer", 0, 0.35f, {0.0f, 0.3f}},
    };
    for (const auto& hold : holds)
    {
        SCOPED_TRACE(hold.name);
        const std::vector<float> steps = Hold(box, hold.arrow, hold.duration, 0.01f);
        ASSERT_EQ(steps.size(), hold.steps.size());
        // A step comes in the first frame at which its time has passed.
        for (std::size_t i = 0u; i < steps.size(); ++i)
        {
            EXPECT_GE(steps[i], hold.steps[i] - 1e-4f) << i;
            EXPECT_LT(steps[i], hold.steps[i] + settled + 1e-4f) << i;
        }
    }
    EXPECT_EQ(box.GetCurIndex(), 3u + 2u + 3u - 2u);
}

// Without entries a step changes nothing but the timer.
TEST_F(coreSwitchBoxTest, EmptyBoxOnlyRunsItsTimer)
{
    coreIntSwitchBox box;
    Place(box);
    Click(box, 1);
    Click(box, 0);
    EXPECT_EQ(box.GetCurIndex(), 0u);
    EXPECT_EQ(box.GetCurValue(), 0);
    EXPECT_EQ(box.GetLabel()->GetText(), "");
    box.SelectIndex(2u);
    EXPECT_EQ(box.GetCurIndex(), 0u);
}

// In a square box both arrows lie in the middle, so both are held at once: back wins.
TEST_F(coreSwitchBoxTest, BackWinsWhenBothArrowsAreHeld)
{
    coreIntSwitchBox box;
    AddLetters(box, 3);
    box.SelectIndex(1u);
    box.SetSize(coreVector2(0.1f, 0.1f));
    box.Move();

    PushMouseTo(3.0f, 3.0f);
    PushMouseButton(true);
    Frame(box, 0.01f);
    EXPECT_TRUE(box.GetArrow(0u)->IsFocused());
    EXPECT_TRUE(box.GetArrow(1u)->IsFocused());
    EXPECT_EQ(box.GetCurIndex(), 0u);
    PushMouseButton(false);
    Frame(box, 0.01f);
}

// The arrows' focus boxes are made larger than the box, so the mouse can be over an arrow but
// outside the box.
TEST_F(coreSwitchBoxTest, ArrowsReactOnlyWhileTheMouseIsOverTheBox)
{
    coreIntSwitchBox box;
    AddLetters(box, 3);
    Place(box);
    box.GetArrow(1u)->SetFocusScale(3.0f);
    const float outside = 0.25f * Shorter();

    PushMouseTo(outside, 3.0f);
    PushMouseButton(true);
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(box, 0.01f);
        EXPECT_FALSE(box.IsFocused());
        EXPECT_FALSE(box.GetArrow(1u)->IsFocused());
        EXPECT_FALSE(box.GetArrow(0u)->IsFocused());
    }
    PushMouseButton(false);
    Frame(box, 0.01f);
    EXPECT_EQ(box.GetCurIndex(), 0u);

    // With the box's own focus box grown over the mouse the same press steps.
    box.SetFocusScale(2.0f);
    PushMouseTo(outside, 3.0f);
    PushMouseButton(true);
    Frame(box, 0.01f);
    EXPECT_TRUE(box.GetArrow(1u)->IsFocused());
    EXPECT_EQ(box.GetCurIndex(), 1u);
    PushMouseButton(false);
    Frame(box, 0.01f);
    EXPECT_EQ(box.GetArrow(1u)->GetStatus(), 1u);
}

TEST_F(coreSwitchBoxTest, LayoutOfArrowsAndLabel)
{
    const struct
    {
        const char* name;
        coreVector2 position, size, alignment, center;
        coreVector2 middle;
        float gap;
    } cases[] = {
        {"4 wide and 1 high", {0.0f, 0.0f}, {4.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, 1.5f},
        {"moved", {0.1f, -0.2f}, {0.4f, 0.1f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.1f, -0.2f}, 0.15f},
        {"left edge on the anchor", {0.05f, 0.0f}, {0.5f, 0.1f}, {1.0f, 0.0f}, {-0.5f, 0.0f}, {0.3f, 0.0f}, 0.2f},
        {"square: arrows meet in the middle", {0.0f, 0.0f}, {0.2f, 0.2f}, {0.0f, -1.0f}, {0.0f, 0.5f}, {0.0f, -0.1f}, 0.0f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreIntSwitchBox box;
        box.SetPosition(row.position);
        box.SetSize(row.size);
        box.SetAlignment(row.alignment);
        box.SetCenter(row.center);
        box.Move();

        const coreButton* previous = box.GetArrow(0u);
        const coreButton* next = box.GetArrow(1u);
        EXPECT_NEAR(previous->GetPosition().x, row.middle.x - row.gap, 1e-6f);
        EXPECT_NEAR(next->GetPosition().x, row.middle.x + row.gap, 1e-6f);
        EXPECT_NEAR(previous->GetPosition().y, row.middle.y, 1e-6f);
        EXPECT_NEAR(next->GetPosition().y, row.middle.y, 1e-6f);
        for (const coreButton* arrow : {previous, next})
        {
            EXPECT_EQ(arrow->GetSize(), coreVector2(row.size.y, row.size.y));
            EXPECT_EQ(arrow->GetCenter(), row.center);
            EXPECT_EQ(arrow->GetUpdate(), 0u);
        }
        EXPECT_NEAR(box.GetLabel()->GetPosition().x, row.middle.x, 1e-6f);
        EXPECT_NEAR(box.GetLabel()->GetPosition().y, row.middle.y, 1e-6f);
        EXPECT_EQ(box.GetLabel()->GetCenter(), row.center);
        EXPECT_EQ(box.GetUpdate(), 0u);
    }
}

TEST_F(coreSwitchBoxTest, DrawsItsArrowsAndLabel)
{
    const coreTestPixel red = {255, 0, 0, 255}, black = {0, 0, 0, 255};
    const coreResourcePtr<coreTexture> arrow = SolidTexture("arrow.png", red);

    coreIntSwitchBox box;
    box.GetArrow(0u)->Construct("arrow.png", "arrow.png");
    box.GetArrow(1u)->Construct("arrow.png", "arrow.png");
    box.GetLabel()->Construct(TEST_FONT, 40, 8u);
    box.AddEntry("HH", 1);
    Place(box);
    LoadUsable(box.GetArrow(0u)->GetProgram());
    LoadUsable(box.GetLabel()->GetProgram());

    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    box.Render();
    EXPECT_EQ(coreReadCenterPixel(ArrowX(0), 0.0f), red);
    EXPECT_EQ(coreReadCenterPixel(ArrowX(1), 0.0f), red);
    // The box's own quad is not drawn: between arrows and label the window stays clear.
    const coreScreenBox label = ScreenBox(*box.GetLabel());
    EXPECT_GT(CountPixelsUnlike(black, label.x - label.halfWidth, label.y - label.halfHeight, label.x + label.halfWidth, label.y + label.halfHeight), 0);
    EXPECT_EQ(coreReadCenterPixel(ArrowX(0) * 0.5f - label.halfWidth * 0.5f, 0.0f), black);
}

TEST_F(coreSwitchBoxTest, EntryTextsFollowTheLanguage)
{
    coreWriteText(m_engine / "first.lng", "$LOW = Low\n$HIGH = High\n");
    coreWriteText(m_engine / "second.lng", "$LOW = Niedrig\n$HIGH = Hoch\n");
    coreTestLanguage language(m_engine / "first.lng");

    auto box = std::make_unique<coreIntSwitchBox>();
    box->AddEntryLanguage("LOW", 0);
    box->AddEntryLanguage("HIGH", 2);
    box->AddEntry("Fixed", 4);
    EXPECT_EQ(box->GetLanguage(), language.Get());
    EXPECT_EQ(box->GetNumEntries(), 3u);
    EXPECT_EQ(box->GetLabel()->GetText(), "Low");

    box->SelectIndex(1u);
    EXPECT_EQ(box->GetLabel()->GetText(), "High");
    EXPECT_EQ(box->GetCurValue(), 2);
    ASSERT_EQ(language.Get()->Load((m_engine / "second.lng").c_str()), CORE_OK);
    EXPECT_EQ(box->GetLabel()->GetText(), "Hoch");
    box->SelectIndex(2u);
    EXPECT_EQ(box->GetLabel()->GetText(), "Fixed");

    // Gone with its entries: the next load writes into no freed text.
    box.reset();
    EXPECT_EQ(language.Get()->Load((m_engine / "first.lng").c_str()), CORE_OK);
}
