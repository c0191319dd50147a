#include "platform/font/font.h"

#include <array>
#include <cstddef>

#include "platform/font/font_data.h"

namespace pela {

namespace {

// Glyph index of every code point of the basic plane, for each width, made
// once: the compositor looks up every character cell of every frame.
struct GlyphIndex {
    static constexpr std::uint16_t kNone = 0xFFFF;
    std::array<std::uint16_t, 0x10000> half{};
    std::array<std::uint16_t, 0x10000> full{};

    GlyphIndex() {
        half.fill(kNone);
        full.fill(kNone);
        for (std::size_t i = 0; i < font_data::kHalfCount; ++i)
            half[font_data::kHalfCodes[i]] = static_cast<std::uint16_t>(i);
        for (std::size_t i = 0; i < font_data::kFullCount; ++i)
            full[font_data::kFullCodes[i]] = static_cast<std::uint16_t>(i);
    }
};

const GlyphIndex& glyph_index() {
    static const GlyphIndex index;
    return index;
}

}  // namespace

const std::uint8_t* glyph_8x16(char32_t ch) {
    const GlyphIndex& index = glyph_index();
    static const std::uint16_t fallback = index.half[U'?'];
    const std::uint16_t found = ch <= 0xFFFF ? index.half[ch] : GlyphIndex::kNone;
    return font_data::kHalfBitmaps[found != GlyphIndex::kNone ? found : fallback];
}

const std::uint8_t* glyph_16x16(char32_t ch) {
    const GlyphIndex& index = glyph_index();
    static const std::uint16_t fallback = index.full[U'\u25A1'];
    const std::uint16_t found = ch <= 0xFFFF ? index.full[ch] : GlyphIndex::kNone;
    return font_data::kFullBitmaps[found != GlyphIndex::kNone ? found : fallback];
}

}  // namespace pela
