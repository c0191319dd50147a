// Zoom mode (ZOOM): a 64 x 64 region edited pixel by pixel at four times its
// size. Picture pixel (zx + i, zy + j) is shown as the 4 x 4 cell whose
// top-left screen pixel is (4i, 4j); the picture itself lies in page 1 while
// the zoom screen is on page 0, and is copied back on END.
#pragma once

#include <cstdint>

namespace pela {

// x, y: the pointer position at which the command menu was opened.
void zoom_mode(std::int16_t x, std::int16_t y);

// The edit loop over the region with corner (zx, zy); 0 when END is clicked.
std::int16_t zoom_edit(std::int16_t zx, std::int16_t zy);
// Redraws the enlarged view from page 1.
void draw_zoom_view(std::int16_t zx, std::int16_t zy);
// The AREA and COLOR lines, the buttons and the protect markers.
void draw_zoom_status(std::int16_t zx, std::int16_t zy);
// Fills the 4-pixel-wide cell at x (a multiple of 4), rows y1..y2, in colour
// c on the access page, whatever the protect flags say.
void fill_zoom_cell(std::int16_t x, std::int16_t y1, std::int16_t y2, std::int16_t c);

}  // namespace pela
