// Conversions between cels and PNG images, for people who draw part of their
// work in other programs. A 4-bit or 8-bit cel becomes an indexed PNG whose
// index is the cel's colour (index 0 fully transparent), a 32-bit cel an RGBA
// PNG; a PNG of at most 16 colours becomes a 4-bit cel and the sixteen
// colours of one palette group. Pure: bytes in, bytes out, no files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/cel_format.h"
#include "formats/palette_group.h"
#include "formats/true_color_cel.h"

namespace pela {

// An indexed PNG (4 bits a pixel, 16 palette entries, entry 0 transparent)
// showing the cel in the colours of `group` (level L shows as L x 17). The
// offsets go into the PNG's oFFs chunk, so that a cel goes to PNG and back
// unchanged.
std::vector<std::uint8_t> cel_to_png(const PlacedCel& cel, const PaletteGroup& group);

// An indexed PNG of a cel in `colors` (0x00RRGGBB, colour 0 first), entry 0
// transparent: 4 bits a pixel and 16 entries when `bits` is 4, else 8 bits
// and 256 entries (colours `colors` lacks are black). Empty on failure.
std::vector<std::uint8_t> indexed_cel_to_png(const PlacedCel& cel, int bits,
                                             std::span<const std::uint32_t> colors);

// An RGBA PNG of a 32-bit cel, its offsets in the oFFs chunk. Empty on failure.
std::vector<std::uint8_t> true_color_cel_to_png(const TrueColorCel& cel);

struct [[nodiscard]] PngToCelResult {
    bool ok = false;
    std::string message;  // why the PNG was refused, when not ok
    PlacedCel cel;
    PaletteGroup colors{};  // the PNG's colours as levels 0..15, colour 0 first
    int color_count = 0;    // colours the cel uses (entries of `colors` that mean something)
    std::string note;       // what the user should know of a conversion that worked, or ""
};

// Reads an indexed PNG of at most 16 colours, or a true-colour or grey one
// with at most 16 distinct colours, at most 640 x 400. Colour 0 is the PNG's
// transparent colour (alpha 0): for an indexed PNG with at most 16 palette
// entries the indexes are kept (a transparent entry trades places with entry
// 0); otherwise colours are numbered in the order of the palette, or of their
// first appearance in a true-colour image. An opaque PNG of at most 15
// colours keeps them all as colours 1 to 15, colour 0 (black) added as the
// transparent one; one of 16 has its first colour made transparent, and
// `note` says which.
PngToCelResult png_to_cel(std::span<const std::uint8_t> png);

// What libpng may allocate for one chunk other than the image data, and how
// many such chunks it keeps: far more than a cel's PNG has, far less than a
// hostile length field asks for.
inline constexpr std::size_t kPngChunkMaxBytes = 8u << 20;
inline constexpr int kPngChunkCacheMax = 128;

}  // namespace pela
