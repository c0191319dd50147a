// Small steps that every tool handler repeats: the ESC test and the colour
// pick.
#pragma once

#include <cstdint>

namespace pela {

// ESC held alone in its key group: the handler returns to the main loop. A
// request from the host to close the window returns as well, so that the
// main loop can answer it.
bool esc_held();
// The colour under (x, y) becomes the drawing colour; the info window shows
// it at once (both lines, or the first line only).
void pick_color(std::int16_t x, std::int16_t y, bool both_lines);

}  // namespace pela
