// Tests of text boxes, driven by events through SDL's queue frame by frame: clicks start the
// input, typed characters, backspace, return and escape edit it, the room the caption leaves,
// the masked caption, and SDL's text input, which is on while any box takes input.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/interface/coreTextBox.h"
#include "tests/engine/interface/coreWidgetTestSupport.h"

namespace
{
using coreTextBoxTest = coreWidgetTest;

// A box in the middle of the window, moved once so its focus box exists.
void Place(coreTextBox& box)
{
    box.SetSize(coreVector2(0.5f, 0.1f));
    box.Move();
}

// One frame with the focus test a menu would run.
void Frame(coreTextBox& box)
{
    BeginFrame();
    box.CheckFocus();
    box.Move();
    EndFrame(0.01f);
}

void Click(coreTextBox& box, float x, float y)
{
    PushMouseTo(x, y);
    PushMouseButton(true);
    Frame(box);
    PushMouseButton(false);
    Frame(box);
}

// One character per frame, as typing comes.
void Type(coreTextBox& box, const std::string& text)
{
    for (const char character : text)
    {
        PushText(std::string(1u, character).c_str());
        Frame(box);
    }
}

// Keys that type no text (backspace, return) go down and up within one frame.
void Tap(coreTextBox& box, int scancode)
{
    PushKey(scancode, true);
    PushKey(scancode, false);
    Frame(box);
}

// Escape is read as pressed in a frame, so it is held for one.
void Press(coreTextBox& box, int scancode)
{
    PushKey(scancode, true);
    Frame(box);
    PushKey(scancode, false);
    Frame(box);
}

std::string Caption(const coreTextBox& box)
{
    return box.GetCaption() ? box.GetCaption()->GetText() : std::string("(no caption)");
}
}

TEST_F(coreTextBoxTest, ClickTypeBackspaceAndReturn)
{
    coreTextBox box(nullptr, nullptr, TEST_FONT, 29, 16u);
    Place(box);

    Click(box, 3.0f, 3.0f);
    EXPECT_TRUE(box.IsActive());
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(Caption(box), "|");

    Type(box, "abc");
    EXPECT_EQ(box.GetText(), "abc");
    EXPECT_EQ(Caption(box), "abc|");

    Tap(box, SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(box.GetText(), "ab");
    EXPECT_EQ(Caption(box), "ab|");

    // Return ends the input; the owner reads it right after the Move, and only then.
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, false);
    BeginFrame();
    box.CheckFocus();
    box.Move();
    EXPECT_TRUE(box.HasReturned());
    EndFrame(0.01f);
    EXPECT_FALSE(box.IsActive());
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(box.GetText(), "ab");
    EXPECT_EQ(Caption(box), "ab");
    Frame(box);
    EXPECT_FALSE(box.HasReturned());

    // Typing into an inactive box changes nothing (SDL does not even deliver the text).
    Type(box, "x");
    EXPECT_EQ(box.GetText(), "ab");
}

// The text keeps one place of the caption's maximum length for the cursor; a box without
// caption or with a maximum length of 0 takes no characters at all (and never grows).
TEST_F(coreTextBoxTest, RoomLeftByTheCaption)
{
    const struct
    {
        const char* name;
        bool caption;
        std::uint32_t maxLength;
        std::size_t room;
    } cases[] = {
        {"maximum length 16 takes 15", true, 16u, 15u},
        {"maximum length 2 takes 1", true, 2u, 1u},
        {"maximum length 1 takes none", true, 1u, 0u},
        {"maximum length 0 takes none", true, 0u, 0u},
        {"default box takes none", false, 0u, 0u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<coreTextBox> box = row.caption ? std::make_unique<coreTextBox>(nullptr, nullptr, TEST_FONT, 29, row.maxLength) : std::make_unique<coreTextBox>();
        Place(*box);
        box->SetInput(true);
        Type(*box, std::string(20u, 'x'));
        EXPECT_EQ(box->GetText(), std::string(row.room, 'x'));
        EXPECT_EQ(Caption(*box), row.caption ? std::string(row.room, 'x') + "|" : "(no caption)");

        Tap(*box, SDL_SCANCODE_BACKSPACE);
        EXPECT_EQ(box->GetText().size(), row.room ? row.room - 1u : 0u);

        // Set from code, the text is cut to the same room.
        box->SetText(std::string(30u, 'y').c_str());
        EXPECT_EQ(box->GetText(), std::string(row.room, 'y'));
        box->SetInput(false);
    }
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(coreTextBoxTest, EscapeRestoresTheTextFromBeforeTheInput)
{
    coreTextBox box(nullptr, nullptr, TEST_FONT, 29, 16u);
    Place(box);
    box.SetText("ab");

    Click(box, 3.0f, 3.0f);
    Type(box, "cd");
    ASSERT_EQ(Caption(box), "abcd|");
    Press(box, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(box.IsActive());
    EXPECT_FALSE(box.HasReturned());
    EXPECT_EQ(box.GetText(), "ab");
    EXPECT_EQ(Caption(box), "ab");

    // Input started from code backs up the text the same way.
    box.SetInput(true);
    Type(box, "ef");
    Press(box, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(box.GetText(), "ab");
}

TEST_F(coreTextBoxTest, ClickElsewhereEndsTheInputAsItIs)
{
    coreTextBox box(nullptr, nullptr, TEST_FONT, 29, 16u);
    Place(box);
    Click(box, 3.0f, 3.0f);
    Type(box, "abc");

    // A click inside keeps it going.
    Click(box, -20.0f, 3.0f);
    EXPECT_TRUE(box.IsActive());

    Click(box, 0.0f, 0.3f * Shorter());
    EXPECT_FALSE(box.IsActive());
    EXPECT_EQ(box.GetText(), "abc");
    EXPECT_EQ(Caption(box), "abc");
}

TEST_F(coreTextBoxTest, BackspaceOnAnEmptyTextStillRefreshesTheCaption)
{
    coreTextBox box(nullptr, nullptr, TEST_FONT, 29, 16u);
    Place(box);
    box.SetInput(true);
    Frame(box);
    ASSERT_EQ(Caption(box), "|");

    box.GetCaption()->SetText("stale");
    Tap(box, SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(box.GetText(), "");
    EXPECT_EQ(Caption(box), "|");
    box.SetInput(false);
}

TEST_F(coreTextBoxTest, ReplaceCharacterAndCursorInTheCaption)
{
    coreTextBox box(nullptr, nullptr, TEST_FONT, 29, 64u);
    Place(box);
    box.SetReplace('*');
    box.SetInput(true);
    Type(box, "abc");
    EXPECT_EQ(box.GetText(), "abc");
    EXPECT_EQ(Caption(box), "***|");

    box.SetCursor('<');
    Frame(box);
    EXPECT_EQ(Caption(box), "***<");

    Tap(box, SDL_SCANCODE_RETURN);
    EXPECT_EQ(Caption(box), "***");

    box.SetReplace(0);
    Frame(box);
    EXPECT_EQ(Caption(box), "abc");
}

// A caption of a long box outgrows a 256-byte print buffer; it still ends with the cursor.
TEST_F(coreTextBoxTest, LongTextKeepsItsCursor)
{
    coreTextBox box(nullptr, nullptr, TEST_FONT, 29, 400u);
    Place(box);
    box.SetText(std::string(390u, 'a').c_str());
    box.SetInput(true);
    Type(box, "bc");
    EXPECT_EQ(box.GetText().size(), 392u);
    // The box shows the tail that fits in it.
    const std::string whole = std::string(390u, 'a') + "bc|";
    const std::string caption = Caption(box);
    ASSERT_GE(caption.size(), 4u);
    EXPECT_EQ(whole.compare(whole.size() - caption.size(), caption.size(), caption), 0) << caption;
    box.SetInput(false);
}

// The caption shows as much of the end of the text (or of its mask) as fits inside the box, on
// a character boundary; a text that fits shows whole. On the screen the caption lies within the
// box's left and right edges.
TEST_F(coreTextBoxTest, CaptionShowsTheTailThatFitsInTheBox)
{
    std::string accents;
    for (int i = 0; i < 30; ++i) accents += "\xC3\xA9";
    const struct
    {
        const char* name;
        std::string text;
        char replace;
        bool active;
        std::string shown; // the caption's whole text, before any cut
    } cases[] = {
        {"a name", "The quick brown fox jumps over the lazy dog", 0, true, "The quick brown fox jumps over the lazy dog<"},
        {"a token", std::string(63u, 'k'), '*', false, std::string(63u, '*')},
        {"two-byte characters", accents, 0, false, accents},
        {"a short name", "abc", 0, true, "abc<"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        coreTextBox box(nullptr, nullptr, TEST_FONT, 29, 64u);
        box.SetSize(coreVector2(0.35f, 0.05f));
        box.SetCursor('<');
        box.SetReplace(entry.replace);
        box.SetText(entry.text.c_str());
        box.SetInput(entry.active);
        Frame(box);
        box.Render();

        const std::string caption = Caption(box);
        ASSERT_FALSE(caption.empty());
        EXPECT_EQ(entry.shown.compare(entry.shown.size() - caption.size(), caption.size(), caption), 0) << caption;
        EXPECT_NE(static_cast<unsigned char>(caption.front()) & 0xC0u, 0x80u) << "starts inside a character";
        const coreScreenBox outer = ScreenBox(box), inner = ScreenBox(*box.GetCaption());
        EXPECT_LE(inner.x + inner.halfWidth, outer.x + outer.halfWidth + 0.5f);
        EXPECT_GE(inner.x - inner.halfWidth, outer.x - outer.halfWidth - 0.5f);
        if (caption.size() < entry.shown.size())
        {
            // Cut no more than needed: the shown part fills most of the box.
            EXPECT_GT(inner.halfWidth, 0.75f * outer.halfWidth);
        }
        else
        {
            EXPECT_EQ(entry.name, std::string("a short name"));
        }
        box.SetInput(false);
    }
}

// A caption set before its font has loaded shows whole until then, and is fitted into the box
// once the font can measure it.
TEST_F(coreTextBoxTest, CaptionIsFittedOnceItsFontHasLoaded)
{
    const coreResourcePtr<coreFont> later(Core::ResourceManager->Load<coreFont>("LaterSans.ttf", true, TEST_FONT_PATH));
    coreTextBox box(nullptr, nullptr, "LaterSans.ttf", 29, 64u);
    box.SetSize(coreVector2(0.35f, 0.05f));
    box.SetReplace('*');
    box.SetText(std::string(63u, 'k').c_str());
    ASSERT_NE(later.GetStatus(), CORE_OK);
    Frame(box);
    EXPECT_EQ(Caption(box), std::string(63u, '*'));

    LoadUsable(later);
    Frame(box);
    EXPECT_LT(Caption(box).size(), 63u);
    EXPECT_EQ(Caption(box), std::string(Caption(box).size(), '*'));
}

// A slow frame gathers several typed characters: all of them reach the box, in order, as far
// as its room goes. A return among them ends the input; what was typed after it is for the box
// that takes the input next (as the login dialog moves it on).
TEST_F(coreTextBoxTest, EveryCharacterTypedInOneFrameReachesTheBox)
{
    const struct
    {
        std::uint32_t maxLength;
        const char* text;
    } cases[] = {{16u, "tester"}, {5u, "test"}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.maxLength);
        coreTextBox box(nullptr, nullptr, TEST_FONT, 29, row.maxLength);
        Place(box);
        box.SetInput(true);
        for (const char* typed : {"t", "e", "s", "t", "e", "r"}) PushText(typed);
        Frame(box);
        EXPECT_EQ(box.GetText(), row.text);
        EXPECT_EQ(Caption(box), std::string(row.text) + "|");
        box.SetInput(false);
    }

    coreTextBox name(nullptr, nullptr, TEST_FONT, 29, 16u);
    coreTextBox token(nullptr, nullptr, TEST_FONT, 29, 16u);
    Place(name);
    Place(token);
    name.SetInput(true);
    PushText("a");
    PushText("b");
    PushKey(SDL_SCANCODE_BACKSPACE, true);
    PushKey(SDL_SCANCODE_BACKSPACE, false);
    PushText("c");
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, false);
    PushText("x");
    PushText("y");
    BeginFrame();
    name.Move();
    token.Move();
    EXPECT_TRUE(name.HasReturned());
    if (name.HasReturned()) token.SetInput(true);
    EndFrame(0.01f);
    EXPECT_EQ(name.GetText(), "ac");
    EXPECT_FALSE(name.IsActive());
    EXPECT_EQ(token.GetText(), "");
    Frame(token);
    EXPECT_EQ(token.GetText(), "xy");
    token.SetInput(false);
}

TEST_F(coreTextBoxTest, ProcessCharacterNeitherStartsNorEndsTheInput)
{
    coreTextBox box(nullptr, nullptr, TEST_FONT, 29, 16u);
    Place(box);
    box.SetInput(true);

    const struct
    {
        const char* name;
        int scancode; // 0: a typed "q"
        bool returned;
        const char* text;
    } cases[] = {
        {"typed character", 0, false, "q"},
        {"backspace", SDL_SCANCODE_BACKSPACE, false, ""},
        {"return", SDL_SCANCODE_RETURN, true, ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        if (row.scancode)
        {
            PushKey(row.scancode, true);
            PushKey(row.scancode, false);
        }
        else
        {
            PushText("q");
        }
        BeginFrame();
        EXPECT_EQ(box.ProcessCharacter(), row.returned);
        EndFrame(0.01f);
        EXPECT_EQ(box.GetText(), row.text);
        EXPECT_TRUE(box.IsActive());
    }

    // Nothing typed: nothing happens.
    BeginFrame();
    EXPECT_FALSE(box.ProcessCharacter());
    EndFrame(0.01f);
    box.SetInput(false);
}

TEST_F(coreTextBoxTest, TextInputIsOnWhileAnyBoxTakesInput)
{
    coreTextBox first(nullptr, nullptr, TEST_FONT, 29, 16u);
    coreTextBox second(nullptr, nullptr, TEST_FONT, 29, 16u);
    first.SetInput(true);
    second.SetInput(true);
    EXPECT_TRUE(SDL_IsTextInputActive());

    // Asking again changes nothing: the count is per box, not per call.
    first.SetInput(true);
    first.SetInput(false);
    EXPECT_TRUE(SDL_IsTextInputActive());
    first.SetInput(false);
    EXPECT_TRUE(SDL_IsTextInputActive());
    second.SetInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(coreTextBoxTest, BoxDestroyedWhileActiveEndsItsInput)
{
    coreTextBox staying(nullptr, nullptr, TEST_FONT, 29, 16u);
    auto going = std::make_unique<coreTextBox>(nullptr, nullptr, TEST_FONT, 29, 16u);
    going->SetInput(true);
    going.reset();
    EXPECT_FALSE(SDL_IsTextInputActive());

    going = std::make_unique<coreTextBox>(nullptr, nullptr, TEST_FONT, 29, 16u);
    going->SetInput(true);
    staying.SetInput(true);
    going.reset();
    EXPECT_TRUE(SDL_IsTextInputActive());
    staying.SetInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
}
