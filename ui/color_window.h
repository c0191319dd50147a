// The colour selection window (RETURN): sixteen swatches drawn into the
// picture, left click chooses the drawing colour, right click toggles a
// colour's protect flag; the graphics under it are kept in memory and put back.
#pragma once

#include <cstdint>

namespace pela {

void color_window();

// BlockImage: byte columns c1 and c2, the row count (high byte, low byte),
// then for each row and byte column the B, R, G and I plane bytes.
// get_block copies a byte-aligned rectangle of the access page into image;
// put_block writes it back with its top-left byte at (x / 8, y).
std::int16_t get_block(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                       std::uint8_t* image);
std::int16_t put_block(std::int16_t x, std::int16_t y, const std::uint8_t* image);

}  // namespace pela
