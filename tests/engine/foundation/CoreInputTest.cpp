// Tests of the input interface with injected SDL events over simulated frames.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_syswm.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "tests/support/coreTestSupport.h"

// Last: its macros (None, Status, True) would reach the headers above.
#include <X11/Xlib.h>

namespace
{
coreTestEngine::Options WithWindow()
{
    coreTestEngine::Options options;
    options.system = true;
    return options;
}

SDL_Event Key(Uint32 type, SDL_Scancode scancode)
{
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.scancode = scancode;
    return event;
}

SDL_Event Text(const char* text)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1u);
    return event;
}

// One frame as the main loop runs it: the events, then the frame start.
void Frame(std::initializer_list<SDL_Event> events)
{
    Core::Input->ClearButtons();
    for (const SDL_Event& event : events) Core::Input->ProcessEvent(event);
    Core::Input->UpdateButtons();
}

struct Flags
{
    bool hold, press, release;
    bool operator==(const Flags&) const = default;
};

void PrintTo(const Flags& flags, std::ostream* out)
{
    *out << "{hold " << flags.hold << ", press " << flags.press << ", release " << flags.release << "}";
}

Flags KeyFlags(SDL_Scancode scancode)
{
    return {Core::Input->GetKeyboardButton(scancode, CORE_BUTTON_HOLD), Core::Input->GetKeyboardButton(scancode, CORE_BUTTON_PRESS), Core::Input->GetKeyboardButton(scancode, CORE_BUTTON_RELEASE)};
}

Flags MouseFlags(int button)
{
    return {Core::Input->GetMouseButton(button, CORE_BUTTON_HOLD), Core::Input->GetMouseButton(button, CORE_BUTTON_PRESS), Core::Input->GetMouseButton(button, CORE_BUTTON_RELEASE)};
}

SDL_Event MouseButton(Uint32 type, Uint8 button)
{
    SDL_Event event = {};
    event.type = type;
    event.button.button = button;
    return event;
}

// Of a joystick that is not in the list: it lands in the last, empty entry.
SDL_Event JoystickButton(Uint32 type, Uint8 button)
{
    SDL_Event event = {};
    event.type = type;
    event.jbutton.which = 77;
    event.jbutton.button = button;
    return event;
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger)
{
    SDL_Event event = {};
    event.type = type;
    event.tfinger.fingerId = finger;
    return event;
}

// The frame of the main loop with the window's own event pump.
void PumpedFrame()
{
    Core::Input->ClearButtons();
    Core::System->UpdateEvents();
    Core::Input->UpdateButtons();
}

bool HasFocus()
{
    return SDL_GetKeyboardFocus() == Core::System->GetWindow();
}
}

TEST(CoreInput, KeyHeldForThreeFrames)
{
    coreTestEngine engine(WithWindow());
    Frame({Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE)});
    EXPECT_EQ(KeyFlags(SDL_SCANCODE_SPACE), (Flags{true, true, false}));
    EXPECT_EQ(Core::Input->GetLastKey(), SDL_SCANCODE_SPACE);
    Frame({});
    EXPECT_EQ(KeyFlags(SDL_SCANCODE_SPACE), (Flags{true, false, false}));
    EXPECT_EQ(Core::Input->GetLastKey(), 0);
    // The key repeats while held: that is no new press.
    SDL_Event repeat = Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    repeat.key.repeat = 1;
    Frame({repeat, repeat});
    EXPECT_EQ(KeyFlags(SDL_SCANCODE_SPACE), (Flags{true, false, false}));
    Frame({Key(SDL_KEYUP, SDL_SCANCODE_SPACE)});
    EXPECT_EQ(KeyFlags(SDL_SCANCODE_SPACE), (Flags{false, false, true}));
    Frame({});
    EXPECT_EQ(KeyFlags(SDL_SCANCODE_SPACE), (Flags{false, false, false}));
}

// Every device's buttons, over frames of down (1) and up (0) events. A press shorter than a frame
// is not lost: pressed in its frame, released in the next.
TEST(CoreInput, ButtonFlagsOfEveryDeviceOverFrames)
{
    coreTestEngine engine(WithWindow());
    const struct
    {
        const char* name;
        SDL_Event down, up;
        Flags (*read)();
    } devices[] = {
        {"keyboard", Key(SDL_KEYDOWN, SDL_SCANCODE_A), Key(SDL_KEYUP, SDL_SCANCODE_A), []
         { return KeyFlags(SDL_SCANCODE_A); }},
        {"mouse", MouseButton(SDL_MOUSEBUTTONDOWN, 1), MouseButton(SDL_MOUSEBUTTONUP, 1), []
         { return MouseFlags(1); }},
        {"joystick", JoystickButton(SDL_JOYBUTTONDOWN, 3), JoystickButton(SDL_JOYBUTTONUP, 3),
         []
         {
             const std::size_t last = Core::Input->GetJoystickNum() - 1u;
             return Flags{Core::Input->GetJoystickButton(last, 3, CORE_BUTTON_HOLD), Core::Input->GetJoystickButton(last, 3, CORE_BUTTON_PRESS), Core::Input->GetJoystickButton(last, 3, CORE_BUTTON_RELEASE)};
         }},
        {"touch", Finger(SDL_FINGERDOWN, 2), Finger(SDL_FINGERUP, 2),
         []
         { return Flags{Core::Input->GetTouchButton(2, CORE_BUTTON_HOLD), Core::Input->GetTouchButton(2, CORE_BUTTON_PRESS), Core::Input->GetTouchButton(2, CORE_BUTTON_RELEASE)}; }},
    };
    constexpr Flags held = {true, false, false}, pressed = {true, true, false}, released = {false, false, true}, up = {false, false, false};
    const struct
    {
        const char* name;
        std::vector<std::vector<int>> frames;
        std::vector<Flags> flags;
    } cases[] = {
        {"held three frames", {{1}, {}, {}, {0}, {}}, {pressed, held, held, released, up}},
        {"down and up in one frame", {{1, 0}, {}, {}}, {pressed, released, up}},
        {"two quick taps in two frames", {{1, 0}, {1, 0}, {}, {}}, {pressed, pressed, released, up}},
        {"let go and down again in one frame", {{1}, {0, 1}, {}, {0}, {}}, {pressed, pressed, held, released, up}},
        {"up, down and up in one frame", {{1}, {0, 1, 0}, {}, {}}, {pressed, pressed, released, up}},
    };
    for (const auto& device : devices)
    {
        for (const auto& row : cases)
        {
            SCOPED_TRACE(std::string(device.name) + ", " + row.name);
            for (std::size_t f = 0u; f < row.frames.size(); ++f)
            {
                Core::Input->ClearButtons();
                for (const int down : row.frames[f]) Core::Input->ProcessEvent(down ? device.down : device.up);
                Core::Input->UpdateButtons();
                EXPECT_EQ(device.read(), row.flags[f]) << "frame " << f;
            }
        }
    }
}

// Every character typed in a frame is kept, in order: a slow frame gathers several. Only plain
// ASCII is typed; a multi-byte character (every byte 0x80 or above) and control bytes type
// nothing.
TEST(CoreInput, TypedCharacters)
{
    coreTestEngine engine(WithWindow());
    const struct
    {
        std::vector<const char*> events;
        const char* text;
    } cases[] = {
        {{"a"}, "a"},
        {{"t", "e", "s", "t", "e", "r"}, "tester"},
        {{"Zq"}, "Zq"},
        {{"x", "\xC3\xA4", "y"}, "xy"},
        {{"\xE2\x82\xAC!"}, "!"},
        {{"\x01", "\t"}, ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        Core::Input->ClearButtons();
        for (const char* typed : row.events) Core::Input->ProcessEvent(Text(typed));
        EXPECT_EQ(Core::Input->GetKeyboardText(), row.text);
        EXPECT_EQ(Core::Input->GetKeyboardChar(), row.text[0]);
    }
    Core::Input->ClearButtons();
    EXPECT_EQ(Core::Input->GetKeyboardText(), "");
    EXPECT_EQ(Core::Input->GetKeyboardChar(), 0);
}

// Backspace types 8 and return or keypad enter 13. A frame's characters end with its first
// return; what was typed after it comes in the next frames, in order.
TEST(CoreInput, TypedCharactersAfterAReturnComeInTheNextFrame)
{
    coreTestEngine engine(WithWindow());
    Frame({Text("ab"), Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE), Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER), Text("cd"), Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), Text("e")});
    EXPECT_EQ(Core::Input->GetKeyboardText(), "ab\b\r");
    EXPECT_EQ(Core::Input->GetKeyboardChar(), 'a');
    Frame({Text("f")});
    EXPECT_EQ(Core::Input->GetKeyboardText(), "cd\r");
    Frame({});
    EXPECT_EQ(Core::Input->GetKeyboardText(), "ef");
    Frame({});
    EXPECT_EQ(Core::Input->GetKeyboardText(), "");
    EXPECT_FALSE(Core::Input->ProcessEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN)));
}

// A held key repeats: backspace goes on deleting, but a held return confirms only once.
TEST(CoreInput, HeldReturnTypesOneReturn)
{
    coreTestEngine engine(WithWindow());
    for (const SDL_Scancode key : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_BACKSPACE})
    {
        SCOPED_TRACE(key);
        const char typed = key == SDL_SCANCODE_BACKSPACE ? '\b' : '\r';
        SDL_Event repeat = Key(SDL_KEYDOWN, key);
        repeat.key.repeat = 1;
        Frame({Key(SDL_KEYDOWN, key)});
        EXPECT_EQ(Core::Input->GetKeyboardText(), std::string(1u, typed));
        Frame({repeat, repeat});
        EXPECT_EQ(Core::Input->GetKeyboardText(), std::string(key == SDL_SCANCODE_BACKSPACE ? "\b\b" : ""));
        Frame({Key(SDL_KEYUP, key)});
        EXPECT_EQ(Core::Input->GetKeyboardText(), "");
    }
}

// A flood of keys keeps its first 256 characters in order, and a return or backspace after them
// still counts; of returns and backspaces 16 more are kept, so their flood stays bounded too.
// Each row gives the text of the frames that follow until nothing is left.
TEST(CoreInput, TypedCharactersOfAFlood)
{
    coreTestEngine engine(WithWindow());
    // 300 characters that differ from their neighbours, so a lost or doubled one shows.
    std::vector<SDL_Event> flood;
    std::string floodText;
    for (int i = 0; i < 300; ++i)
    {
        const char typed[2] = {static_cast<char>('!' + i % 94), 0};
        flood.push_back(Text(typed));
        floodText += typed[0];
    }
    const std::string first256 = floodText.substr(0u, 256u);
    const SDL_Event backspace = Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE), enter = Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    const auto with = [&](std::vector<SDL_Event> events, SDL_Event key, int count)
    {
        events.insert(events.end(), static_cast<std::size_t>(count), key);
        return events;
    };
    const struct
    {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> frames;
    } cases[] = {
        {"characters", flood, {first256}},
        {"characters, then return", with(flood, enter, 1), {first256 + "\r"}},
        {"characters, then backspace and return", with(with(flood, backspace, 1), enter, 1), {first256 + "\b\r"}},
        {"characters, then 20 backspaces", with(flood, backspace, 20), {first256 + std::string(16u, '\b')}},
        {"300 backspaces", with({}, backspace, 300), {std::string(272u, '\b')}},
        // One return a frame, 272 frames long.
        {"300 returns", with({}, enter, 300), std::vector<std::string>(272u, "\r")},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        Core::Input->ClearButtons();
        for (const SDL_Event& event : row.events) Core::Input->ProcessEvent(event);
        for (std::size_t f = 0u; f < row.frames.size(); ++f)
        {
            EXPECT_EQ(Core::Input->GetKeyboardText(), row.frames[f]) << "frame " << f;
            if (Core::Input->GetKeyboardText() != row.frames[f]) break;
            Core::Input->ClearButtons();
        }
        EXPECT_EQ(Core::Input->GetKeyboardText(), "");
        // Whatever a row leaves behind would spoil the next.
        for (int i = 0; i < 400 && !Core::Input->GetKeyboardText().empty(); ++i) Core::Input->ClearButtons();
    }
}

TEST(CoreInput, OutOfRangeIndicesAreIgnored)
{
    coreTestEngine engine(WithWindow());
    SDL_Event key = Key(SDL_KEYDOWN, static_cast<SDL_Scancode>(400));
    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = 200;
    SDL_Event finger = {};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 5;
    SDL_Event negative = finger;
    negative.tfinger.fingerId = -1;
    // Its low 32 bits alone would be finger 1.
    SDL_Event wide = finger;
    wide.tfinger.fingerId = (SDL_FingerID{1} << 32) + 1;
    SDL_Event joystick = {};
    joystick.type = SDL_JOYBUTTONDOWN;
    joystick.jbutton.button = 40;

    // The matching up events are checked the same way (an unchecked one writes out of bounds).
    SDL_Event keyUp = key, buttonUp = button, fingerUp = wide, joystickUp = joystick;
    keyUp.type = SDL_KEYUP;
    buttonUp.type = SDL_MOUSEBUTTONUP;
    fingerUp.type = SDL_FINGERUP;
    joystickUp.type = SDL_JOYBUTTONUP;

    Frame({key, button, finger, negative, wide, joystick, keyUp, buttonUp, fingerUp, joystickUp});
    EXPECT_EQ(Core::Input->GetLastKey(), 0);
    EXPECT_EQ(Core::Input->GetLastMouseButton(), -1);
    for (int i = 0; i < CORE_INPUT_FINGERS; ++i) EXPECT_FALSE(Core::Input->GetTouchButton(i, CORE_BUTTON_RAW));
    EXPECT_FALSE(Core::Input->GetKeyboardButton(400, CORE_BUTTON_RAW));
    EXPECT_FALSE(Core::Input->GetMouseButton(200, CORE_BUTTON_RAW));
}

TEST(CoreInput, MousePositionRelativeMotionAndTheCentre)
{
    coreTestEngine engine(WithWindow());
    const coreVector2 resolution = Core::System->GetResolution();

    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = static_cast<int>(resolution.x * 0.25f);
    motion.motion.y = static_cast<int>(resolution.y * 0.75f);
    motion.motion.xrel = static_cast<int>(resolution.x * 0.1f);
    motion.motion.yrel = 10;
    Core::Input->ProcessEvent(motion);
    Core::Input->ProcessEvent(motion);
    EXPECT_FLOAT_EQ(Core::Input->GetMousePosition().x, -0.25f);
    EXPECT_FLOAT_EQ(Core::Input->GetMousePosition().y, -0.25f);
    EXPECT_FLOAT_EQ(Core::Input->GetMouseRelative().x, 2.0f * static_cast<float>(motion.motion.xrel) / resolution.x);
    EXPECT_FLOAT_EQ(Core::Input->GetMouseRelative().y, -20.0f / resolution.y);

    // The event of the warp to the centre pixel changes nothing.
    SDL_Event centre = motion;
    centre.motion.x = static_cast<int>(resolution.x * 0.5f);
    centre.motion.y = static_cast<int>(resolution.y * 0.5f);
    Core::Input->ProcessEvent(centre);
    EXPECT_FLOAT_EQ(Core::Input->GetMousePosition().x, -0.25f);

    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    Core::Input->ProcessEvent(wheel);
    EXPECT_EQ(Core::Input->GetMouseWheel(), -2.0f);

    Core::Input->ClearButtons();
    EXPECT_EQ(Core::Input->GetMouseRelative(), coreVector2());
    EXPECT_EQ(Core::Input->GetMouseWheel(), 0.0f);
    EXPECT_FLOAT_EQ(Core::Input->GetMousePosition().x, -0.25f);
}

TEST(CoreInput, JoystickAxesAndUnknownJoysticks)
{
    coreTestEngine engine(WithWindow());
    // Xvfb has no joystick: the list holds only the empty entry, which takes every event.
    ASSERT_EQ(Core::Input->GetJoystickNum(), 1u);

    const struct
    {
        int axis;
        int value;
        float reading;
    } cases[] = {
        {0, 2000, 0.0f},
        {0, -2000, 0.0f},
        {0, 2001, 2001.0f / 8000.0f},
        {0, 8000, 1.0f},
        {1, 8000, -1.0f},
        {0, 32767, 1.0f},
        {1, -32768, 1.0f},
        {0, -4000, -0.5f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.value);
        SDL_Event axis = {};
        axis.type = SDL_JOYAXISMOTION;
        axis.jaxis.which = 77;
        axis.jaxis.axis = static_cast<Uint8>(row.axis);
        axis.jaxis.value = static_cast<Sint16>(row.value);
        Core::Input->ProcessEvent(axis);
        EXPECT_FLOAT_EQ(Core::Input->GetJoystickAxis(0u, row.axis), row.reading);
        EXPECT_FLOAT_EQ(Core::Input->GetJoystickAxis(9u, row.axis), row.reading); // beyond the list: the last entry
    }

    SDL_Event third = {};
    third.type = SDL_JOYAXISMOTION;
    third.jaxis.axis = 2;
    third.jaxis.value = 30000;
    const float before = Core::Input->GetJoystickAxis(0u, 0);
    Core::Input->ProcessEvent(third);
    EXPECT_EQ(Core::Input->GetJoystickAxis(0u, 0), before);
    EXPECT_EQ(Core::Input->GetJoystickAxis(0u, 2), 0.0f);
}

TEST(CoreInput, JoystickButtonsForwardToTheMouse)
{
    coreTestEngine engine(WithWindow());
    SDL_Event button = {};
    button.type = SDL_JOYBUTTONDOWN;
    button.jbutton.button = 0;

    Frame({button});
    EXPECT_TRUE(Core::Input->GetJoystickButton(0u, 0, CORE_BUTTON_PRESS));
    Core::Input->ForwardJoystickToMouse(0u, 0, 1, 0.4f);
    Frame({});
    EXPECT_TRUE(Core::Input->GetMouseButton(1, CORE_BUTTON_PRESS));

    button.type = SDL_JOYBUTTONUP;
    Frame({button});
    Core::Input->ForwardJoystickToMouse(0u, 0, 1, 0.4f);
    Frame({});
    EXPECT_TRUE(Core::Input->GetMouseButton(1, CORE_BUTTON_RELEASE));

    Core::Input->ClearMouseButton(1);
    EXPECT_FALSE(Core::Input->GetMouseButton(1, CORE_BUTTON_RELEASE));
}

// A joystick tap shorter than a frame, forwarded, is one mouse click: pressed once, released once,
// also when an up event of the mouse itself comes before the next frame. A forwarded press
// cleared in its own frame, as the menu clears the click that resumes a game, never comes.
TEST(CoreInput, QuickJoystickTapsForwardToTheMouse)
{
    coreTestEngine engine(WithWindow());
    const std::size_t joystick = Core::Input->GetJoystickNum() - 1u;
    const struct
    {
        const char* name;
        bool cleared, mouseUp;
        int presses, releases;
    } cases[] = {
        {"tap", false, false, 1, 1},
        {"tap, then the mouse's own up", false, true, 1, 1},
        {"tap cleared", true, false, 0, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        Frame({JoystickButton(SDL_JOYBUTTONDOWN, 0), JoystickButton(SDL_JOYBUTTONUP, 0)});
        Core::Input->ForwardJoystickToMouse(joystick, 0, 1, 0.4f);
        if (row.cleared) Core::Input->ClearMouseButton(1);
        int presses = 0, releases = 0;
        for (int f = 0; f < 4; ++f)
        {
            if (f == 0 && row.mouseUp)
                Frame({MouseButton(SDL_MOUSEBUTTONUP, 1)});
            else
                Frame({});
            Core::Input->ForwardJoystickToMouse(joystick, 0, 1, 0.4f);
            presses += Core::Input->GetMouseButton(1, CORE_BUTTON_PRESS);
            releases += Core::Input->GetMouseButton(1, CORE_BUTTON_RELEASE);
        }
        EXPECT_EQ(presses, row.presses);
        EXPECT_EQ(releases, row.releases);
        EXPECT_EQ(MouseFlags(1), (Flags{false, false, false}));
    }
}

TEST(CoreInput, FingersUseNormalisedCoordinates)
{
    coreTestEngine engine(WithWindow());
    SDL_Event finger = {};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 2;
    finger.tfinger.x = 0.75f;
    finger.tfinger.y = 0.25f;
    Frame({finger});
    EXPECT_TRUE(Core::Input->GetTouchButton(2, CORE_BUTTON_PRESS));
    EXPECT_EQ(Core::Input->GetTouchPosition(2), coreVector2(0.25f, 0.25f));

    finger.type = SDL_FINGERMOTION;
    finger.tfinger.dx = 0.1f;
    finger.tfinger.dy = 0.2f;
    finger.tfinger.pressure = 0.5f;
    Core::Input->ProcessEvent(finger);
    EXPECT_EQ(Core::Input->GetTouchRelative(2), coreVector2(0.1f, -0.2f));
    EXPECT_EQ(Core::Input->GetTouchPressure(2), 0.5f);
    Core::Input->ClearButtons();
    EXPECT_EQ(Core::Input->GetTouchRelative(2), coreVector2());
}

TEST(CoreInput, JoystickEventsFindTheirEntryByInstanceId)
{
    coreTestEngine engine(WithWindow());
    // A joystick that came and went moves the next one's instance id away from its index.
    const int gone = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(gone, 0) << SDL_GetError();
    ASSERT_EQ(SDL_JoystickDetachVirtual(gone), 0);
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
    ASSERT_NE(instance, device);

    // A new input interface opens the joysticks present at its start, plus the empty entry.
    delete Core::Input;
    Core::Input = new CoreInput();
    ASSERT_EQ(Core::Input->GetJoystickNum(), 2u);
    EXPECT_TRUE(std::regex_search(engine.GetLog().Lines(), std::regex(R"(<span class="list">Joysticks and Gamepads found</span><ul>\n<li>.* <span class="data">&#40;[0-9a-f]{32}&#41;</span></li>\n</ul>)")))
        << engine.GetLog().Lines();

    SDL_Event button = {};
    button.type = SDL_JOYBUTTONDOWN;
    button.jbutton.which = instance;
    button.jbutton.button = 3;
    SDL_Event axis = {};
    axis.type = SDL_JOYAXISMOTION;
    axis.jaxis.which = device; // the index, not an instance id: no joystick of that id exists
    axis.jaxis.axis = 0;
    axis.jaxis.value = 8000;
    Frame({button, axis});

    EXPECT_TRUE(Core::Input->GetJoystickButton(0u, 3, CORE_BUTTON_PRESS));
    EXPECT_FALSE(Core::Input->GetJoystickButton(1u, 3, CORE_BUTTON_PRESS));
    EXPECT_EQ(Core::Input->GetJoystickAxis(0u, 0), 0.0f);
    EXPECT_EQ(Core::Input->GetJoystickAxis(1u, 0), 1.0f);
}

TEST(CoreInput, CursorImageFromAFileAndAFileThatDoesNotDecode)
{
    coreTestEngine::Options options = WithWindow();
    options.resourceManager = true;
    coreTestEngine engine(options);

    const std::string png = engine / "cursor.png";
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(image, nullptr);
    SDL_FillRect(image, nullptr, 0xFF00FFFFu);
    ASSERT_EQ(IMG_SavePNG(image, png.c_str()), 0);
    SDL_FreeSurface(image);
    coreWriteText(engine / "broken.png", "not an image at all");

    SDL_Cursor* before = SDL_GetCursor();
    Core::Input->SetCursorImage(png.c_str());
    SDL_Cursor* made = SDL_GetCursor();
    EXPECT_NE(made, before);

    // Neither a broken nor a missing file changes the cursor, and the broken one says nothing.
    const std::size_t linesBefore = engine.GetLog().Lines().size();
    Core::Input->SetCursorImage((engine / "broken.png").c_str());
    EXPECT_EQ(SDL_GetCursor(), made);
    EXPECT_EQ(engine.GetLog().Lines().substr(linesBefore).find("<span class=\"warning\">"), std::string::npos);
    Core::Input->SetCursorImage((engine / "missing.png").c_str());
    EXPECT_EQ(SDL_GetCursor(), made);

    // An empty file is warned about, as any file without data.
    coreWriteText(engine / "empty.png", "");
    Core::Input->SetCursorImage((engine / "empty.png").c_str());
    EXPECT_EQ(SDL_GetCursor(), made);
    EXPECT_NE(engine.GetLog().Lines().find("<span class=\"warning\">Cursor <span class=\"data\">&#40;" + engine / "empty.png" + "&#41;</span> could not be loaded</span>"), std::string::npos);
}

// Hidden in play (relative mode, held at the centre) and shown again for the pause, the pointer
// is put back at the window centre by SDL when the window has the focus; the motion event of
// that is the one the centre rule ignores. Without the focus (the pause of a lost focus) it stays
// where it was moved to meanwhile. Either way the mouse position must be where the pointer shows.
// The test moves the X server's one pointer and needs the window's focus, which every new window
// takes: it runs on virtual X servers of its own, not beside the other display tests.
TEST(CoreInputPointer, ShownAgainWhereThePointerIs)
{
    coreTestEngine engine(WithWindow());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(Core::System->GetWindow(), &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* display = info.info.x11.display;
    const ::Window window = info.info.x11.window;
    const int width = static_cast<int>(Core::System->GetResolution().x), height = static_cast<int>(Core::System->GetResolution().y);

    // Seen at a quarter from the top-left corner (as where START was clicked), moved by X to three
    // quarters while hidden, shown at the centre or at three quarters.
    const struct
    {
        bool focused;
        int shownX, shownY;
        coreVector2 position;
    } cases[] = {
        {true, width / 2, height / 2, coreVector2(0.0f, 0.0f)},
        {false, width * 3 / 4, height * 3 / 4, coreVector2(0.25f, -0.25f)},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.focused ? "focused" : "not focused");
        if (row.focused)
            SDL_SetWindowInputFocus(Core::System->GetWindow());
        else
            XSetInputFocus(display, None, RevertToNone, CurrentTime);
        XSync(display, False);
        // The bounds are against a hang: the X server answers as soon as it gets its turn.
        ASSERT_TRUE(coreRunUntil([&]
                                 { return HasFocus() == row.focused; },
                                 PumpedFrame, 60.0f));

        SDL_WarpMouseInWindow(Core::System->GetWindow(), width / 4, height / 4);
        ASSERT_TRUE(coreRunUntil([]
                                 { return Core::Input->GetMousePosition() == coreVector2(-0.25f, 0.25f); },
                                 PumpedFrame, 60.0f));

        Core::Input->ShowCursor(false);
        PumpedFrame();
        XWarpPointer(display, None, window, 0, 0, 0u, 0u, width * 3 / 4, height * 3 / 4);
        XSync(display, False);
        PumpedFrame();
        Core::Input->ShowCursor(true);
        PumpedFrame();
        PumpedFrame();

        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = -1, y = -1;
        unsigned int mask = 0u;
        ASSERT_TRUE(XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask));
        EXPECT_EQ(x, row.shownX);
        EXPECT_EQ(y, row.shownY);
        EXPECT_EQ(Core::Input->GetMousePosition(), row.position);
    }
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}
