// The input events the game's tests inject: a key, the mouse just inside a widget's centre, and
// mouse button 1.
#pragma once

#include <cmath>

#include <SDL2/SDL_events.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/objects/coreObject2D.h"

// Builds SDL input events for tests to inject: each starts zeroed, gets only the fields set here
// and is returned without being sent.
inline SDL_Event KeyEvent(SDL_Scancode scancode, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    return event;
}

inline SDL_Event MouseMotionAt(const coreObject2D& object)
{
    const coreVector2& resolution = Core::System->GetResolution();
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    // The matrix gives the centre relative to the middle of the screen with y up, while SDL counts
    // from the top left with y down. On 800 x 600, a centre at (100, 50) becomes (501, 251), the
    // added pixel included.
    event.motion.x = static_cast<int>(std::lround(object.GetScreenMatrix().m[2][0] + resolution.x * 0.5f)) + 1;
    event.motion.y = static_cast<int>(std::lround(resolution.y * 0.5f - object.GetScreenMatrix().m[2][1])) + 1;
    return event;
}

inline SDL_Event MouseButtonEvent(bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = 1;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}
