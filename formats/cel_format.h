// The KISS/GS cel file: a 32-byte header ("KiSS", kind 0x20, 4 bits a
// pixel, width, height, offsets) and the pixel rows, two pixels a byte, the
// left one in the high nibble, each row padded to a whole byte. Nibble 0 is
// the transparent colour. The reader also takes the older cel of the first
// doll sets: no header, only width and height as two little-endian words
// before the same rows. Pure encoding and decoding: no screen, no files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/kiss_header.h"

namespace pela {

inline constexpr int kCelHeaderBytes = kKissHeaderBytes;
inline constexpr int kCelMaxWidth = 640;
inline constexpr int kCelMaxHeight = 400;
// The most a cel file can hold that the program uses: a whole-screen cel.
inline constexpr std::size_t kCelMaxFileBytes =
    kCelHeaderBytes + kCelMaxHeight * (kCelMaxWidth / 2);

struct CelHeader {
    std::uint16_t width = 0;     // pixels a row
    std::uint16_t height = 0;    // rows
    std::uint16_t x_offset = 0;  // where the doll set places it; kept when saved back
    std::uint16_t y_offset = 0;
};

enum class CelStatus {
    Ok,
    NotKissFormat,  // no cel header: wrong magic, kind, bits a pixel, or cut short
    TooLarge,       // wider than 640 or higher than 400
    Empty,          // a width or height of 0
};

// A decoded cel: width x height colour indexes, rows from the top, each from
// the left; 0 is transparent. Pixels beyond the end of a short file are 0.
struct CelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    bool complete = true;  // the file held every byte its header announced

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Which of the two layouts a cel file has.
enum class CelLayout {
    KissGs,  // the 32-byte header; what the program writes
    Old,     // headerless: offsets 0
};

struct [[nodiscard]] CelReadResult {
    CelStatus status = CelStatus::NotKissFormat;
    CelLayout layout = CelLayout::KissGs;
    CelHeader header;
    CelImage image;  // filled only when status is Ok
};

// Bytes in one packed row: two pixels a byte, an odd width rounded up.
constexpr int cel_row_bytes(int width) {
    return (width + 1) / 2;
}

// The 32 header bytes for a cel of that size at those offsets.
std::array<std::uint8_t, kCelHeaderBytes> encode_cel_header(int width, int height,
                                                            std::uint16_t x_offset = 0,
                                                            std::uint16_t y_offset = 0);

// A whole cel file from width x height colour indexes (rows from the top),
// placed at the offsets. Indexes are taken modulo 16.
std::vector<std::uint8_t> encode_cel(int width, int height, std::span<const std::uint8_t> pixels,
                                     std::uint16_t x_offset = 0, std::uint16_t y_offset = 0);

// A cel with its placement, as a doll set places it.
struct PlacedCel {
    CelImage image;
    int x_offset = 0;
    int y_offset = 0;
};

// The KiSS/GS cel file of a cel, its offsets in the header.
std::vector<std::uint8_t> encode_placed_cel(const PlacedCel& cel);

// `height` rows of `width` 4-bit pixels packed as in a cel file, from the
// start of `rows`; pixels past its end are 0 and leave the image incomplete.
[[nodiscard]] CelImage decode_cel_rows(std::span<const std::uint8_t> rows, int width, int height);

// Checks the header in the order the loader reports its faults and decodes
// the pixels of a cel that passes. A file without the "KiSS" magic is an old
// cel only when its length is exactly 4 + height x ceil(width / 2) for a
// width of 1..640 and a height of 1..400; anything else is NotKissFormat.
CelReadResult read_cel(std::span<const std::uint8_t> file);

// The text shown on the screen for a refused cel ("" for Ok).
const char* cel_status_message(CelStatus status);

}  // namespace pela
