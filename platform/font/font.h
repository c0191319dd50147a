// Glyphs of the text plane: 8 x 16 for a one-cell character, 16 x 16 for a
// two-cell one, looked up by Unicode code point. Rows run from the top; in
// each row the most significant bit is the leftmost pixel (a 16 x 16 row is
// two bytes, left byte first).
#pragma once

#include <cstdint>

namespace pela {

// 16 bytes; a character without a glyph gets the glyph of '?'.
const std::uint8_t* glyph_8x16(char32_t ch);

// 32 bytes; a character without a glyph gets a white square.
const std::uint8_t* glyph_16x16(char32_t ch);

}  // namespace pela
