// Pixel and shape primitives on the planes of the current access page.
// put_pixel is the one place where the protect flags are honoured; everything
// drawn through it inherits the rule. fill_box_bytes and the XOR forms bypass
// it. Every call returns 1 when it drew and 0 when it refused its arguments
// (then it drew nothing). Corners of lines and boxes may come in any order.
#pragma once

#include <cstdint>

#include "raster/graphics.h"

namespace pela {

std::int16_t put_pixel(std::int16_t x, std::int16_t y, std::int16_t color);
ColorIndex get_pixel(std::int16_t x, std::int16_t y);  // 0 off-screen
std::int16_t fill_box_bytes(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t color);
std::int16_t draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                       std::int16_t color);
std::int16_t draw_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t color);
std::int16_t fill_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t color);
std::int16_t draw_circle(std::int16_t cx, std::int16_t cy, std::int16_t r, std::int16_t color);
std::int16_t xor_pixel(std::int16_t x, std::int16_t y, PlaneBit plane);
std::int16_t xor_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      PlaneBit plane);
std::int16_t xor_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                     PlaneBit plane);
std::int16_t xor_circle(std::int16_t cx, std::int16_t cy, std::int16_t r, PlaneBit plane);

constexpr bool on_screen(int x, int y) {
    return x >= 0 && x <= 639 && y >= 0 && y <= 399;
}

}  // namespace pela
