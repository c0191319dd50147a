// The X display's connection behind an SDL window, kept apart because the X
// headers define names (None, Status, Bool) that clash with ours.
#pragma once

#include <SDL2/SDL.h>

namespace pela {

// The file descriptor of the X connection that `window` is on; -1 when the
// window is not on X.
int x_display_fd(SDL_Window* window);

}  // namespace pela
