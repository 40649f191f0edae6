// Tests of the HUD: text formats, the combo display, the bar's colour and width, the fades, and
// the record sound task.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "game/cGameSound.h"
#include "game/cHud.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
using cHudTest = cGameWorldTest;

// Each channel is compared on its own within 0.001, so float rounding passes and a failure names
// the channel that is off.
void ExpectColor(const coreVector3& color, const coreVector3& expected)
{
    EXPECT_NEAR(color.x, expected.x, 1e-3f);
    EXPECT_NEAR(color.y, expected.y, 1e-3f);
    EXPECT_NEAR(color.z, expected.z, 1e-3f);
}
}

TEST_F(cHudTest, TextFormats)
{
    struct Case
    {
        float score, time, multiplier;
        const char* scoreText;
        const char* seconds;
        const char* tenths;
        const char* caption;
        const char* combo;
    };
    // Values are cut, not rounded: 1234.9 gives 001234, and 9.99 s gives 009. and 9. The score is
    // padded to six digits but may grow past them, and a multiplier of 1 leaves both combo texts
    // empty.
    const Case cases[] = {
        {1234.9f, 12.34f, 1.5f, "001234", "012.", "3", "COMBO", "x1.5"},
        {1234567.0f, 9.99f, 10.0f, "1234567", "009.", "9", "COMBO", "x10.0"},
        {0.0f, 0.0f, 1.0f, "000000", "000.", "0", "", ""},
    };
    // One HUD runs through all the cases, so the last one also proves that the combo texts of the
    // case before are cleared.
    cHud hud;
    for (const Case& entry : cases)
    {
        hud.Update(entry.score, entry.time, entry.multiplier, 1.0f);
        EXPECT_EQ(hud.GetScore().GetText(), entry.scoreText);
        EXPECT_EQ(hud.GetSeconds().GetText(), entry.seconds);
        EXPECT_EQ(hud.GetTenths().GetText(), entry.tenths);
        EXPECT_EQ(hud.GetComboCaption().GetText(), entry.caption);
        EXPECT_EQ(hud.GetComboValue().GetText(), entry.combo);
    }
}

TEST_F(cHudTest, BarColourAndWidth)
{
    struct Case
    {
        float fraction;
        coreVector3 color;
        float width;
    };
    // The colour blends linearly in two halves that meet at 0.5. At 0.25 it is halfway through the
    // first: green is (0.275 + 0.824) / 2 = 0.5495. The width is half the fraction.
    const Case cases[] = {
        {0.0f, coreVector3(1.0f, 0.275f, 0.275f), 0.0f},
        {0.25f, coreVector3(1.0f, 0.5495f, 0.3335f), 0.125f},
        {0.5f, coreVector3(1.0f, 0.824f, 0.392f), 0.25f},
        {1.0f, coreVector3(0.118f, 0.745f, 0.353f), 0.5f},
        // A broken combo leaves a negative timer: the arithmetic goes on below 0 (h = -0.6).
        {-0.3f, coreVector3(1.0f, -0.0544f, 0.2048f), -0.15f},
    };
    cHud hud;
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.fraction);
        hud.Update(0.0f, 0.0f, 2.0f, entry.fraction);
        ExpectColor(hud.GetBar().GetColor3(), entry.color);
        ExpectColor(hud.GetComboValue().GetColor3(), entry.color);
        EXPECT_NEAR(hud.GetBar().GetSize().x, entry.width, 1e-6f);
        EXPECT_EQ(hud.GetBar().GetSize().y, 0.01f);
    }
}

TEST_F(cHudTest, FadesInAndOutThenStops)
{
    cHud hud;
    // After 30 frames the fade-in is about half done, and the score's alpha must follow it.
    for (int frame = 0; frame < 30; ++frame) Frame([&] { hud.Move(); });
    EXPECT_NEAR(hud.GetScore().GetAlpha(), hud.GetFadeIn().GetValue(), 1e-6f);
    EXPECT_NEAR(hud.GetFadeIn().GetValue(), 0.5f, 0.02f);

    // 70 frames in all complete the fade-in before the fade-out starts, which then gets 70 of its
    // own to finish.
    for (int frame = 0; frame < 40; ++frame) Frame([&] { hud.Move(); });
    hud.FadeOut();
    for (int frame = 0; frame < 70; ++frame) Frame([&] { hud.Move(); });
    EXPECT_TRUE(hud.IsFinished());
    // The first Update of this HUD comes after it has finished, so the score keeps its starting
    // text instead of turning to 000999.
    hud.Update(999.0f, 5.0f, 2.0f, 1.0f);
    EXPECT_EQ(hud.GetScore().GetText(), "000000") << "keeps its last texts";
}

TEST_F(cHudTest, RecordSoundTaskPlaysOnceAfterItsTimeAndNeverWithoutItsOwner)
{
    const coreResourcePtr<coreSound> record = GameSound("record.wav");
    SetRecordSound(&record);
    Core::System->SetTotalTime(10.0);
    cRecordSoundTask task(10.9);
    // A result of 10 means not yet due, to be called again; 0 means the task is done.
    EXPECT_EQ(task(), 10);
    Core::System->SetTotalTime(10.9);
    EXPECT_EQ(task(), 10) << "only after the point in time";
    Core::System->SetTotalTime(25.0);
    EXPECT_EQ(task(), 0);
    const auto plays = Plays("record.wav");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].relative);
    EXPECT_EQ(plays[0].volume, 0.15f);
    EXPECT_EQ(plays[0].pitchSpread, 0.0f);

    // The owner went (the window closed right after the record): the task plays nothing.
    SetRecordSound(nullptr);
    // Its time has long passed, so only the missing sound can keep it from playing.
    cRecordSoundTask late(1.0);
    EXPECT_EQ(late(), 0);
    EXPECT_EQ(Plays("record.wav").size(), 1u);

    // On another thread while the owner comes and goes: the lock keeps the two apart.
    Core::System->SetTotalTime(30.0);
    // The total time of 30 is set before the thread starts and every task is due at 0, so none
    // returns early for being too soon.
    std::thread thread([] {
        for (int i = 0; i < 200; ++i) cRecordSoundTask(0.0)();
    });
    // The loop ends on null, so no pointer to the local sound stays behind.
    for (int i = 0; i < 200; ++i)
    {
        SetRecordSound(&record);
        SetRecordSound(nullptr);
    }
    thread.join();
}
