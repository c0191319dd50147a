// The mouse driver interface: six small operations over either driver kind.
// Every operation returns 1 when it reached the driver and 0 when it did not
// (no driver, or an argument out of range; then nothing changes).
#pragma once

#include <cstdint>

namespace pela {

// Selector of mouse_get.
enum MouseQuery : std::int16_t { MouseX = 1, MouseY = 2, MouseLeft = 3, MouseRight = 4 };

std::int16_t mouse_init();
std::int16_t mouse_cursor(std::int16_t on);
std::int16_t mouse_set_range(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
std::int16_t mouse_set_ratio(std::int16_t h, std::int16_t v);
std::int16_t mouse_get(std::int16_t query);
std::int16_t mouse_set_pos(std::int16_t x, std::int16_t y);
std::int16_t mouse_driver_kind();
// Function 21h of a Microsoft driver: software reset after a child program.
std::int16_t mouse_software_reset();

}  // namespace pela
