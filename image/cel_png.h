// Conversions between cels and PNG images, for people who draw part of their
// work in other programs. A 4-bit or 8-bit cel becomes an indexed PNG whose
// index is the cel's colour (index 0 fully transparent), a 32-bit cel an RGBA
// PNG; a PNG of at most 16 colours becomes a 4-bit cel and the sixteen
// colours of one palette group. Pure: bytes in, bytes out, no files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/cel_format.h"
#include "formats/palette_group.h"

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

// An indexed PNG of a cel in `colors` (0x00RRGGBB, colour 0 first), entry 0
// transparent: 4 bits a pixel and 16 entries when `bits` is 4, else 8 bits
// and 256 entries (colours `colors` lacks are black). Empty on failure.
std::vector<std::uint8_t> indexed_cel_to_png(const PlacedCel& cel, int bits,
                                             std::span<const std::uint32_t> colors);

// A 32-bit KiSS/GS cel: the usual header with 32 bits a pixel, then four
// bytes a pixel, blue, green, red and alpha, the colour premultiplied by the
// alpha. No palette: the colours are the pixels' own.
struct TrueColorCel {
    int width = 0;
    int height = 0;
    int x_offset = 0;
    int y_offset = 0;
    std::vector<std::uint8_t> rgba;  // four bytes a pixel, straight (not premultiplied) alpha
    bool complete = true;            // the file held every pixel its header announced
};

// The largest side of a 32-bit cel taken, as for the viewer's 8-bit ones.
inline constexpr int kTrueColorCelMaxSide = 2048;

// Nothing when the bytes are no 32-bit cel; pixels past a short file's end
// are transparent.
std::optional<TrueColorCel> read_true_color_cel(std::span<const std::uint8_t> file);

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
