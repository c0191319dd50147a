// The 32-byte header that KiSS/GS cels and palette files begin with: the
// "KiSS" magic, the kind of file, the bits a pixel or a colour, two reserved
// bytes, four little-endian words (a cel's width, height and offsets; a
// palette's colours a group and groups) and sixteen reserved bytes. The
// files of the first doll sets have no header: their geometry is here too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace pela {

inline constexpr int kKissHeaderBytes = 32;
inline constexpr std::array<std::uint8_t, 4> kKissMagic = {'K', 'i', 'S', 'S'};
inline constexpr std::uint8_t kKissPaletteKind = 0x10;
inline constexpr std::uint8_t kKissCelKind = 0x20;

struct KissHeader {
    std::uint8_t kind = 0;  // kKissPaletteKind or kKissCelKind in the files the program knows
    std::uint8_t bits = 0;  // bits a pixel (cel) or a colour (palette)
    // A cel: width, height, x offset, y offset. A palette: colours a group, groups.
    std::array<std::uint16_t, 4> words{};
    bool reserved_clean = true;  // bytes 6, 7 and 16..31 all 0
};

// Whether the file begins with the "KiSS" magic.
[[nodiscard]] bool has_kiss_magic(std::span<const std::uint8_t> file);

// The header of a file that has the magic and all 32 header bytes; nothing
// otherwise.
[[nodiscard]] std::optional<KissHeader> read_kiss_header(std::span<const std::uint8_t> file);

// The 32 bytes of a header: the magic, the kind, the bits, the words.
std::array<std::uint8_t, kKissHeaderBytes> encode_kiss_header(std::uint8_t kind, std::uint8_t bits,
                                                              std::array<std::uint16_t, 4> words);

// The old headerless cel: width and height as two little-endian words, then
// the rows of 4-bit pixels.
inline constexpr int kOldCelHeaderBytes = 4;

struct OldCelSize {
    int width = 0;
    int height = 0;
};

// The size of an old cel when the file's length is exactly what its two
// words announce, both at least 1; nothing otherwise. Whether the size fits
// the screen, and whether a file with the magic may be one, is the reader's
// rule, not the geometry's.
[[nodiscard]] std::optional<OldCelSize> old_cel_size(std::span<const std::uint8_t> file);

// The old headerless palette: 16 colours a group, two bytes a colour.
inline constexpr std::size_t kOldPaletteGroupBytes = 32;
inline constexpr int kOldPaletteMaxGroups = 10;

// The groups of an old palette: the length is whole groups, 1 to 10 of
// them; 0 when it is not.
[[nodiscard]] int old_palette_groups(std::span<const std::uint8_t> file);

}  // namespace pela
