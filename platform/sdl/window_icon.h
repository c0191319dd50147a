// The program's 16-colour icon on its window, for the taskbar and the window
// switcher of desktops that do not match the window to the installed menu
// entry (and for a program run from its build tree).
#pragma once

#include <SDL2/SDL.h>

namespace pela {

// Sets the icon; the window keeps its desktop's default when the icon cannot
// be decoded.
void set_window_icon(SDL_Window* window);

}  // namespace pela
