// A palette group: the levels of the sixteen colours, as the palette window
// edits them and palette files store them.
#pragma once

#include <array>
#include <cstdint>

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

// The built-in sixteen colours: loaded at start-up and by RESET.
extern const PaletteGroup default_palette;

}  // namespace pela
