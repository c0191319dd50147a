#include "platform/font/font.h"

#include <algorithm>

#include "platform/font/font_data.h"

namespace pela {

namespace {

// Index of ch in a sorted code table, or -1.
long find_code(const std::uint16_t* codes, std::size_t count, char32_t ch) {
    if (ch > 0xFFFF) return -1;
    const std::uint16_t* end = codes + count;
    const std::uint16_t* it = std::lower_bound(codes, end, static_cast<std::uint16_t>(ch));
    if (it == end || *it != ch) return -1;
    return it - codes;
}

}  // namespace

const std::uint8_t* glyph_8x16(char32_t ch) {
    static const long fallback = find_code(font_data::kHalfCodes, font_data::kHalfCount, U'?');
    const long index = find_code(font_data::kHalfCodes, font_data::kHalfCount, ch);
    return font_data::kHalfBitmaps[index >= 0 ? index : fallback];
}

const std::uint8_t* glyph_16x16(char32_t ch) {
    static const long fallback = find_code(font_data::kFullCodes, font_data::kFullCount, U'\u25A1');
    const long index = find_code(font_data::kFullCodes, font_data::kFullCount, ch);
    return font_data::kFullBitmaps[index >= 0 ? index : fallback];
}

}  // namespace pela
