#include "platform/font/font.h"

#include <array>
#include <cstddef>

#include "platform/font/font_data.h"

namespace pela {

namespace {

// Glyph of every code point of the basic plane, for each width, the
// fallback's where it has none, made once: the compositor looks up every
// character cell of every frame.
struct GlyphIndex {
    std::array<std::uint16_t, 0x10000> half{};
    std::array<std::uint16_t, 0x10000> full{};
    std::uint16_t half_fallback = 0;
    std::uint16_t full_fallback = 0;

    GlyphIndex() {
        constexpr std::uint16_t kNone = 0xFFFF;
        half.fill(kNone);
        full.fill(kNone);
        for (std::size_t i = 0; i < font_data::kHalfCount; ++i)
            half[font_data::kHalfCodes[i]] = static_cast<std::uint16_t>(i);
        for (std::size_t i = 0; i < font_data::kFullCount; ++i)
            full[font_data::kFullCodes[i]] = static_cast<std::uint16_t>(i);
        half_fallback = half[U'?'];
        full_fallback = full[U'\u25A1'];
        for (std::uint16_t& glyph : half)
            if (glyph == kNone) glyph = half_fallback;
        for (std::uint16_t& glyph : full)
            if (glyph == kNone) glyph = full_fallback;
    }
};

// Inlined into each lookup: a check that the index is made, and no call.
[[gnu::always_inline]] inline const GlyphIndex& glyph_index() {
    static const GlyphIndex index;
    return index;
}

}  // namespace

const std::uint8_t* glyph_8x16(char32_t ch) {
    const GlyphIndex& index = glyph_index();
    return font_data::kHalfBitmaps[ch <= 0xFFFF ? index.half[ch] : index.half_fallback];
}

const std::uint8_t* glyph_16x16(char32_t ch) {
    const GlyphIndex& index = glyph_index();
    return font_data::kFullBitmaps[ch <= 0xFFFF ? index.full[ch] : index.full_fallback];
}

}  // namespace pela
