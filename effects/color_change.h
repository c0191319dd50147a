// C.CHANGE and A.A.M.: the same dialogue (drag a rectangle, then pick two
// colours on a strip of swatches over the middle of the screen), then an
// operation on the rectangle. Coordinates are graphics pixels of page 0;
// rectangles are inclusive.
#pragma once

#include <cstdint>
#include <optional>

namespace pela {

struct PixelRect {
    std::int16_t x1 = 0, y1 = 0;  // corner A, the first click
    std::int16_t x2 = 0, y2 = 0;  // corner B, the second click
};

// C.CHANGE: every pixel of one colour in the rectangle becomes another.
void color_change();
// A.A.M.: TARGET pixels beside an outline pixel (colour 1) become BULLET.
void outline_antialias();

// The two-click rubber-band selection; nothing when cancelled with the
// right button before the first corner.
std::optional<PixelRect> pick_rectangle();
// A colour from the strip: a colour key 0-9, A-F or a left click on a
// swatch; nothing for ESC or the right button.
std::optional<std::int16_t> pick_strip_color();

// The operations themselves, column by column from the left, each column
// from the top, pixels changed in place as the scan goes.
void replace_color(const PixelRect& rect, std::int16_t from, std::int16_t to);
void antialias_outline(const PixelRect& rect, std::int16_t bullet, std::int16_t target);

}  // namespace pela
