// The info window: a two-line read-out on the text plane of the pointer
// position, drawing colour, palette group and tool; and show_picture, the
// switch between the picture and a full text screen.
#pragma once

#include <cstdint>

namespace pela {

void info_show();           // both lines
void info_show_position();  // the first line only
void info_reset();          // clear text and the access page's graphics, then info_show
void show_picture(std::int16_t on);

// The seven-character name the info window prints for a tool 0..6.
const char* tool_display_name(int tool);

}  // namespace pela
