// Small PNGs for the converter's tests, made with libpng's own writer the way
// other programs write them, and hostile ones spliced from them by hand.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pela::test_png {

inline void append_bytes(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// A PNG of 8-bit rows (pixels.size() / height bytes each).
inline std::vector<std::uint8_t> write(int width, int height, int color_type,
                                       const std::vector<std::uint8_t>& pixels,
                                       const std::vector<png_color>& palette = {},
                                       const std::vector<png_byte>& alpha = {}) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append_bytes, nullptr);
    png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    const std::size_t row_bytes = pixels.size() / height;
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels.data() + y * row_bytes);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A true-colour PNG of `count` pixels in a row, each a colour of its own.
inline std::vector<std::uint8_t> distinct_colors(int count) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < count; ++i)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i * 15), 0, 0});
    return write(count, 1, PNG_COLOR_TYPE_RGB, rgb);
}

// The signature and IHDR chunk of a good PNG, then a chunk header claiming
// `length` bytes of `type` and only `data_bytes` of them.
inline std::vector<std::uint8_t> with_claimed_chunk(const char* type, std::uint32_t length,
                                                    std::size_t data_bytes) {
    const auto good = write(1, 1, PNG_COLOR_TYPE_GRAY, {0});
    std::vector<std::uint8_t> out(good.begin(), good.begin() + 8 + 25);  // signature, IHDR
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data_bytes, 'x');
    return out;
}

// A good PNG whose IHDR width and height fields say otherwise (CRC left wrong).
inline std::vector<std::uint8_t> with_header_size(std::uint32_t width, std::uint32_t height) {
    auto out = write(1, 1, PNG_COLOR_TYPE_GRAY, {0});
    for (int i = 0; i < 4; ++i) {
        out[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        out[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    return out;
}

}  // namespace pela::test_png
