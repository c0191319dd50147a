// The graphics screen: 640 x 400 pixels in 16 colours, held as four bit planes
// per page (80 bytes a row, the leftmost pixel in the most significant bit),
// two pages, a 16-entry palette of 4-bit levels. Coordinates: x 0..639 left to
// right, y 0..399 top to bottom.
#pragma once

#include <cstdint>

#include "formats/palette_group.h"

namespace pela {

using ColorIndex = std::int16_t;  // 0..15: bit 0 B plane, 1 R, 2 G, 3 I
using PlaneBit = std::int16_t;    // 0 B, 1 R, 2 G, 3 I

enum GraphicsPage : std::int16_t { PagePicture = 0, PageSnapshot = 1 };
enum ClearTarget : std::int16_t { ClearText = 1, ClearGraphics = 2, ClearBoth = 3 };

std::int16_t graphics_init();
void graphics_shutdown();
std::int16_t show_graphics(std::int16_t on);
std::int16_t select_pages(std::int16_t access_page, std::int16_t display_page);
std::int16_t set_palette_entry(std::int16_t index, std::int16_t r, std::int16_t g, std::int16_t b);
void clear_planes();
std::int16_t clear_screen(std::int16_t target);

// Loads the hardware palette entry of one colour, or all sixteen, from a
// palette group.
std::int16_t load_palette_entry(const PaletteGroup& group, int color);
void load_palette_group(const PaletteGroup& group);

// Byte offset and bit mask of pixel (x, y) in every plane.
constexpr int pixel_offset(int x, int y) {
    return y * 80 + x / 8;
}
constexpr std::uint8_t pixel_mask(int x) {
    return static_cast<std::uint8_t>(0x80 >> (x % 8));
}

}  // namespace pela
