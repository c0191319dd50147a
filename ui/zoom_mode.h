// Zoom mode (ZOOM): a 64 x 64 region edited pixel by pixel at four times its size.
#pragma once

#include <cstdint>

namespace pela {

// x, y: the pointer position at which the command menu was opened.
void zoom_mode(std::int16_t x, std::int16_t y);

}  // namespace pela
