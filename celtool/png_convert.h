// Conversions between cels and PNG images, for people who draw part of their
// work in other programs. A cel becomes an indexed PNG whose index is the
// cel's colour (index 0 fully transparent); a PNG of at most 16 colours
// becomes a cel and the sixteen colours of one palette group. Pure: bytes in,
// bytes out, no files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kissfiles/cel_format.h"
#include "state/palette_group.h"

namespace pela {

// A cel with its placement: the offsets are kept in the PNG's oFFs chunk so
// that a cel goes to PNG and back unchanged.
struct PlacedCel {
    CelImage image;
    int x_offset = 0;
    int y_offset = 0;
};

// An indexed PNG (4 bits a pixel, 16 palette entries, entry 0 transparent)
// showing the cel in the colours of `group` (level L shows as L x 17).
std::vector<std::uint8_t> cel_to_png(const PlacedCel& cel, const PaletteGroup& group);

struct [[nodiscard]] PngToCelResult {
    bool ok = false;
    std::string message;  // why the PNG was refused, when not ok
    PlacedCel cel;
    PaletteGroup colors{};  // the PNG's colours as levels 0..15, colour 0 first
    int color_count = 0;    // colours the cel uses (entries of `colors` that mean something)
};

// Reads an indexed PNG of at most 16 colours, or a true-colour or grey one
// with at most 16 distinct colours, at most 640 x 400. Colour 0 is the PNG's
// transparent colour (alpha 0), else its first: for an indexed PNG with at
// most 16 palette entries the indexes are kept (a transparent entry trades
// places with entry 0); otherwise colours are numbered in the order of the
// palette, or of their first appearance in a true-colour image.
PngToCelResult png_to_cel(std::span<const std::uint8_t> png);

// The KiSS/GS cel file of a cel, its offsets in the header.
std::vector<std::uint8_t> encode_placed_cel(const PlacedCel& cel);

// A KiSS/GS palette file of one group of sixteen colours: loading it changes
// group 0 only.
std::vector<std::uint8_t> encode_one_group_palette(const PaletteGroup& colors);

// A palette level 0..15 for an 8-bit channel value: the nearest of the
// sixteen levels the hardware shows (L x 17).
constexpr std::int16_t level_of_channel(int value) {
    return static_cast<std::int16_t>((value + 8) / 17);
}

}  // namespace pela
