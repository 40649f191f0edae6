// Tests of the popup layer: projection, queue pacing over frames, slot fades and the banner.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreRand.h"
#include "engine/graphics/CoreGraphics.h"
#include "game/Globals.h"
#include "game/cGameFlow.h"
#include "game/cPopupText.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
// Puts the popup layer through its paces from outside: texts wait in a queue, each simulated frame
// moves one of them into a slot, and the slot then fades on its own timer, while the trophy banner
// runs on a separate one. The view and the camera are set before the layer is created, because
// projected positions depend on them. The tests let time pass only through Frame, so their
// expected values are counted in steps of 1/60 s.
class cPopupTextTest : public cGameTest
{
protected:
    cPopupTextTest()
    {
        // The projection test works out its expected values from this same resolution and field of
        // view, so the two have to change together.
        Core::Graphics->SetView(Core::System->GetResolution(), GAME_FIELD_OF_VIEW, GAME_NEAR_CLIP, GAME_FAR_CLIP);
        UpdateCamera();
        m_popups = std::make_unique<cPopupText>();
        coreSettleFrameTime(1.0f / 60.0f);
    }
    ~cPopupTextTest() override { m_popups.reset(); }

    void Frame()
    {
        coreRunFrame(1.0f / 60.0f);
        m_popups->Move();
    }

    std::unique_ptr<cPopupText> m_popups;
};

const coreVector4 WHITE(1.0f, 1.0f, 1.0f, 1.0f);
}

TEST_F(cPopupTextTest, ProjectionWithoutDepthDivision)
{
    // Straight ahead of the camera: the middle of the screen.
    const coreVector3 ahead = coreVector3(0.0f, -70.0f, 51.0f) + coreVector3(0.0f, 70.0f, -51.0f).Normalized() * 50.0f;
    // The point lies 50 units from (0, -70, 51) towards the origin, at about (0, -29.6, 21.6).
    const coreVector2 middle = cPopupText::Project(ahead);
    EXPECT_NEAR(middle.x, 0.0f, 1e-4f);
    EXPECT_NEAR(middle.y, 0.0f, 1e-4f);

    // 10 units to the right: x = 10 x P00 / 180 (P00 = cot(27.5 degrees) x height / width).
    const float p00 = 1.0f / std::tan(GAME_FIELD_OF_VIEW * 0.5f) * Core::System->GetResolution().y / Core::System->GetResolution().x;
    // The shift is at right angles to the viewing direction, so the depth stays 50. A division by
    // depth would give 10 x P00 / 50, which is 3.6 times the expected value and far outside the
    // tolerance.
    const coreVector2 right = cPopupText::Project(ahead + coreVector3(10.0f, 0.0f, 0.0f));
    EXPECT_NEAR(right.x, 10.0f * p00 / 180.0f, 1e-5f);
    EXPECT_NEAR(right.y, 0.0f, 1e-4f);
}

TEST_F(cPopupTextTest, TransparentTextsTakeNothing)
{
    // Seeding twice with the same value makes the sequence start over: if AddText took a random
    // number for its offset, the Raw call at the end would return the second value instead of the
    // first.
    SeedRandom(3u);
    const int first = Core::Rand->Raw();
    SeedRandom(3u);
    m_popups->AddText("GONE", coreVector3(), coreVector4(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(m_popups->GetQueue().empty());
    EXPECT_EQ(Core::Rand->Raw(), first) << "no random value was taken";
}

TEST_F(cPopupTextTest, ThreeTextsComeOneFramePerText)
{
    const coreVector3 ahead = coreVector3(0.0f, -70.0f, 51.0f) + coreVector3(0.0f, 70.0f, -51.0f).Normalized() * 50.0f;
    m_popups->AddText("+10", ahead, WHITE);
    m_popups->AddText("+20", ahead, WHITE);
    m_popups->AddText("+30", ahead, coreVector4(1.0f, 0.5f, 0.5f, 0.8f));
    // The point projects to (0, 0), so the length measured here is the random offset alone.
    for (const sPopupEntry& entry : m_popups->GetQueue())
    {
        // Within the 0.05 of the random offset around the middle.
        EXPECT_LE(std::hypot(entry.position.x, entry.position.y), 0.05f + 1e-4f);
    }

    for (int frame = 1; frame <= 3; ++frame)
    {
        // The slot index moves on before a text is placed, so the first text lands in slot 1, not
        // 0. After frame 2, for example, slots 1 and 2 are running and one text still waits.
        Frame();
        EXPECT_EQ(m_popups->GetSlotIndex(), frame);
        EXPECT_TRUE(m_popups->GetSlotTimer(frame).IsRunning());
        EXPECT_EQ(m_popups->GetQueue().size(), static_cast<std::size_t>(3 - frame));
    }
    EXPECT_EQ(m_popups->GetSlot(1).GetText(), "+10");
    EXPECT_EQ(m_popups->GetSlot(3).GetText(), "+30");
    EXPECT_EQ(m_popups->GetSlotAlpha(3), 0.8f);
    // Tilted by at most 0.3 radians.
    EXPECT_LE(std::abs(m_popups->GetSlot(2).GetDirection().x), std::sin(0.3f) + 1e-6f);

    // A slot fades over its second and is idle after it.
    for (int frame = 0; frame < 30; ++frame) Frame();
    // The text's own alpha scales the fade: halfway, at t = 0.5, the 0.8 of the third text has
    // become 0.4.
    const float t = m_popups->GetSlotTimer(3).GetValue();
    EXPECT_NEAR(m_popups->GetSlot(3).GetAlpha(), (1.0f - t) * 0.8f, 1e-5f);
    EXPECT_NEAR(m_popups->GetSlot(3).GetPosition().y, 0.13333f * t, 1e-5f);
    // The sideways drift goes against the sign of the centre, so towards the middle: a centre at x
    // = 0.05 has moved by -0.01 at t = 1.
    EXPECT_NEAR(m_popups->GetSlot(3).GetPosition().x, -0.2f * m_popups->GetSlot(3).GetCenter().x * t, 1e-6f);
    // Together with the 30 frames above this makes 70, more than the 60 of one second.
    for (int frame = 0; frame < 40; ++frame) Frame();
    EXPECT_FALSE(m_popups->GetSlotTimer(3).IsRunning());
    EXPECT_EQ(m_popups->GetSlot(3).GetAlpha(), 0.0f);
}

TEST_F(cPopupTextTest, NinthTextReusesTheOldestSlot)
{
    for (int i = 0; i < 9; ++i) m_popups->AddText(std::to_string(i).c_str(), coreVector3(), WHITE);
    for (int frame = 0; frame < 9; ++frame) Frame();
    // Texts "0" to "6" fill slots 1 to 7, "7" wraps round to slot 0 and "8" takes slot 1, although
    // the text there has had only 8 frames of its second.
    EXPECT_EQ(m_popups->GetSlotIndex(), 1u);
    EXPECT_EQ(m_popups->GetSlot(1).GetText(), "8");
    EXPECT_EQ(m_popups->GetSlot(0).GetText(), "7");
}

TEST_F(cPopupTextTest, TrophyBannerRisesFadesAndIsReplaced)
{
    m_popups->ShowTrophy("Say \"Cheese\" %s %n", coreVector3());
    EXPECT_EQ(m_popups->GetTrophyTitle().GetText(), "Say \"Cheese\" %s %n") << "shown as it is, never as a format";
    EXPECT_TRUE(m_popups->GetBannerTimer().IsRunning());

    for (int frame = 0; frame < 30; ++frame) Frame();
    const float t = m_popups->GetBannerTimer().GetValue();
    // The alpha starts at 2.25, passes 1 at about t = 0.83 and would reach 0 at t = 1.5.
    EXPECT_NEAR(m_popups->GetTrophyIcon().GetAlpha(), (1.5f - t) * 1.5f, 1e-5f);
    EXPECT_GT(m_popups->GetTrophyIcon().GetAlpha(), 1.0f) << "passed on unclamped";
    EXPECT_NEAR(m_popups->GetTrophyIcon().GetPosition().y, 0.35f * t + 0.08f, 1e-5f);
    EXPECT_NEAR(m_popups->GetTrophyTitle().GetPosition().y, 0.2f * t + 0.04f, 1e-5f);

    // A new banner restarts at once with its own title.
    m_popups->ShowTrophy("Second", coreVector3(10.0f, 0.0f, 0.0f));
    // No frame runs between the call and this check, so the restart has to happen inside
    // ShowTrophy and not in the next Move.
    EXPECT_EQ(m_popups->GetBannerTimer().GetValue(), 0.0f);
    EXPECT_EQ(m_popups->GetTrophyTitle().GetText(), "Second");

    for (int frame = 0; frame < 100; ++frame) Frame();
    EXPECT_FALSE(m_popups->GetBannerTimer().IsRunning());
    EXPECT_EQ(m_popups->GetTrophyIcon().GetAlpha(), 0.0f);
}

TEST_F(cPopupTextTest, LongTitlesAreCutOnCharacterBoundaries)
{
    // 31 ASCII bytes and a two-byte character: the 32-byte limit would split it.
    const std::string title = std::string(31u, 'a') + "\xC3\xA9" + "tail";
    // Byte 32 would be C3 without the A9 that completes it, so the whole character is dropped and
    // 31 bytes remain.
    m_popups->ShowTrophy(title.c_str(), coreVector3());
    EXPECT_EQ(m_popups->GetTrophyTitle().GetText(), std::string(31u, 'a'));

    // Here the character ends exactly on byte 32 and stays: the limit is inclusive.
    const std::string fits = std::string(30u, 'a') + "\xC3\xA9" + "tail";
    m_popups->ShowTrophy(fits.c_str(), coreVector3());
    EXPECT_EQ(m_popups->GetTrophyTitle().GetText(), std::string(30u, 'a') + "\xC3\xA9");
}
