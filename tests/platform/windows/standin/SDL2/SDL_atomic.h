// Stand-in for SDL's atomic header in the Windows platform test, which is built without SDL:
// the log's header needs only the spin lock's type.
#pragma once

using SDL_SpinLock = int;
