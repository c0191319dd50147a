#include "platform/compositor.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <type_traits>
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELA_COMPOSE_AVX2 1

// One text row ready to be laid over the graphics of its band as they are
// composed: for each of the 16 glyph rows, the pattern of every cell after
// blink and reverse (MSB leftmost), and each cell's colour as three masks,
// 0xFF where it has blue, green, red.
struct BandText {
    alignas(16) std::uint8_t rows[16][kTextColumns];
    alignas(16) std::uint8_t channels[3][kTextColumns];
};

// Swaps the bits of `high` at the positions `mask` selects with the bits of
// `low` kShift places above them. With the planes in four registers, two
// such swaps between each pair of registers bring every pixel's four plane
// bits together.
template <int kShift>
__attribute__((target("avx2"), always_inline)) inline void exchange_bits(__m256i& low,
                                                                         __m256i& high,
                                                                         __m256i mask) {
    const __m256i moved =
        _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi16(low, kShift), high), mask);
    high = _mm256_xor_si256(high, moved);
    low = _mm256_xor_si256(low, _mm256_slli_epi16(moved, kShift));
}

// Sixteen bytes in both halves of a register.
__attribute__((target("avx2"), always_inline)) inline __m256i load_both_halves(
    const std::uint8_t* bytes) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The constants of the fast path, made once a call.
struct Avx2Tables {
    __m256i blue, green, red;  // the palette's channels, one byte a colour index
    __m256i odd_bits, bit_pairs, low_nibble, nibble_shift;
    __m256i spread[4];  // step s: bytes 4s .. 4s + 3 of a column group to four lanes of each half
    __m256i bit_masks;  // each lane's pixel bit in its byte
};

// The text's three channels spread to the lanes of the four steps of a
// column group (blue, green, red for each step).
struct TextLanes {
    __m256i lanes[12];
};

// 128 pixels (16 plane bytes of one row, at `offset`) into `out`, with the
// glyph rows of their 16 cells over them when kWithText.
// The plane bytes are turned into colour indexes by exchanging bits between
// the planes (two indexes a byte), the indexes are put in the order the
// channel interleave wants (the low half of each step holds pixels 0-3 of
// four bytes, the high half pixels 4-7), each picks its channel bytes from
// 16-byte tables, the text's channels replace them where a glyph bit is set,
// and the channels are interleaved into B, G, R, 0.
template <bool kWithText>
__attribute__((target("avx2"), always_inline)) inline void compose_group(
    const Avx2Tables& t, const std::uint8_t* const planes[kPlaneCount], int offset,
    std::uint32_t* out, const std::uint8_t* glyph_bits, const TextLanes* text_lanes) {
    __m256i q0 = load_both_halves(planes[0] + offset), q1 = load_both_halves(planes[1] + offset);
    __m256i q2 = load_both_halves(planes[2] + offset), q3 = load_both_halves(planes[3] + offset);
    exchange_bits<1>(q0, q1, t.odd_bits);
    exchange_bits<1>(q2, q3, t.odd_bits);
    exchange_bits<2>(q0, q2, t.bit_pairs);
    exchange_bits<2>(q1, q3, t.bit_pairs);
    // Byte k of q(r) now holds the index of pixel 3 - r in its high nibble and
    // of pixel 7 - r in its low one: the low half keeps the first, the high
    // half the second.
    const __m256i n0 = _mm256_and_si256(_mm256_srlv_epi32(q0, t.nibble_shift), t.low_nibble);
    const __m256i n1 = _mm256_and_si256(_mm256_srlv_epi32(q1, t.nibble_shift), t.low_nibble);
    const __m256i n2 = _mm256_and_si256(_mm256_srlv_epi32(q2, t.nibble_shift), t.low_nibble);
    const __m256i n3 = _mm256_and_si256(_mm256_srlv_epi32(q3, t.nibble_shift), t.low_nibble);
    const __m256i first_pairs = _mm256_unpacklo_epi8(n3, n2),
                  last_pairs = _mm256_unpackhi_epi8(n3, n2);
    const __m256i first_tails = _mm256_unpacklo_epi8(n1, n0),
                  last_tails = _mm256_unpackhi_epi8(n1, n0);
    const __m256i indexes[4] = {_mm256_unpacklo_epi16(first_pairs, first_tails),
                                _mm256_unpackhi_epi16(first_pairs, first_tails),
                                _mm256_unpacklo_epi16(last_pairs, last_tails),
                                _mm256_unpackhi_epi16(last_pairs, last_tails)};
    __m256i bits{};
    if constexpr (kWithText) bits = load_both_halves(glyph_bits);
    const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int step = 0; step < 4; ++step) {
        __m256i b = _mm256_shuffle_epi8(t.blue, indexes[step]);
        __m256i g = _mm256_shuffle_epi8(t.green, indexes[step]);
        __m256i r = _mm256_shuffle_epi8(t.red, indexes[step]);
        if constexpr (kWithText) {
            const __m256i lanes =
                _mm256_and_si256(_mm256_shuffle_epi8(bits, t.spread[step]), t.bit_masks);
            const __m256i set = _mm256_cmpeq_epi8(lanes, t.bit_masks);
            b = _mm256_blendv_epi8(b, text_lanes->lanes[3 * step], set);
            g = _mm256_blendv_epi8(g, text_lanes->lanes[3 * step + 1], set);
            r = _mm256_blendv_epi8(r, text_lanes->lanes[3 * step + 2], set);
        }
        const __m256i bg_low = _mm256_unpacklo_epi8(b, g), bg_high = _mm256_unpackhi_epi8(b, g);
        const __m256i r0_low = _mm256_unpacklo_epi8(r, zero);
        const __m256i r0_high = _mm256_unpackhi_epi8(r, zero);
        __m256i* target = reinterpret_cast<__m256i*>(out + (offset + 4 * step) * 8);
        _mm256_storeu_si256(target, _mm256_unpacklo_epi16(bg_low, r0_low));
        _mm256_storeu_si256(target + 1, _mm256_unpackhi_epi16(bg_low, r0_low));
        _mm256_storeu_si256(target + 2, _mm256_unpacklo_epi16(bg_high, r0_high));
        _mm256_storeu_si256(target + 3, _mm256_unpackhi_epi16(bg_high, r0_high));
    }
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
    Avx2Tables t;
    t.blue = load_both_halves(blue);
    t.green = load_both_halves(green);
    t.red = load_both_halves(red);
    t.odd_bits = _mm256_set1_epi8(0x55);
    t.bit_pairs = _mm256_set1_epi8(0x33);
    t.low_nibble = _mm256_set1_epi8(0x0F);
    t.nibble_shift = _mm256_setr_epi32(4, 4, 4, 4, 0, 0, 0, 0);
    t.bit_masks = _mm256_setr_epi32(0x10204080, 0x10204080, 0x10204080, 0x10204080, 0x01020408,
                                    0x01020408, 0x01020408, 0x01020408);
    for (int step = 0; step < 4; ++step) {
        alignas(32) std::uint8_t pattern[32];
        for (int lane = 0; lane < 32; ++lane)
            pattern[lane] = static_cast<std::uint8_t>(4 * step + (lane % 16) / 4);
        t.spread[step] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pattern));
    }
    // The text's colours are the same on every row of the band.
    TextLanes text_lanes[kBytesPerRow / 16];
    if (text)
        for (int column = from; column < to; column += 16)
            for (int channel = 0; channel < 3; ++channel) {
                const __m256i masks = load_both_halves(text->channels[channel] + column);
                for (int step = 0; step < 4; ++step)
                    text_lanes[column / 16].lanes[3 * step + channel] =
                        _mm256_shuffle_epi8(masks, t.spread[step]);
            }
    // Row by row (first and end are whole rows), columns from..to - 1.
    for (int row_start = first; row_start < end; row_start += kBytesPerRow) {
        const std::uint8_t* glyph_row = text ? text->rows[row_start / kBytesPerRow % 16] : nullptr;
        for (int column = from; column < to; column += 16) {
            const int offset = row_start + column;
            const bool with_text =
                glyph_row &&
                !_mm_testz_si128(
                    _mm_load_si128(reinterpret_cast<const __m128i*>(glyph_row + column)),
                    _mm_set1_epi8(-1));
            if (with_text)
                compose_group<true>(t, planes, offset, out, glyph_row + column,
                                    &text_lanes[column / 16]);
            else
                compose_group<false>(t, planes, offset, out, nullptr, nullptr);
        }
    }
}

// The two halves of a 16 x 16 glyph (rows of two bytes, left first), each
// as 16 rows of one byte.
void split_wide_glyph(const std::uint8_t* glyph, __m128i& left, __m128i& right) {
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph));
    const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph + 16));
    const __m128i low_bytes = _mm_set1_epi16(0x00FF);
    left = _mm_packus_epi16(_mm_and_si128(top, low_bytes), _mm_and_si128(bottom, low_bytes));
    right = _mm_packus_epi16(_mm_srli_epi16(top, 8), _mm_srli_epi16(bottom, 8));
}

// Sixteen cells' 16 glyph rows (a register a cell) become their 16 rows of
// sixteen cells: interleaving the first eight registers with the last eight,
// byte by byte, four times over.
void transpose_16x16(__m128i (&v)[16]) {
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        __m128i w[16];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            w[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
            w[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) v[i] = w[i];
    }
}

// The band form of text row `row`; false when a cell is drawn by two
// characters (a wide one's tail under another), which only drawing one
// after the other gives.
bool make_band_text(const TextPlane& text, int row, bool blink_on, BandText& band) {
    __m128i cells[kTextColumns];
    // The glyph's pattern goes dark in the off half-period of blinking; the
    // reverse attribute is applied after, as the PC-98 does.
    auto pattern = [&](const TextCell& cell, __m128i glyph) {
        if (cell.blink && !blink_on) glyph = _mm_setzero_si128();
        return cell.reverse ? _mm_xor_si128(glyph, _mm_set1_epi8(-1)) : glyph;
    };
    auto set_color = [&](int col, const TextCell& cell) {
        band.channels[0][col] = cell.color & 1 ? 0xFF : 0;
        band.channels[1][col] = cell.color & 4 ? 0xFF : 0;
        band.channels[2][col] = cell.color & 2 ? 0xFF : 0;
    };
    // Whether the cell already shows the right half of the wide character
    // before it.
    bool right_half_drawn = false;
    for (int col = 0; col < kTextColumns; ++col) {
        const TextCell& cell = text.at(col, row);
        const bool drawn = right_half_drawn;
        right_half_drawn = false;
        const bool tail = cell.part == CellPart::WideRight && col > 0 &&
                          text.at(col - 1, row).part == CellPart::WideLeft;
        if ((cell.ch == U' ' && !cell.reverse) || tail) {  // blank, or drawn with its head
            if (!drawn) cells[col] = _mm_setzero_si128();
            continue;
        }
        if (drawn) return false;
        set_color(col, cell);
        if (cell.part == CellPart::WideLeft) {
            __m128i left, right;
            split_wide_glyph(glyph_16x16(cell.ch), left, right);
            cells[col] = pattern(cell, left);
            if (col + 1 < kTextColumns) {
                cells[col + 1] = pattern(cell, right);
                set_color(col + 1, cell);
                right_half_drawn = true;
            }
        } else {
            cells[col] = pattern(
                cell, _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph_8x16(cell.ch))));
        }
    }
    for (int group = 0; group < kTextColumns; group += 16) {
        __m128i block[16];
        std::copy_n(cells + group, 16, block);
        transpose_16x16(block);
        for (int y = 0; y < 16; ++y)
            _mm_store_si128(reinterpret_cast<__m128i*>(band.rows[y] + group), block[y]);
    }
    return true;
}

// The band form of each text row as last made on this thread, with what it
// was made from: a row whose cells have not changed since is not made again
// (a frame is composed again whenever the pointer or the picture under a
// row of text changes).
struct MadeBandText {
    std::array<TextCell, kTextColumns> cells{};
    bool blink_on = false;
    bool made = false;      // band was made from cells and blink_on
    bool drawable = false;  // what make_band_text returned
    BandText band;
};

// The band form of text row `row`; null when it has none.
const BandText* band_text(const TextPlane& text, int row, bool blink_on) {
    static_assert(std::has_unique_object_representations_v<TextCell>,
                  "cells are compared as bytes");
    thread_local std::array<MadeBandText, kTextRows> made;
    MadeBandText& last = made[row];
    const TextCell* cells = &text.at(0, row);
    if (!last.made || last.blink_on != blink_on ||
        std::memcmp(cells, last.cells.data(), sizeof last.cells) != 0) {
        std::memcpy(last.cells.data(), cells, sizeof last.cells);
        last.blink_on = blink_on;
        last.made = true;
        last.drawable = make_band_text(text, row, blink_on, last.band);
    }
    return last.drawable ? &last.band : nullptr;
}

bool fast_path_available() {
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    return has_avx2;
}
#else
struct BandText {};
const BandText* band_text(const TextPlane&, int, bool) {
    return nullptr;
}
bool fast_path_available() {
    return false;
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
bool compose_graphics_rows(const VirtualMachine& vm, std::uint32_t* out,
                           [[maybe_unused]] GraphicsPath path, int first, int end,
                           [[maybe_unused]] const BandText* text = nullptr,
                           [[maybe_unused]] int from = 0, [[maybe_unused]] int to = kBytesPerRow) {
    const auto& page = vm.pages[vm.display_page].planes;
    const std::uint8_t* const planes[kPlaneCount] = {page[0].data(), page[1].data(), page[2].data(),
                                                     page[3].data()};
    const std::array<std::uint32_t, 16> colors = palette_colors(vm);
#ifdef PELA_COMPOSE_AVX2
    if (fast_path_available() && path == GraphicsPath::Fastest) {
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
    compose_frame_rows(vm, out, 0, kScreenHeight, blink_on, draw_pointer && vm.mouse.visible());
}

void compose_frame_rows(const VirtualMachine& vm, std::uint32_t* out, int first_row, int end_row,
                        bool blink_on, bool pointer_shown, int first_column, int end_column) {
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
    for (int row = first_row / 16; row * 16 < end_row; ++row) {
        const int first = std::max(first_row, row * 16), end = std::min(end_row, row * 16 + 16);
        std::uint32_t* lines = out + first * kScreenWidth;
        const int pixels = (end - first) * kScreenWidth;
        bool text_drawn = false;
        if (true_color) {
            std::copy_n(vm.true_color.data() + first * kScreenWidth, pixels, lines);
        } else if (graphics) {
            const BandText* text =
                vm.text_shown && fast_path_available() && row_has_text(vm.text, row)
                    ? band_text(vm.text, row, blink_on)
                    : nullptr;
            if (first_column == 0 && end_column == kScreenWidth) {
                text_drawn = compose_graphics_rows(vm, out, GraphicsPath::Fastest,
                                                   first * kBytesPerRow, end * kBytesPerRow, text);
            } else {
                // Only the columns asked for, in steps of 128 pixels (16
                // plane bytes). Text drawn after them over the whole width
                // changes nothing outside: the frame there is as shown.
                const int from = first_column / 128 * 16,
                          to = std::min(80, (end_column + 127) / 128 * 16);
                text_drawn =
                    compose_graphics_rows(vm, out, GraphicsPath::Fastest, first * kBytesPerRow,
                                          end * kBytesPerRow, text, from, to);
            }
        } else {
            std::fill_n(lines, pixels, 0u);
        }
        if (vm.text_shown && !text_drawn)
            compose_text_row(vm.text, out, row, blink_on, first - row * 16, end - row * 16);
    }
    if (vm.text_shown) compose_text_cursor(vm, out, blink_on, first_row, end_row);
    if (pointer_shown) compose_pointer(vm, out, first_row, end_row);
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
