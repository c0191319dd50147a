#include "formats/cel_format.h"

#include <algorithm>

#include "formats/byte_reader.h"

namespace pela {

namespace {

constexpr std::uint8_t kCelMagic[6] = {0x4B, 0x69, 0x53, 0x53, 0x20, 4};

void put_u16(std::uint8_t* out, int value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Whether the file holds an old headerless cel: no "KiSS" magic, sizes in
// range and exactly the bytes those sizes need, so that neither a cut-short
// file nor some other file is taken for one.
bool is_old_cel(std::span<const std::uint8_t> file) {
    if (file.size() < kOldCelHeaderBytes) return false;
    if (std::equal(kCelMagic, kCelMagic + 4, file.begin())) return false;
    const int width = file[0] | file[1] << 8;
    const int height = file[2] | file[3] << 8;
    if (width < 1 || width > kCelMaxWidth || height < 1 || height > kCelMaxHeight) return false;
    return file.size() ==
           kOldCelHeaderBytes + static_cast<std::size_t>(height) * cel_row_bytes(width);
}

// The pixel rows that follow either header; what the file does not hold is 0.
CelImage decode_rows(ByteReader& reader, int width, int height) {
    CelImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; x += 2) {
            const std::uint8_t byte = reader.u8();  // 0, transparent, once the file has ended
            row[x] = static_cast<std::uint8_t>(byte >> 4);
            if (x + 1 < width) row[x + 1] = static_cast<std::uint8_t>(byte & 0x0F);
        }
    }
    image.complete = reader.ok();
    return image;
}

}  // namespace

std::array<std::uint8_t, kCelHeaderBytes> encode_cel_header(int width, int height,
                                                            std::uint16_t x_offset,
                                                            std::uint16_t y_offset) {
    std::array<std::uint8_t, kCelHeaderBytes> header{};
    for (int i = 0; i < 6; ++i) header[i] = kCelMagic[i];
    put_u16(&header[8], width);
    put_u16(&header[10], height);
    put_u16(&header[12], x_offset);
    put_u16(&header[14], y_offset);
    return header;
}

std::vector<std::uint8_t> encode_cel(int width, int height, std::span<const std::uint8_t> pixels,
                                     std::uint16_t x_offset, std::uint16_t y_offset) {
    const auto header = encode_cel_header(width, height, x_offset, y_offset);
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.reserve(kCelHeaderBytes + static_cast<std::size_t>(height) * cel_row_bytes(width));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; x += 2) {
            int byte = (row[x] & 0x0F) << 4;
            if (x + 1 < width) byte |= row[x + 1] & 0x0F;
            file.push_back(static_cast<std::uint8_t>(byte));
        }
    }
    return file;
}

CelReadResult read_cel(std::span<const std::uint8_t> file) {
    CelReadResult result;
    ByteReader reader(file);
    if (is_old_cel(file)) {
        result.layout = CelLayout::Old;
        result.header.width = reader.u16();
        result.header.height = reader.u16();
        result.image = decode_rows(reader, result.header.width, result.header.height);
        result.status = CelStatus::Ok;
        return result;
    }
    for (std::uint8_t expected : kCelMagic) {
        if (reader.u8() != expected || !reader.ok()) return result;  // NotKissFormat
    }
    reader.skip(2);
    result.header.width = reader.u16();
    result.header.height = reader.u16();
    result.header.x_offset = reader.u16();
    result.header.y_offset = reader.u16();
    reader.skip(16);
    if (!reader.ok()) return result;  // the header itself is cut short

    if (result.header.width > kCelMaxWidth || result.header.height > kCelMaxHeight) {
        result.status = CelStatus::TooLarge;
        return result;
    }
    if (result.header.width == 0 || result.header.height == 0) {
        result.status = CelStatus::Empty;
        return result;
    }

    result.image = decode_rows(reader, result.header.width, result.header.height);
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
