// The input interface: raw states from events, per-frame flags, cursor and joystick mouse.
#include "engine/foundation/CoreInput.h"

#include <cmath>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"

namespace
{
// Axis values within this dead zone read as 0; beyond it the axis runs to full at 8000.
constexpr int AXIS_DEAD_ZONE = 2000;
constexpr float AXIS_FULL = 8000.0f;

constexpr char CHARACTER_BACKSPACE = 8;
constexpr char CHARACTER_RETURN = 13;

bool InRange(int index, int count)
{
    return index >= 0 && index < count;
}

// Every event that puts a button down or up goes through here: a button that goes down is
// marked, so that a press released again before the next frame is still seen there.
void SetButton(coreButtonState& button, bool& wentDown, bool down)
{
    if (down && !button.flags[CORE_BUTTON_RAW]) wentDown = true;
    button.flags[CORE_BUTTON_RAW] = down;
}

void UpdateButton(coreButtonState& button, bool& wentDown)
{
    button.Update(wentDown);
    wentDown = false;
}
}

CoreInput::CoreInput()
    : m_lastKey(0)
    , m_lastMouseButton(-1)
    , m_mouseWheel(0.0f)
    , m_cursor(nullptr)
    , m_cursorShown(true)
{
    Core::Log->Header("Input Interface");

    const int count = SDL_NumJoysticks();
    if (count > 0)
    {
        Core::Log->ListStart(CORE_LOG_INFO, "Joysticks and Gamepads found");
        for (int i = 0; i < count; ++i)
        {
            Joystick entry;
            entry.handle = SDL_JoystickOpen(i);

            char guid[64] = {};
            if (entry.handle) SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(entry.handle), guid, sizeof(guid));
            const char* name = entry.handle ? SDL_JoystickName(entry.handle) : nullptr;
            m_joysticks.push_back(entry);
            Core::Log->ListAdd("%s (%s)", name ? name : "", guid);
        }
        Core::Log->ListEnd();
    }
    else
    {
        Core::Log->Info("No Joysticks or Gamepads found");
    }

    // Events of unknown joysticks and reads beyond the list land in this empty entry.
    m_joysticks.emplace_back();
}

CoreInput::~CoreInput()
{
    for (Joystick& joystick : m_joysticks)
    {
        if (joystick.handle) SDL_JoystickClose(joystick.handle);
    }
    if (m_cursor) SDL_FreeCursor(m_cursor);
    Core::Log->Info("Input Interface shut down");
}

CoreInput::Joystick& CoreInput::JoystickOf(SDL_JoystickID instance)
{
    for (Joystick& joystick : m_joysticks)
    {
        if (joystick.handle && SDL_JoystickInstanceID(joystick.handle) == instance) return joystick;
    }
    return m_joysticks.back();
}

void CoreInput::TypeText(const char* text)
{
    // Only plain ASCII reaches the widgets: every byte of a multi-byte character is 0x80 or
    // above, so such a character types nothing, and half of one never shows.
    for (const char* byte = text; *byte; ++byte)
    {
        const unsigned char character = static_cast<unsigned char>(*byte);
        if (character >= 0x20u && character < 0x7Fu) TypeCharacter(static_cast<char>(character));
    }
}

void CoreInput::TypeCharacter(char character)
{
    // A return or backspace after a flood still ends or edits what was kept of it.
    const bool edit = character == CHARACTER_RETURN || character == CHARACTER_BACKSPACE;
    if (m_typed.size() < CORE_INPUT_TYPED_MAX + (edit ? CORE_INPUT_TYPED_EDITS_MAX : 0u)) m_typed.push_back(character);
}

std::string_view CoreInput::GetKeyboardText() const
{
    const std::size_t end = m_typed.find(CHARACTER_RETURN);
    return std::string_view(m_typed).substr(0u, end == std::string::npos ? std::string::npos : end + 1u);
}

bool CoreInput::ProcessEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    {
        const int scancode = event.key.keysym.scancode;
        if (InRange(scancode, CORE_INPUT_KEYS))
        {
            // A repeat finds the key down already and marks nothing.
            SetButton(m_keyboard[scancode], m_keyboardWentDown[scancode], true);
            m_lastKey = scancode;
        }
        // Backspace repeats as a held key does; return is confirmed once per press.
        if (scancode == SDL_SCANCODE_BACKSPACE)
            TypeCharacter(CHARACTER_BACKSPACE);
        else if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && !event.key.repeat)
            TypeCharacter(CHARACTER_RETURN);
        else if (scancode == SDL_SCANCODE_PRINTSCREEN)
            return false;
        break;
    }
    case SDL_KEYUP:
        if (InRange(event.key.keysym.scancode, CORE_INPUT_KEYS)) SetButton(m_keyboard[event.key.keysym.scancode], m_keyboardWentDown[event.key.keysym.scancode], false);
        break;

    case SDL_TEXTINPUT:
        TypeText(event.text.text);
        break;

    case SDL_MOUSEMOTION:
    {
        const coreVector2& resolution = Core::System->GetResolution();
        // The warp to the window centre while the cursor is hidden sends this very position.
        if (event.motion.x == static_cast<int>(resolution.x * 0.5f) && event.motion.y == static_cast<int>(resolution.y * 0.5f)) break;

        m_mousePosition = coreVector2(static_cast<float>(event.motion.x) / resolution.x - 0.5f, 0.5f - static_cast<float>(event.motion.y) / resolution.y);
        m_mouseRelative += coreVector2(static_cast<float>(event.motion.xrel) / resolution.x, -static_cast<float>(event.motion.yrel) / resolution.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (InRange(event.button.button, CORE_INPUT_MOUSE_BUTTONS))
        {
            SetButton(m_mouse[event.button.button], m_mouseWentDown[event.button.button], true);
            m_lastMouseButton = event.button.button;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (InRange(event.button.button, CORE_INPUT_MOUSE_BUTTONS)) SetButton(m_mouse[event.button.button], m_mouseWentDown[event.button.button], false);
        break;
    case SDL_MOUSEWHEEL:
        m_mouseWheel = static_cast<float>(event.wheel.y);
        break;

    case SDL_JOYAXISMOTION:
        if (event.jaxis.axis < 2u)
        {
            const int value = event.jaxis.value;
            float axis = 0.0f;
            if (std::abs(value) > AXIS_DEAD_ZONE)
            {
                axis = static_cast<float>(value) / AXIS_FULL;
                if (event.jaxis.axis == 1u) axis = -axis;
                axis = axis < -1.0f ? -1.0f : (axis > 1.0f ? 1.0f : axis);
            }
            JoystickOf(event.jaxis.which).axes[event.jaxis.axis] = axis;
        }
        break;
    case SDL_JOYBUTTONDOWN:
        if (InRange(event.jbutton.button, CORE_INPUT_JOYSTICK_BUTTONS))
        {
            Joystick& joystick = JoystickOf(event.jbutton.which);
            SetButton(joystick.buttons[event.jbutton.button], joystick.buttonsWentDown[event.jbutton.button], true);
            joystick.lastButton = event.jbutton.button;
        }
        break;
    case SDL_JOYBUTTONUP:
        if (InRange(event.jbutton.button, CORE_INPUT_JOYSTICK_BUTTONS))
        {
            Joystick& joystick = JoystickOf(event.jbutton.which);
            SetButton(joystick.buttons[event.jbutton.button], joystick.buttonsWentDown[event.jbutton.button], false);
        }
        break;

    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        // The id is 64 bits wide: it is compared as it is, never narrowed into the range first.
        if (event.tfinger.fingerId >= 0 && event.tfinger.fingerId < CORE_INPUT_FINGERS)
        {
            Touch& touch = m_touches[event.tfinger.fingerId];
            if (event.type == SDL_FINGERUP)
            {
                SetButton(touch.button, touch.buttonWentDown, false);
                break;
            }
            touch.position = coreVector2(event.tfinger.x - 0.5f, 0.5f - event.tfinger.y);
            if (event.type == SDL_FINGERDOWN)
            {
                SetButton(touch.button, touch.buttonWentDown, true);
            }
            else
            {
                touch.relative += coreVector2(event.tfinger.dx, -event.tfinger.dy);
                touch.pressure = event.tfinger.pressure;
            }
        }
        break;

    default:
        break;
    }
    return true;
}

void CoreInput::UpdateButtons()
{
    for (int i = 0; i < CORE_INPUT_KEYS; ++i) UpdateButton(m_keyboard[i], m_keyboardWentDown[i]);
    for (int i = 0; i < CORE_INPUT_MOUSE_BUTTONS; ++i) UpdateButton(m_mouse[i], m_mouseWentDown[i]);
    for (Joystick& joystick : m_joysticks)
    {
        for (int i = 0; i < CORE_INPUT_JOYSTICK_BUTTONS; ++i) UpdateButton(joystick.buttons[i], joystick.buttonsWentDown[i]);
    }
    for (Touch& touch : m_touches) UpdateButton(touch.button, touch.buttonWentDown);

    // A hidden cursor stays at the window centre, so relative motion never stops at an edge.
    if (!m_cursorShown)
    {
        const coreVector2& resolution = Core::System->GetResolution();
        SDL_WarpMouseInWindow(Core::System->GetWindow(), static_cast<int>(resolution.x * 0.5f), static_cast<int>(resolution.y * 0.5f));
    }
}

void CoreInput::ClearButtons()
{
    m_lastKey = 0;
    m_lastMouseButton = -1;
    for (Joystick& joystick : m_joysticks) joystick.lastButton = -1;
    m_mouseRelative = coreVector2();
    m_mouseWheel = 0.0f;
    for (Touch& touch : m_touches) touch.relative = coreVector2();
    m_typed.erase(0u, GetKeyboardText().size());
}

void CoreInput::SetCursorImage(const char* path)
{
    SDL_Surface* image = CoreSystem::DecodeImage(path, "Cursor");
    if (!image) return;

    SDL_Cursor* cursor = SDL_CreateColorCursor(image, 0, 0);
    SDL_FreeSurface(image);
    if (!cursor) return;

    if (m_cursor) SDL_FreeCursor(m_cursor);
    m_cursor = cursor;
    SDL_SetCursor(m_cursor);
}

void CoreInput::ShowCursor(bool show)
{
    if (m_cursorShown == show) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetRelativeMouseMode(show ? SDL_FALSE : SDL_TRUE);
    m_cursorShown = show;
    if (!show) return;

    // Leaving relative mode, SDL puts the pointer back where it kept it, the window centre of the
    // warps while hidden, and drops the motion between; the event of that warp is the one the
    // centre rule ignores. Without the focus nothing is warped and the pointer stays where it
    // was. So the position is read from where the pointer really is.
    int x = 0, y = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(Core::System->GetWindow(), &windowX, &windowY);
    const coreVector2& resolution = Core::System->GetResolution();
    m_mousePosition = coreVector2(static_cast<float>(x - windowX) / resolution.x - 0.5f, 0.5f - static_cast<float>(y - windowY) / resolution.y);
}

void CoreInput::ForwardJoystickToMouse(std::size_t joystick, int buttonForMouse1, int buttonForMouse2, float speed)
{
    if (joystick >= m_joysticks.size()) return;
    const Joystick& entry = m_joysticks[joystick];

    const coreVector2 axes(entry.axes[0], entry.axes[1]);
    const float lengthSq = axes.LengthSq();
    if (lengthSq > 0.0001f)
    {
        // The pointer moves speed x frame time x the longer window side per frame, whatever the tilt.
        const coreVector2 direction = axes / std::sqrt(lengthSq);
        const coreVector2& resolution = Core::System->GetResolution();
        const float shorter = resolution.Min();
        const float step = Core::System->GetTime(-1) * speed;
        const int x = static_cast<int>((m_mousePosition.x + 0.5f + direction.x * resolution.y / shorter * step) * resolution.x + 0.5f);
        const int y = static_cast<int>(0.5f - (m_mousePosition.y - 0.5f + direction.y * resolution.x / shorter * step) * resolution.y);
        SDL_WarpMouseInWindow(Core::System->GetWindow(), x, y);
    }

    const auto forward = [&](int joystickButton, int mouseButton)
    {
        if (!InRange(joystickButton, CORE_INPUT_JOYSTICK_BUTTONS)) return;
        // Marked as a mouse button event would be, so that an up event before the next frame
        // does not undo the press.
        if (entry.buttons[joystickButton].Get(CORE_BUTTON_PRESS))
        {
            SetButton(m_mouse[mouseButton], m_mouseWentDown[mouseButton], true);
            m_lastMouseButton = mouseButton;
        }
        else if (entry.buttons[joystickButton].Get(CORE_BUTTON_RELEASE))
        {
            SetButton(m_mouse[mouseButton], m_mouseWentDown[mouseButton], false);
        }
    };
    forward(buttonForMouse1, 1);
    forward(buttonForMouse2, 2);
}

void CoreInput::ClearMouseButton(int button)
{
    if (!InRange(button, CORE_INPUT_MOUSE_BUTTONS)) return;
    m_mouse[button] = coreButtonState();
    m_mouseWentDown[button] = false;
}

bool CoreInput::GetJoystickButton(std::size_t joystick, int button, coreInputFlag flag) const
{
    return InRange(button, CORE_INPUT_JOYSTICK_BUTTONS) && JoystickAt(joystick).buttons[button].Get(flag);
}

float CoreInput::GetJoystickAxis(std::size_t joystick, int axis) const
{
    return (axis == 0 || axis == 1) ? JoystickAt(joystick).axes[axis] : 0.0f;
}
