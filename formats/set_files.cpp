/*
 * Turns the bytes of palette and cel files into plain colour tables and pixel arrays. Both readers
 * first let the header, or its absence, choose a layout, then check the sizes it claims before
 * allocating, and pull the data through a ByteReader. Palettes are decoded entirely here; for cels
 * only the 8-bit ones and short 4-bit ones are, and the rest go to read_cel, whose status then
 * decides.
 */
#include "formats/set_files.h"

#include <algorithm>

#include "formats/byte_reader.h"
#include "formats/color_entry.h"
#include "formats/kiss_header.h"

namespace pela {

namespace {

constexpr int kMaxCelSide = 2048;

std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

std::uint32_t entry_12_bit(ByteReader& reader) {
    // Kept in a local because C++ leaves the order of argument evaluation open: with both reads
    // inside the call, the two bytes could arrive swapped.
    const std::uint8_t red_blue = reader.u8();
    const ColorLevels levels = decode_color_entry(red_blue, reader.u8());
    return rgb_of_levels(levels.r, levels.g, levels.b);
}

// The rows of a cel that a file cut short still reaches, the last one
// perhaps in part: a header's claim never decides alone what is allocated.
int rows_held(std::size_t data_bytes, int row_bytes, int height) {
    // Rounds up so that a partial row counts: 10 bytes at 4 a row give 3 rows. The divisor must
    // not be 0, so callers check the width first.
    const std::size_t rows = (data_bytes + static_cast<std::size_t>(row_bytes) - 1) / row_bytes;
    return static_cast<int>(std::min<std::size_t>(rows, static_cast<std::size_t>(height)));
}

// An 8-bit cel of a 256-colour set, one byte a pixel.
std::optional<SetCel> read_8_bit_cel(std::span<const std::uint8_t> file, const KissHeader& header) {
    const int width = header.words[0];
    const int height = header.words[1];
    if (width < 1 || height < 1 || width > kMaxCelSide || height > kMaxCelSide) return std::nullopt;
    const auto data = file.subspan(kKissHeaderBytes);
    const int rows = rows_held(data.size(), width, height);
    if (rows == 0) return std::nullopt;  // a header without a single pixel
    SetCel cel;
    cel.x_offset = header.words[2];
    cel.y_offset = header.words[3];
    cel.bits = 8;
    cel.image.width = width;
    cel.image.height = rows;
    cel.image.pixels.resize(static_cast<std::size_t>(width) * rows);
    ByteReader reader(data);
    for (std::uint8_t& pixel : cel.image.pixels) pixel = reader.u8();
    // Equal row counts don't prove the data was whole, since a partial last row is counted too: a
    // 4 by 3 cel with 10 bytes has all 3 rows, yet its last two reads run past the end.
    cel.image.complete = rows == height && reader.ok();
    return cel;
}

}  // namespace

std::optional<SetPalette> read_set_palette(std::span<const std::uint8_t> file) {
    SetPalette palette;
    std::span<const std::uint8_t> entries = file;
    int bits = 12;
    if (!has_kiss_magic(file)) {
        // The old palette: 16 colours a group, whole groups only.
        palette.groups = old_palette_groups(file);
        if (palette.groups == 0) return std::nullopt;
        palette.colors = 16;
    } else {
        const auto header = read_kiss_header(file);
        if (!header || header->kind != kKissPaletteKind) return std::nullopt;
        bits = header->bits;
        if (bits != 12 && bits != 24) return std::nullopt;
        palette.colors = header->words[0];
        palette.groups = header->words[1];
        if (palette.colors < 1 || palette.colors > kSetPaletteMaxColors || palette.groups < 1)
            return std::nullopt;
        // Surplus groups are dropped, not refused: a file claiming 12 keeps its first 10. With at
        // most 256 colours a group, this also limits the table to 2560 entries before it is
        // allocated.
        palette.groups = std::min(palette.groups, kSetPaletteGroups);
        entries = file.subspan(kKissHeaderBytes);
    }
    ByteReader reader(entries);
    palette.rgb.resize(static_cast<std::size_t>(palette.groups) * palette.colors);
    for (std::uint32_t& color : palette.rgb) {
        if (bits == 12) {
            color = entry_12_bit(reader);
        } else {
            // Separate statements fix the order of the reads as red, green, blue.
            const std::uint8_t r = reader.u8();
            const std::uint8_t g = reader.u8();
            color = rgb(r, g, reader.u8());
        }
    }
    return palette;  // entries past a short file's end are black
}

std::optional<SetCel> read_set_cel(std::span<const std::uint8_t> file) {
    const auto header = read_kiss_header(file);
    const bool kiss_cel = header && header->kind == kKissCelKind;
    if (kiss_cel && header->bits == 8) return read_8_bit_cel(file, *header);
    SetCel cel;
    if (kiss_cel && header->bits == 4) {
        // A 4-bit cel cut short is decoded as the rows its data reaches.
        const int width = header->words[0];
        const int height = header->words[1];
        const int row_bytes = cel_row_bytes(width);
        const auto data = file.subspan(kKissHeaderBytes);
        // Only a cel with valid sides and too little data is handled here. One with all its rows,
        // or with sides out of range, falls through to read_cel.
        if (width > 0 && height > 0 && width <= kCelMaxWidth && height <= kCelMaxHeight &&
            data.size() < static_cast<std::size_t>(row_bytes) * height) {
            const int rows = rows_held(data.size(), row_bytes, height);
            if (rows == 0) return std::nullopt;
            cel.image = decode_cel_rows(data, width, rows);
            // The decoder was given the reduced row count, not the header's height, so the
            // shortfall has to be recorded here.
            cel.image.complete = false;
            cel.x_offset = header->words[2];
            cel.y_offset = header->words[3];
            return cel;
        }
    }
    CelReadResult read = read_cel(file);
    if (read.status != CelStatus::Ok) return std::nullopt;
    cel.image = std::move(read.image);
    cel.x_offset = read.header.x_offset;
    cel.y_offset = read.header.y_offset;
    return cel;
}

}  // namespace pela
