// The command menu: a bar of eight items on the top text row of a full text
// screen, opened by ESC in the main loop.
#pragma once

#include <cstdint>

namespace pela {

// Runs the menu; 0 when QUIT was confirmed (the program then ends), else 1.
std::int16_t command_menu();
// The PEN pull-down: sets `tool` when an item is chosen.
void pen_menu();

}  // namespace pela
