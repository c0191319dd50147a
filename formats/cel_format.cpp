/*
 * Converts cels between file bytes and images that hold one colour index per byte. Reading tries
 * the old headerless-magic layout first, then the KiSS/GS header, and both paths share
 * decode_cel_rows for the packed pixels. Writing puts the KiSS/GS header in front of rows packed
 * the same way, so the two pixel loops must stay mirror images.
 */
#include "formats/cel_format.h"

#include <optional>

#include "formats/byte_reader.h"

namespace pela {

namespace {

constexpr std::uint8_t kCelBits = 4;

// An old cel the loader takes: no "KiSS" magic (a KiSS/GS header is never
// read as sizes) and a size the screen holds.
std::optional<OldCelSize> loadable_old_cel(std::span<const std::uint8_t> file) {
    const auto size = old_cel_size(file);
    // A refused old cel goes on to the KiSS/GS header check in read_cel, so an oversized one is
    // not reported as TooLarge here.
    if (!size || has_kiss_magic(file)) return std::nullopt;
    if (size->width > kCelMaxWidth || size->height > kCelMaxHeight) return std::nullopt;
    return size;
}

}  // namespace

// Rows are packed two pixels to a byte, the left one in the high half, and each row starts on a
// new byte. With width 3, the bytes 0x12 0x30 give 1, 2, 3 and the last low half is dropped.
CelImage decode_cel_rows(std::span<const std::uint8_t> rows, int width, int height) {
    ByteReader reader(rows);
    CelImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; x += 2) {
            const std::uint8_t byte = reader.u8();  // 0, transparent, once the rows have ended
            row[x] = static_cast<std::uint8_t>(byte >> 4);
            if (x + 1 < width) row[x + 1] = static_cast<std::uint8_t>(byte & 0x0F);
        }
    }
    // False when the rows ran out early; the pixels not reached stay 0. Surplus bytes after the
    // last row do not matter.
    image.complete = reader.ok();
    return image;
}

std::array<std::uint8_t, kCelHeaderBytes> encode_cel_header(int width, int height,
                                                            std::uint16_t x_offset,
                                                            std::uint16_t y_offset) {
    return encode_kiss_header(kKissCelKind, kCelBits,
                              {static_cast<std::uint16_t>(width),
                               static_cast<std::uint16_t>(height), x_offset, y_offset});
}

// `pixels` must hold at least width x height entries, as the span is read without a bounds check.
std::vector<std::uint8_t> encode_cel(int width, int height, std::span<const std::uint8_t> pixels,
                                     std::uint16_t x_offset, std::uint16_t y_offset) {
    const auto header = encode_cel_header(width, height, x_offset, y_offset);
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.reserve(kCelHeaderBytes + static_cast<std::size_t>(height) * cel_row_bytes(width));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; x += 2) {
            // The masks keep a value above 15 from spilling into its neighbour; an odd last pixel
            // leaves the low half 0.
            int byte = (row[x] & 0x0F) << 4;
            if (x + 1 < width) byte |= row[x + 1] & 0x0F;
            file.push_back(static_cast<std::uint8_t>(byte));
        }
    }
    return file;
}

// Offsets are stored modulo 65536, so -1 is written as 65535.
std::vector<std::uint8_t> encode_placed_cel(const PlacedCel& cel) {
    return encode_cel(cel.image.width, cel.image.height, cel.image.pixels,
                      static_cast<std::uint16_t>(cel.x_offset),
                      static_cast<std::uint16_t>(cel.y_offset));
}

CelReadResult read_cel(std::span<const std::uint8_t> file) {
    CelReadResult result;
    if (const auto old = loadable_old_cel(file)) {
        result.layout = CelLayout::Old;
        result.header.width = static_cast<std::uint16_t>(old->width);
        result.header.height = static_cast<std::uint16_t>(old->height);
        result.image = decode_cel_rows(file.subspan(kOldCelHeaderBytes), old->width, old->height);
        result.status = CelStatus::Ok;
        return result;
    }
    // No header, another kind of file, another depth, or the header cut short.
    const auto header = read_kiss_header(file);
    if (!header || header->kind != kKissCelKind || header->bits != kCelBits) return result;
    result.header.width = header->words[0];
    result.header.height = header->words[1];
    result.header.x_offset = header->words[2];
    result.header.y_offset = header->words[3];

    // The header is filled in before these checks, so a refused cel still reports its size.
    // TooLarge wins when one side is zero and the other excessive.
    if (result.header.width > kCelMaxWidth || result.header.height > kCelMaxHeight) {
        result.status = CelStatus::TooLarge;
        return result;
    }
    if (result.header.width == 0 || result.header.height == 0) {
        result.status = CelStatus::Empty;
        return result;
    }

    result.image =
        decode_cel_rows(file.subspan(kCelHeaderBytes), result.header.width, result.header.height);
    // Truncated rows still count as Ok; image.complete tells them apart.
    result.status = CelStatus::Ok;
    return result;
}

const char* cel_status_message(CelStatus status) {
    switch (status) {
        case CelStatus::Ok:
            return "";
        case CelStatus::NotKissFormat:
            return "NOT KISS/GS format";
        case CelStatus::TooLarge:
            return "too LARGE";
        case CelStatus::Empty:
            return "too SMALL";
    }
    return "";
}

}  // namespace pela
