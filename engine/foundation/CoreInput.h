// The input interface: keyboard, mouse, joysticks and touches, fed by SDL events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <SDL2/SDL_events.h>

#include "engine/foundation/coreVector.h"

struct SDL_Cursor;
typedef struct _SDL_Joystick SDL_Joystick;

// The four flags of every button.
enum coreInputFlag : std::uint8_t
{
    CORE_BUTTON_RAW = 0u,    // down, as the last event said
    CORE_BUTTON_HOLD = 1u,   // down during this frame
    CORE_BUTTON_PRESS = 2u,  // went down this frame
    CORE_BUTTON_RELEASE = 3u // went up this frame
};

constexpr int CORE_INPUT_KEYS = 284;
constexpr int CORE_INPUT_MOUSE_BUTTONS = 16;
constexpr int CORE_INPUT_JOYSTICK_BUTTONS = 32;
constexpr int CORE_INPUT_FINGERS = 5;
// The most typed characters kept for the frames to come; more only comes from a flood of keys.
constexpr std::size_t CORE_INPUT_TYPED_MAX = 256u;
// Returns and backspaces still kept beyond that many, so that one typed after a flood still ends
// or edits the text; a flood of them stops here.
constexpr std::size_t CORE_INPUT_TYPED_EDITS_MAX = 16u;

struct coreButtonState final
{
    bool flags[4] = {false, false, false, false};

    bool Get(coreInputFlag flag) const { return flags[flag]; }
    // Derives hold, press and release from the raw state, once per frame. A button that went down
    // since the last frame is pressed in this one, even when it is up again already: a tap
    // shorter than a frame is held for this frame and released in the next.
    void Update(bool wentDown)
    {
        const bool wasHeld = flags[CORE_BUTTON_HOLD];
        flags[CORE_BUTTON_HOLD] = flags[CORE_BUTTON_RAW] || wentDown;
        flags[CORE_BUTTON_PRESS] = wentDown || (flags[CORE_BUTTON_RAW] && !wasHeld);
        flags[CORE_BUTTON_RELEASE] = !flags[CORE_BUTTON_HOLD] && wasHeld;
    }
};
static_assert(sizeof(coreButtonState) == 4u, "four one-byte flags");

class CoreInput final
{
public:
    CoreInput();
    ~CoreInput();

    CoreInput(const CoreInput&) = delete;
    CoreInput& operator=(const CoreInput&) = delete;

    // False only for the print-screen key going down, which ends the event pump for the frame.
    bool ProcessEvent(const SDL_Event& event);
    void UpdateButtons();
    void ClearButtons();

    void SetCursorImage(const char* path);
    // Shown again, the pointer is where SDL puts it on leaving relative mode (or where it was left
    // without the focus); the mouse position is read from there.
    void ShowCursor(bool show);
    void ForwardJoystickToMouse(std::size_t joystick, int buttonForMouse1, int buttonForMouse2, float speed);
    // Clears the four flags and a press since the last frame, so that one click does not act twice.
    void ClearMouseButton(int button);

    // Out-of-range indices read as released buttons.
    bool GetKeyboardButton(int scancode, coreInputFlag flag) const { return (scancode >= 0 && scancode < CORE_INPUT_KEYS) && m_keyboard[scancode].Get(flag); }
    // The characters typed this frame, oldest first: printable ASCII characters, 8 for backspace,
    // 13 for return. A busy frame may hold several; they end with the first return, and what was
    // typed after it comes in the next frame (return ends one box's input, and the next box may
    // take the rest). A held return types one 13, not one per repeat. A flood keeps its first
    // CORE_INPUT_TYPED_MAX characters; returns and backspaces after them still count, up to
    // CORE_INPUT_TYPED_EDITS_MAX more.
    std::string_view GetKeyboardText() const;
    // The first of them; 0 for none.
    char GetKeyboardChar() const { return m_typed.empty() ? 0 : m_typed[0]; }
    int GetLastKey() const { return m_lastKey; }
    bool GetMouseButton(int button, coreInputFlag flag) const { return (button >= 0 && button < CORE_INPUT_MOUSE_BUTTONS) && m_mouse[button].Get(flag); }
    int GetLastMouseButton() const { return m_lastMouseButton; }
    const coreVector2& GetMousePosition() const { return m_mousePosition; }
    const coreVector2& GetMouseRelative() const { return m_mouseRelative; }
    float GetMouseWheel() const { return m_mouseWheel; }
    std::size_t GetJoystickNum() const { return m_joysticks.size(); }
    bool GetJoystickButton(std::size_t joystick, int button, coreInputFlag flag) const;
    float GetJoystickAxis(std::size_t joystick, int axis) const;
    bool GetTouchButton(int finger, coreInputFlag flag) const { return (finger >= 0 && finger < CORE_INPUT_FINGERS) && m_touches[finger].button.Get(flag); }
    coreVector2 GetTouchPosition(int finger) const { return (finger >= 0 && finger < CORE_INPUT_FINGERS) ? m_touches[finger].position : coreVector2(); }
    coreVector2 GetTouchRelative(int finger) const { return (finger >= 0 && finger < CORE_INPUT_FINGERS) ? m_touches[finger].relative : coreVector2(); }
    float GetTouchPressure(int finger) const { return (finger >= 0 && finger < CORE_INPUT_FINGERS) ? m_touches[finger].pressure : 0.0f; }

private:
    // Beside every button, whether it went down since the last frame (UpdateButtons).
    struct Joystick
    {
        SDL_Joystick* handle = nullptr;
        coreButtonState buttons[CORE_INPUT_JOYSTICK_BUTTONS];
        bool buttonsWentDown[CORE_INPUT_JOYSTICK_BUTTONS] = {};
        int lastButton = -1;
        float axes[2] = {0.0f, 0.0f};
    };
    struct Touch
    {
        coreButtonState button;
        bool buttonWentDown = false;
        coreVector2 position;
        coreVector2 relative;
        float pressure = 0.0f;
    };

    // The entry of an SDL joystick instance id; the last, empty entry when none matches.
    Joystick& JoystickOf(SDL_JoystickID instance);
    const Joystick& JoystickAt(std::size_t index) const { return m_joysticks[index < m_joysticks.size() ? index : m_joysticks.size() - 1u]; }
    void TypeText(const char* text);
    void TypeCharacter(char character);

    coreButtonState m_keyboard[CORE_INPUT_KEYS];
    bool m_keyboardWentDown[CORE_INPUT_KEYS] = {};
    int m_lastKey;
    std::string m_typed; // this frame's typed characters, then those of the frames to come

    coreButtonState m_mouse[CORE_INPUT_MOUSE_BUTTONS];
    bool m_mouseWentDown[CORE_INPUT_MOUSE_BUTTONS] = {};
    int m_lastMouseButton;
    coreVector2 m_mousePosition;
    coreVector2 m_mouseRelative;
    float m_mouseWheel;

    std::vector<Joystick> m_joysticks;
    Touch m_touches[CORE_INPUT_FINGERS];

    SDL_Cursor* m_cursor;
    bool m_cursorShown;
};
