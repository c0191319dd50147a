// A palette group: the levels of the sixteen colours, as the palette window
// edits them and palette files store them.
#pragma once

#include <array>
#include <cstdint>

#include "formats/color_entry.h"

namespace pela {

// Sixteen colours as three arrays of levels 0..15: R, then G, then B.
struct PaletteGroup {
    std::array<std::int16_t, 16> r{};
    std::array<std::int16_t, 16> g{};
    std::array<std::int16_t, 16> b{};

    bool operator==(const PaletteGroup&) const = default;
};

// The editor keeps this many groups; palette files hold up to as many.
inline constexpr int kPaletteGroups = 10;

// 0x00RRGGBB of colour `c` of a group, each level shown as L x 17.
constexpr std::uint32_t rgb_of_color(const PaletteGroup& group, int c) {
    return rgb_of_levels(group.r[c], group.g[c], group.b[c]);
}

// The built-in sixteen colours: loaded at start-up and by RESET.
extern const PaletteGroup default_palette;

}  // namespace pela
