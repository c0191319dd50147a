#include "formats/set_files.h"

#include <algorithm>

#include "formats/byte_reader.h"

namespace pela {

namespace {

constexpr std::uint8_t kMagic[4] = {0x4B, 0x69, 0x53, 0x53};  // "KiSS"
constexpr std::uint8_t kPaletteKind = 0x10;
constexpr std::uint8_t kCelKind = 0x20;
constexpr int kMaxCelSide = 2048;
constexpr std::size_t kOldGroupBytes = 32;

bool has_magic(std::span<const std::uint8_t> file) {
    return file.size() >= 4 && std::equal(kMagic, kMagic + 4, file.begin());
}

std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// A 12-bit entry: R in the high nibble and B in the low nibble of the first
// byte, G in the low nibble of the second; level x 17 spreads 0..15 over 0..255.
std::uint32_t entry_12_bit(ByteReader& reader) {
    const std::uint8_t red_blue = reader.u8();
    const std::uint8_t green = reader.u8();
    return rgb((red_blue >> 4) * 17, (green & 0x0F) * 17, (red_blue & 0x0F) * 17);
}

}  // namespace

std::optional<SetPalette> read_set_palette(std::span<const std::uint8_t> file) {
    SetPalette palette;
    ByteReader reader(file);
    int bits = 12;
    if (!has_magic(file)) {
        // The old palette: 16 colours a group, whole groups only.
        if (file.empty() || file.size() % kOldGroupBytes != 0 ||
            file.size() > kSetPaletteGroups * kOldGroupBytes)
            return std::nullopt;
        palette.colors = 16;
        palette.groups = static_cast<int>(file.size() / kOldGroupBytes);
    } else {
        reader.skip(4);
        const std::uint8_t kind = reader.u8();
        bits = reader.u8();
        reader.skip(2);
        palette.colors = reader.u16();
        palette.groups = reader.u16();
        reader.skip(20);
        if (!reader.ok() || kind != kPaletteKind || (bits != 12 && bits != 24)) return std::nullopt;
        if (palette.colors < 1 || palette.colors > kSetPaletteMaxColors || palette.groups < 1)
            return std::nullopt;
        palette.groups = std::min(palette.groups, kSetPaletteGroups);
    }
    palette.rgb.resize(static_cast<std::size_t>(palette.groups) * palette.colors);
    for (std::uint32_t& color : palette.rgb) {
        if (bits == 12) {
            color = entry_12_bit(reader);
        } else {
            const std::uint8_t r = reader.u8();
            const std::uint8_t g = reader.u8();
            color = rgb(r, g, reader.u8());
        }
    }
    return palette;  // entries past a short file's end are black
}

// The rows of a cel that a file cut short still reaches, the last one
// perhaps in part: a header's claim never decides alone what is allocated.
int rows_held(std::size_t data_bytes, int row_bytes, int height) {
    const std::size_t rows = (data_bytes + static_cast<std::size_t>(row_bytes) - 1) / row_bytes;
    return static_cast<int>(std::min<std::size_t>(rows, static_cast<std::size_t>(height)));
}

std::optional<SetCel> read_set_cel(std::span<const std::uint8_t> file) {
    SetCel cel;
    const bool kiss_gs = has_magic(file) && file.size() > 5 && file[4] == kCelKind;
    if (kiss_gs && file[5] == 8) {
        ByteReader reader(file);
        reader.skip(8);
        const int width = reader.u16();
        const int height = reader.u16();
        cel.x_offset = reader.u16();
        cel.y_offset = reader.u16();
        reader.skip(16);
        if (!reader.ok() || width < 1 || height < 1 || width > kMaxCelSide || height > kMaxCelSide)
            return std::nullopt;
        const int rows = rows_held(file.size() - kCelHeaderBytes, width, height);
        if (rows == 0) return std::nullopt;  // a header without a single pixel
        cel.bits = 8;
        cel.image.width = width;
        cel.image.height = rows;
        cel.image.pixels.resize(static_cast<std::size_t>(width) * rows);
        for (std::uint8_t& pixel : cel.image.pixels) pixel = reader.u8();
        cel.image.complete = rows == height && reader.ok();
        return cel;
    }
    std::span<const std::uint8_t> bytes = file;
    std::vector<std::uint8_t> held;
    bool cut_short = false;
    if (kiss_gs && file.size() >= static_cast<std::size_t>(kCelHeaderBytes)) {
        // A 4-bit cel cut short is decoded as the rows its data reaches.
        const int width = file[8] | file[9] << 8;
        const int height = file[10] | file[11] << 8;
        const int row_bytes = cel_row_bytes(width);
        const std::size_t data = file.size() - kCelHeaderBytes;
        if (width > 0 && height > 0 && width <= kCelMaxWidth && height <= kCelMaxHeight &&
            data < static_cast<std::size_t>(row_bytes) * height) {
            const int rows = rows_held(data, row_bytes, height);
            if (rows == 0) return std::nullopt;
            held.assign(file.begin(), file.end());
            held[10] = static_cast<std::uint8_t>(rows & 0xFF);
            held[11] = static_cast<std::uint8_t>(rows >> 8);
            bytes = held;
            cut_short = true;
        }
    }
    CelReadResult read = read_cel(bytes);
    if (read.status != CelStatus::Ok) return std::nullopt;
    cel.image = std::move(read.image);
    if (cut_short) cel.image.complete = false;
    cel.x_offset = read.header.x_offset;
    cel.y_offset = read.header.y_offset;
    return cel;
}

}  // namespace pela
