#include "platform/compositor.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/font/font.h"
#include "platform/host_files.h"

namespace pela {

namespace {

// spread[p][b]: the eight pixels of plane byte b as eight bytes (the
// leftmost pixel in the lowest byte), each holding the plane's ColorIndex bit.
// OR-ing the four planes' entries gives eight colour indexes at once.
struct PlaneSpread {
    std::array<std::array<std::uint64_t, 256>, kPlaneCount> spread{};
};

constexpr PlaneSpread make_plane_spread() {
    PlaneSpread t;
    for (int p = 0; p < kPlaneCount; ++p)
        for (int b = 0; b < 256; ++b) {
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (0x80 >> i)) v |= std::uint64_t{1} << (8 * i + p);
            t.spread[p][b] = v;
        }
    return t;
}

constexpr PlaneSpread kPlaneSpread = make_plane_spread();

std::uint32_t rgb(unsigned r, unsigned g, unsigned b) {
    return r << 16 | g << 8 | b;
}

// TextColor: bit 0 blue, bit 1 red, bit 2 green, each at full intensity.
std::uint32_t text_rgb(unsigned color) {
    return rgb(color & 2 ? 255 : 0, color & 4 ? 255 : 0, color & 1 ? 255 : 0);
}

// The 16 colours of the hardware palette as frame pixels.
std::array<std::uint32_t, 16> palette_colors(const VirtualMachine& vm) {
    std::array<std::uint32_t, 16> colors{};
    for (int c = 0; c < 16; ++c) {
        const PaletteLevels& l = vm.palette[c];
        colors[c] = rgb(l.r * 17u, l.g * 17u, l.b * 17u);
    }
    return colors;
}

// The colour indexes of the eight pixels at a plane offset, one a byte.
inline std::uint64_t pixel_indexes(const std::uint8_t* const planes[kPlaneCount], int offset) {
    return kPlaneSpread.spread[0][planes[0][offset]] | kPlaneSpread.spread[1][planes[1][offset]] |
           kPlaneSpread.spread[2][planes[2][offset]] | kPlaneSpread.spread[3][planes[3][offset]];
}

// Both paths compose plane bytes first..end - 1 (whole rows) into the frame.
void compose_graphics_plain(const std::uint8_t* const planes[kPlaneCount],
                            const std::array<std::uint32_t, 16>& colors, std::uint32_t* out,
                            int first, int end) {
    // Two pixels a lookup: pair[a | b << 4] is colour a then colour b as they
    // lie in memory (the left pixel at the lower address).
    std::array<std::uint64_t, 256> pair{};
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t pixels[2] = {colors[i & 15], colors[i >> 4]};
        std::memcpy(&pair[i], pixels, sizeof pixels);
    }
    for (int offset = first; offset < end; ++offset) {
        const std::uint64_t indexes = pixel_indexes(planes, offset);
        // Byte 2k + 1 moved down four bits lands beside byte 2k: one pair index.
        const std::uint64_t pairs = indexes | indexes >> 4;
        const std::uint64_t group[4] = {pair[pairs & 0xFF], pair[(pairs >> 16) & 0xFF],
                                        pair[(pairs >> 32) & 0xFF], pair[(pairs >> 48) & 0xFF]};
        std::memcpy(out + offset * 8, group, sizeof group);
    }
}

// One text row ready to be laid over the graphics of its band as they are
// composed: each cell's 16 glyph rows after blink and reverse (MSB leftmost),
// and its colour.
struct BandText {
    std::array<std::array<std::uint8_t, 16>, kTextColumns> bits{};
    std::array<std::uint32_t, kTextColumns> color{};
};

// expand[b]: the eight pixels of glyph row b, all ones where a bit is set.
struct ExpandTable {
    alignas(32) std::array<std::array<std::uint32_t, 8>, 256> expand{};
};

constexpr ExpandTable make_expand_table() {
    ExpandTable t;
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i) t.expand[b][i] = (b & (0x80 >> i)) ? 0xFFFFFFFFu : 0u;
    return t;
}

alignas(32) constexpr ExpandTable kExpand = make_expand_table();

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELA_COMPOSE_AVX2 1
// 128 pixels a step, 32 at a time. Each plane's 16 bytes are spread one byte
// to eight lanes (a lane set where its pixel's bit is), the planes weighted
// 1, 2, 4, 8 and joined into colour indexes; each index picks its channel
// bytes from 16-byte tables, and the channels are interleaved into B, G, R, 0.
// The lanes are ordered so that the interleave leaves the pixels in order:
// the low half holds pixels 0-3 of four bytes, the high half pixels 4-7.
// Eight graphics pixels of cell `column` with the band's text laid over.
__attribute__((target("avx2"), always_inline)) inline __m256i with_text(__m256i pixels,
                                                                        const BandText* text,
                                                                        int column, int glyph_row) {
    if (!text) return pixels;
    const std::uint8_t bits = text->bits[column][glyph_row];
    const __m256i mask =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kExpand.expand[bits].data()));
    const __m256i fill = _mm256_set1_epi32(static_cast<int>(text->color[column]));
    return _mm256_blendv_epi8(pixels, fill, mask);
}

__attribute__((target("avx2"))) void compose_graphics_avx2(
    const std::uint8_t* const planes[kPlaneCount], const std::array<std::uint32_t, 16>& colors,
    std::uint32_t* out, int first, int end, const BandText* text, int from, int to) {
    alignas(16) std::uint8_t blue[16], green[16], red[16];
    for (int c = 0; c < 16; ++c) {
        blue[c] = static_cast<std::uint8_t>(colors[c]);
        green[c] = static_cast<std::uint8_t>(colors[c] >> 8);
        red[c] = static_cast<std::uint8_t>(colors[c] >> 16);
    }
    const __m256i blue_table =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(blue)));
    const __m256i green_table =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(green)));
    const __m256i red_table =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(red)));
    const __m256i bit_masks = _mm256_setr_epi32(0x10204080, 0x10204080, 0x10204080, 0x10204080,
                                                0x01020408, 0x01020408, 0x01020408, 0x01020408);
    const __m256i zero = _mm256_setzero_si256();
    // Step s takes bytes 4s .. 4s + 3, each to four lanes of either half.
    __m256i spread_bytes[4];
    for (int step = 0; step < 4; ++step) {
        alignas(32) std::uint8_t pattern[32];
        for (int lane = 0; lane < 32; ++lane)
            pattern[lane] = static_cast<std::uint8_t>(4 * step + (lane % 16) / 4);
        spread_bytes[step] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pattern));
    }
    const __m256i weight[kPlaneCount] = {_mm256_set1_epi8(1), _mm256_set1_epi8(2),
                                         _mm256_set1_epi8(4), _mm256_set1_epi8(8)};
    // Row by row (first and end are whole rows), columns from..to - 1.
    for (int row_start = first; row_start < end; row_start += kBytesPerRow)
        for (int row_offset = from; row_offset < to; row_offset += 16) {
            const int offset = row_start + row_offset;
            const int glyph_row = row_start / kBytesPerRow % 16;
            __m256i plane_bytes[kPlaneCount];
#pragma GCC unroll 4
            for (int p = 0; p < kPlaneCount; ++p)
                plane_bytes[p] = _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[p] + offset)));
#pragma GCC unroll 4
            for (int step = 0; step < 4; ++step) {
                __m256i indexes = zero;
#pragma GCC unroll 4
                for (int p = 0; p < kPlaneCount; ++p) {
                    const __m256i lanes = _mm256_shuffle_epi8(plane_bytes[p], spread_bytes[step]);
                    const __m256i set =
                        _mm256_cmpeq_epi8(_mm256_and_si256(lanes, bit_masks), bit_masks);
                    indexes = _mm256_or_si256(indexes, _mm256_and_si256(set, weight[p]));
                }
                const __m256i b = _mm256_shuffle_epi8(blue_table, indexes);
                const __m256i g = _mm256_shuffle_epi8(green_table, indexes);
                const __m256i r = _mm256_shuffle_epi8(red_table, indexes);
                const __m256i bg_low = _mm256_unpacklo_epi8(b, g),
                              bg_high = _mm256_unpackhi_epi8(b, g);
                const __m256i r0_low = _mm256_unpacklo_epi8(r, zero);
                const __m256i r0_high = _mm256_unpackhi_epi8(r, zero);
                // The eight pixels of each of the four bytes, in order. Byte k
                // is one row of a character cell: the band's text goes over it.
                const int column = row_offset + 4 * step;
                __m256i* target = reinterpret_cast<__m256i*>(out + (offset + 4 * step) * 8);
                _mm256_storeu_si256(target, with_text(_mm256_unpacklo_epi16(bg_low, r0_low), text,
                                                      column, glyph_row));
                _mm256_storeu_si256(target + 1, with_text(_mm256_unpackhi_epi16(bg_low, r0_low),
                                                          text, column + 1, glyph_row));
                _mm256_storeu_si256(target + 2, with_text(_mm256_unpacklo_epi16(bg_high, r0_high),
                                                          text, column + 2, glyph_row));
                _mm256_storeu_si256(target + 3, with_text(_mm256_unpackhi_epi16(bg_high, r0_high),
                                                          text, column + 3, glyph_row));
            }
        }
}
#endif

// Eight pixels of a glyph row: colour where a bit is set (MSB leftmost), the
// pixel below kept elsewhere.
inline void put_row8(std::uint32_t* row, unsigned bits, std::uint32_t color) {
    if (bits == 0) return;
#if defined(__SSE2__)
    const __m128i left_bits = _mm_setr_epi32(0x80, 0x40, 0x20, 0x10);
    const __m128i right_bits = _mm_setr_epi32(0x08, 0x04, 0x02, 0x01);
    const __m128i pattern = _mm_set1_epi32(static_cast<int>(bits));
    const __m128i fill = _mm_set1_epi32(static_cast<int>(color));
    const __m128i left_mask = _mm_cmpeq_epi32(_mm_and_si128(pattern, left_bits), left_bits);
    const __m128i right_mask = _mm_cmpeq_epi32(_mm_and_si128(pattern, right_bits), right_bits);
    __m128i* target = reinterpret_cast<__m128i*>(row);
    const __m128i left = _mm_loadu_si128(target), right = _mm_loadu_si128(target + 1);
    _mm_storeu_si128(
        target, _mm_or_si128(_mm_andnot_si128(left_mask, left), _mm_and_si128(left_mask, fill)));
    _mm_storeu_si128(target + 1, _mm_or_si128(_mm_andnot_si128(right_mask, right),
                                              _mm_and_si128(right_mask, fill)));
#else
    for (int i = 0; i < 8; ++i)
        if (bits & (0x80u >> i)) row[i] = color;
#endif
}

// Glyph lines first_line..end_line - 1 (0..16) of one character: `cells` 1 or
// 2 cells wide from column col.
void compose_cell(std::uint32_t* out, int col, int row, const TextCell& cell, int cells,
                  bool blink_on, int first_line, int end_line) {
    const std::uint32_t color = text_rgb(cell.color);
    const bool both_halves = cells == 2 && col + 1 < kTextColumns;
    const std::uint8_t* glyph = cells == 2 ? glyph_16x16(cell.ch) : glyph_8x16(cell.ch);
    // The glyph's pattern goes dark in the off half-period of blinking; the
    // reverse attribute is applied after, as the PC-98 does.
    const bool pattern_on = !cell.blink || blink_on;
    const unsigned invert = cell.reverse ? 0xFFu : 0u;
    std::uint32_t* pixels = out + (row * 16 + first_line) * kScreenWidth + col * 8;
    for (int y = first_line; y < end_line; ++y, pixels += kScreenWidth) {
        if (cells == 1) {
            put_row8(pixels, (pattern_on ? glyph[y] : 0u) ^ invert, color);
            continue;
        }
        put_row8(pixels, (pattern_on ? glyph[2 * y] : 0u) ^ invert, color);
        if (both_halves) put_row8(pixels + 8, (pattern_on ? glyph[2 * y + 1] : 0u) ^ invert, color);
    }
}

void compose_text_row(const TextPlane& text, std::uint32_t* out, int row, bool blink_on,
                      int first_line, int end_line) {
    for (int col = 0; col < kTextColumns; ++col) {
        const TextCell& cell = text.at(col, row);
        if (cell.ch == U' ' && !cell.reverse) continue;  // blank: the graphics show
        switch (cell.part) {
            case CellPart::WideLeft:
                compose_cell(out, col, row, cell, 2, blink_on, first_line, end_line);
                break;
            case CellPart::WideRight:
                // The tail of the character to its left, drawn with it.
                if (col > 0 && text.at(col - 1, row).part == CellPart::WideLeft) break;
                compose_cell(out, col, row, cell, 1, blink_on, first_line, end_line);
                break;
            case CellPart::Single:
                compose_cell(out, col, row, cell, 1, blink_on, first_line, end_line);
                break;
        }
    }
}

// Whether any cell of the row shows something.
bool row_has_text(const TextPlane& text, int row) {
    for (int col = 0; col < kTextColumns; ++col) {
        const TextCell& cell = text.at(col, row);
        if (cell.ch != U' ' || cell.reverse) return true;
    }
    return false;
}

// The band form of text row `row`; false when a cell is drawn by two
// characters (a wide one's tail under another), which only drawing one
// after the other gives.
// The two halves of a 16 x 16 glyph (rows of two bytes, left first), each
// as 16 rows of one byte.
void split_wide_glyph(const std::uint8_t* glyph, std::uint8_t* left, std::uint8_t* right) {
#if defined(__SSE2__)
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph));
    const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph + 16));
    const __m128i low_bytes = _mm_set1_epi16(0x00FF);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(left),
        _mm_packus_epi16(_mm_and_si128(top, low_bytes), _mm_and_si128(bottom, low_bytes)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(right),
                     _mm_packus_epi16(_mm_srli_epi16(top, 8), _mm_srli_epi16(bottom, 8)));
#else
    for (int y = 0; y < 16; ++y) {
        left[y] = glyph[2 * y];
        right[y] = glyph[2 * y + 1];
    }
#endif
}

bool make_band_text(const TextPlane& text, int row, bool blink_on, BandText& band) {
    std::array<bool, kTextColumns> taken{};
    // Cell col shows the 16 rows of `glyph` for `cell`.
    auto put = [&](int col, const TextCell& cell, const std::uint8_t* glyph) {
        if (taken[col]) return false;
        taken[col] = true;
        // The glyph's pattern goes dark in the off half-period of blinking;
        // the reverse attribute is applied after, as the PC-98 does.
        std::array<std::uint8_t, 16>& rows = band.bits[col];
        if (cell.blink && !blink_on)
            rows.fill(0);
        else
            std::memcpy(rows.data(), glyph, rows.size());
        if (cell.reverse)
            for (std::uint8_t& bits : rows) bits = static_cast<std::uint8_t>(~bits);
        band.color[col] = text_rgb(cell.color);
        return true;
    };
    for (int col = 0; col < kTextColumns; ++col) {
        const TextCell& cell = text.at(col, row);
        if (cell.ch == U' ' && !cell.reverse) continue;
        bool ok = true;
        switch (cell.part) {
            case CellPart::WideLeft: {
                std::uint8_t left[16], right[16];
                split_wide_glyph(glyph_16x16(cell.ch), left, right);
                ok = put(col, cell, left) && (col + 1 >= kTextColumns || put(col + 1, cell, right));
                break;
            }
            case CellPart::WideRight:
                if (col > 0 && text.at(col - 1, row).part == CellPart::WideLeft) break;
                ok = put(col, cell, glyph_8x16(cell.ch));
                break;
            case CellPart::Single:
                ok = put(col, cell, glyph_8x16(cell.ch));
                break;
        }
        if (!ok) return false;
    }
    for (int col = 0; col < kTextColumns; ++col)
        if (!taken[col]) band.bits[col].fill(0);
    return true;
}

void compose_text_cursor(const VirtualMachine& vm, std::uint32_t* out, bool blink_on, int first_row,
                         int end_row) {
    const TextPlane& text = vm.text;
    if (text.cursor_visible && blink_on && text.cursor_col >= 0 && text.cursor_col < kTextColumns &&
        text.cursor_row >= 0 && text.cursor_row < kTextRows) {
        const std::uint32_t color = text_rgb(vm.console.color());
        for (int y = text.cursor_row * 16 + 14; y < text.cursor_row * 16 + 16; ++y)
            if (y >= first_row && y < end_row)
                std::fill_n(out + y * kScreenWidth + text.cursor_col * 8, 8, color);
    }
}

// The pointer: a classic arrow, '#' outline (black), 'o' fill (white), the hot
// spot at the top-left tip.
constexpr const char* kArrow[] = {
    "#",        "##",       "#o#",       "#oo#",       "#ooo#",       "#oooo#",
    "#ooooo#",  "#oooooo#", "#ooooooo#", "#oooooooo#", "#ooooo#####", "#oo#oo#",
    "#o# #oo#", "##  #oo#", "#    #oo#", "     #oo#",  "      ##",
};

void compose_pointer(const VirtualMachine& vm, std::uint32_t* out, int first_row, int end_row) {
    const int x0 = vm.mouse.x, y0 = vm.mouse.y;
    int y = y0;
    for (const char* line : kArrow) {
        if (y >= end_row) break;
        if (y >= first_row)
            for (int i = 0; line[i] != '\0'; ++i) {
                const int x = x0 + i;
                if (x < 0 || x >= kScreenWidth) continue;
                if (line[i] == '#') out[y * kScreenWidth + x] = 0x000000;
                if (line[i] == 'o') out[y * kScreenWidth + x] = 0xFFFFFF;
            }
        ++y;
    }
}

// Plane bytes first..end - 1 of the display page through the palette.
// With `text` (only on the fastest path) the band's text is laid over as it
// goes; false when it was not, and the caller draws it.
// Only plane byte columns from..to - 1 of each row (multiples of 16) on the
// fastest path; every column on the plain one.
bool compose_graphics_rows(const VirtualMachine& vm, std::uint32_t* out, GraphicsPath path,
                           int first, int end, const BandText* text = nullptr, int from = 0,
                           int to = kBytesPerRow) {
    const auto& page = vm.pages[vm.display_page].planes;
    const std::uint8_t* const planes[kPlaneCount] = {page[0].data(), page[1].data(), page[2].data(),
                                                     page[3].data()};
    const std::array<std::uint32_t, 16> colors = palette_colors(vm);
#ifdef PELA_COMPOSE_AVX2
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (has_avx2 && path == GraphicsPath::Fastest) {
        compose_graphics_avx2(planes, colors, out, first, end, text, from, to);
        return text != nullptr;
    }
#endif
    compose_graphics_plain(planes, colors, out, first, end);
    return false;
}

}  // namespace

void compose_graphics_layer(const VirtualMachine& vm, std::uint32_t* out, GraphicsPath path) {
    compose_graphics_rows(vm, out, path, 0, kPlaneBytes);
}

void compose_frame(const VirtualMachine& vm, std::uint32_t* out, bool blink_on, bool draw_pointer) {
    compose_frame_rows(vm, out, 0, kScreenHeight, blink_on, draw_pointer);
}

void compose_frame_rows(const VirtualMachine& vm, std::uint32_t* out, int first_row, int end_row,
                        bool blink_on, bool draw_pointer, int first_column, int end_column) {
    first_column = std::clamp(first_column, 0, kScreenWidth);
    end_column = std::clamp(end_column, first_column, kScreenWidth);
    if (first_column == end_column) return;
    first_row = std::clamp(first_row, 0, kScreenHeight);
    end_row = std::clamp(end_row, first_row, kScreenHeight);
    // A band of one text row at a time (16 pixel rows, 40 KB), so that the
    // text is drawn over graphics still in the cache.
    const bool true_color =
        vm.true_color_shown && vm.true_color.size() == static_cast<std::size_t>(kFramePixels);
    const bool graphics = !true_color && vm.graphics_shown && vm.graphics_mode;
    BandText band_text;
    for (int row = first_row / 16; row * 16 < end_row; ++row) {
        const int first = std::max(first_row, row * 16), end = std::min(end_row, row * 16 + 16);
        std::uint32_t* lines = out + first * kScreenWidth;
        const int pixels = (end - first) * kScreenWidth;
        bool text_drawn = false;
        if (true_color) {
            std::copy_n(vm.true_color.data() + first * kScreenWidth, pixels, lines);
        } else if (graphics) {
            const bool with_text = vm.text_shown && row_has_text(vm.text, row) &&
                                   make_band_text(vm.text, row, blink_on, band_text);
            if (first_column == 0 && end_column == kScreenWidth) {
                text_drawn =
                    compose_graphics_rows(vm, out, GraphicsPath::Fastest, first * kBytesPerRow,
                                          end * kBytesPerRow, with_text ? &band_text : nullptr);
            } else {
                // Only the columns asked for, in steps of 128 pixels (16
                // plane bytes). Text drawn after them over the whole width
                // changes nothing outside: the frame there is as shown.
                const int from = first_column / 128 * 16,
                          to = std::min(80, (end_column + 127) / 128 * 16);
                text_drawn = compose_graphics_rows(vm, out, GraphicsPath::Fastest,
                                                   first * kBytesPerRow, end * kBytesPerRow,
                                                   with_text ? &band_text : nullptr, from, to);
            }
        } else {
            std::fill_n(lines, pixels, 0u);
        }
        if (vm.text_shown && !text_drawn)
            compose_text_row(vm.text, out, row, blink_on, first - row * 16, end - row * 16);
    }
    if (vm.text_shown) compose_text_cursor(vm, out, blink_on, first_row, end_row);
    if (draw_pointer && vm.mouse.visible()) compose_pointer(vm, out, first_row, end_row);
}

std::vector<std::uint8_t> encode_frame_png(const std::uint32_t* frame) {
    std::vector<std::uint8_t> rgb_rows(static_cast<std::size_t>(kFramePixels) * 3);
    for (int i = 0; i < kFramePixels; ++i) {
        rgb_rows[3 * i] = static_cast<std::uint8_t>(frame[i] >> 16);
        rgb_rows[3 * i + 1] = static_cast<std::uint8_t>(frame[i] >> 8);
        rgb_rows[3 * i + 2] = static_cast<std::uint8_t>(frame[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.format = PNG_FORMAT_RGB;
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> png;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb_rows.data(), kScreenWidth * 3,
                                  nullptr) != 0) {
        png.resize(size);
        if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb_rows.data(),
                                      kScreenWidth * 3, nullptr) == 0)
            png.clear();
        else
            png.resize(size);
    }
    png_image_free(&image);
    return png;
}

bool save_frame_png(const char* path, const std::uint32_t* frame) {
    const std::vector<std::uint8_t> png = encode_frame_png(frame);
    // Replaced only by a complete new file, never left half-written.
    return !png.empty() && write_file_replacing(path, png).empty();
}

}  // namespace pela
