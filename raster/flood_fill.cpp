#include "raster/flood_fill.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELA_WIDE_PASSES 1
#endif

#include "platform/virtual_machine.h"
#include "raster/primitives.h"
#include "state/protect_flags.h"

namespace pela {

namespace {

// The seed stack: a heap block that only grows, kept for the whole run so
// that repeated fills do not allocate again. `top` is the index of the last
// entry, -1 when empty.
struct FillStack {
    FillSeed* entries = nullptr;
    std::size_t capacity = 0;
    int top = -1;
    std::size_t peak = 0;
    std::size_t limit = SIZE_MAX;
};

FillStack fill_stack;

bool resize_fill_stack(std::size_t new_capacity) {
    if (new_capacity > fill_stack.limit) return false;
    void* grown = std::realloc(fill_stack.entries, new_capacity * sizeof(FillSeed));
    if (grown == nullptr) return false;  // the old block stays as it was
    fill_stack.entries = static_cast<FillSeed*>(grown);
    fill_stack.capacity = new_capacity;
    return true;
}

// The fill loop's helpers are inlined, so that its locals stay in registers.
#define PELA_INLINE __attribute__((always_inline))

constexpr std::uint64_t kAllBits = ~std::uint64_t{0};
constexpr int kWordsPerRow = kScreenWidth / 64;

// The span whose scan pushed a seed.
struct Span {
    int left, right, row;
};

// The fill works on a bitmap of the seed colour, 64 pixels a word (bit 63 - i
// is pixel i of the word), made from the whole page before the fill starts.
// Painting clears bits; the planes are written once at the end (or where a
// failed push stops the fill), for every pixel whose bit was cleared. That
// gives exactly the pixels of a pixel-by-pixel walk with get_pixel and
// put_pixel: every pixel painted had the seed colour, which is not
// protected, so put_pixel would write each one.
constexpr int kWords = kScreenHeight * kWordsPerRow;
alignas(32) std::array<std::uint64_t, kWords> seed_bitmap{};  // still of the seed colour
// The bitmap as it was read: a pixel was painted when its bit is set here
// and clear in seed_bitmap.
alignas(32) std::array<std::uint64_t, kWords> seed_before{};

// The seed stack as the fill loop holds it, in locals that stay in
// registers: the block, its capacity, the top index and the peak.
struct LiveStack {
    FillSeed* entries;
    std::size_t capacity;
    int top;
    std::size_t peak;

    PELA_INLINE bool push(int sx, int sy, int parent_left, int parent_right, int parent_row) {
        const auto index = static_cast<std::size_t>(top + 1);
        if (index == capacity) [[unlikely]] {
            if (!resize_fill_stack(capacity + kFillStackStep)) return false;
            entries = fill_stack.entries;
            capacity = fill_stack.capacity;
        }
        // Field by field: a seed built elsewhere and copied whole is read
        // back in wider words than it was written in, which stalls the copy.
        FillSeed& entry = entries[index];
        entry.x = static_cast<std::int16_t>(sx);
        entry.y = static_cast<std::int16_t>(sy);
        entry.parent_left = static_cast<std::int16_t>(parent_left);
        entry.parent_right = static_cast<std::int16_t>(parent_right);
        entry.parent_row = static_cast<std::int16_t>(parent_row);
        entry.active = 1;
        top = static_cast<int>(index);
        peak = std::max(peak, index + 1);
        return true;
    }

    // Older entries whose seeds lie in the span lx..rx just filled on row
    // ey are done already, and so are the new children that lie in such an
    // entry's own parent span.
    PELA_INLINE void retire_older(int newest_older, int ey, int lx, int rx) {
        if (newest_older < 0) return;
        const FillSeed& oldest = entries[0];
        if (oldest.y != ey || oldest.x < lx || oldest.x > rx) [[likely]]
            return;
        for (int index = 0; index <= newest_older; ++index) {
            FillSeed& older = entries[index];
            if (older.y != ey || older.x < lx || older.x > rx) break;
            older.active = 0;
            for (int child = newest_older + 1; child <= top; ++child) {
                FillSeed& pushed = entries[child];
                if (pushed.y == older.parent_row && pushed.x >= older.parent_left &&
                    pushed.x <= older.parent_right)
                    pushed.active = 0;
            }
        }
    }
};

// Follows a column one pixel wide from the entry on top of the stack,
// (cx, cy), whose parent span is the same pixel on row cy - step. While a
// row's run is that pixel alone, it is painted, and its pixel on the next row
// (when still of the seed colour) is the only child: pushed where the entry
// was, it leaves the top, the capacity and the peak as they are, so the entry
// is written once, when the column ends. The other row beside the run is the
// one just painted. Returns the row of the entry left on top, for the
// corridor to take on, when its run is not of that shape or lies where the
// oldest entry is (a run there retires older entries); -1 when a run had no
// child (the caller removes the entry). Kept out of line, so that it leaves
// the fill loop's registers alone.
__attribute__((noinline)) int follow_column(std::uint64_t* bits, FillSeed* entries, int top, int cx,
                                            int cy, int step) {
    const std::uint64_t center = std::uint64_t{1} << (63 - (cx & 63));
    const std::uint64_t window = center | (center << 1) | (center >> 1);
    const int end_row = step > 0 ? kScreenHeight - 1 : 0;
    const int stop_row = top > 0 && entries[0].x == cx ? entries[0].y : -1;
    const std::ptrdiff_t stride = step * kWordsPerRow;
    std::uint64_t* at = bits + cy * kWordsPerRow + (cx >> 6);
    std::uint64_t mask = *at;
    while (cy != stop_row && (mask & window) == center) {
        *at = mask & ~center;
        const std::uint64_t next = cy == end_row ? 0 : at[stride];
        if ((next & center) == 0) return -1;
        at += stride;
        cy += step;
        mask = next;
    }
    FillSeed& entry = entries[top];
    entry.y = static_cast<std::int16_t>(cy);
    entry.parent_row = static_cast<std::int16_t>(cy - step);
    return cy;
}

// A run that lies inside one word (a narrow corridor, a cell of a grid): its
// span, its neighbours' runs and their seeds come from single words. On the
// row the entry came from the parent span is painted already, so it holds no
// run start to skip. When such a run leaves exactly one new seed, that seed
// is the next entry: the corridor goes on with it here. Starts with the entry
// on top, (ex, ey), whose run the caller found inside one word. False when a
// push found the stack full and it could not grow: the fill must stop.
PELA_INLINE inline bool follow_corridor(LiveStack& stack, std::uint64_t* bits, int ex, int ey) {
    std::uint64_t next_mask = bits[ey * kWordsPerRow + (ex >> 6)];
    for (int cx = ex, cy = ey;;) {
        const int word = cx >> 6, bit = cx & 63;
        std::uint64_t* const row_bits = bits + cy * kWordsPerRow;
        const std::uint64_t mask = next_mask;  // row_bits[word]
        const int left_run = std::countr_one(mask >> (63 - bit));
        const int lx = cx - left_run + 1;
        const int rx = bit < 63 ? cx + std::countl_one(mask << (bit + 1)) : cx;
        if (left_run == 0 || (lx == word * 64 && word > 0) ||
            (rx == word * 64 + 63 && word < kWordsPerRow - 1))
            break;
        const std::uint64_t span = (kAllBits >> (lx & 63)) & (kAllBits << (63 - (rx & 63)));
        row_bits[word] = mask & ~span;
        --stack.top;
        const int newest_older = stack.top;
        int last_x = 0, last_y = 0;  // the seed pushed last, and the word it lies in
        auto seeds = [&](int ny) PELA_INLINE {
            const std::uint64_t row_word = bits[ny * kWordsPerRow + word];
            const std::uint64_t runs = row_word & span;
            if (runs != 0) next_mask = row_word;
            std::uint64_t starts = runs & ~(runs >> 1);
            while (starts != 0) {
                const int at = std::countl_zero(starts);
                starts &= kAllBits >> at >> 1;
                last_x = word * 64 + at;
                last_y = ny;
                if (!stack.push(last_x, ny, lx, rx, cy)) return false;
            }
            return true;
        };
        if ((cy < 399 && !seeds(cy + 1)) || (cy > 0 && !seeds(cy - 1))) return false;
        // A column one pixel wide: each row's only child is the pixel
        // straight on, pushed where its parent was, so the top, the
        // capacity and the peak stay as they are.
        const int column_step =
            lx == rx && last_x == cx && (next_mask & (span | span << 1 | span >> 1)) == span
                ? last_y - cy
                : 0;
        stack.retire_older(newest_older, cy, lx, rx);
        if (stack.top != newest_older + 1 || stack.entries[stack.top].active == 0) break;
        cx = last_x;
        cy = last_y;
        if (column_step != 0) {
            cy = follow_column(bits, stack.entries, stack.top, cx, cy, column_step);
            if (cy < 0) {  // the column ended with no child
                stack.top = newest_older;
                break;
            }
            next_mask = bits[cy * kWordsPerRow + (cx >> 6)];
        }
    }
    return true;
}

#if PELA_WIDE_PASSES
// The page read into the seed bitmap (and its copy as read) four words at a
// time, on processors that have the instructions for it: the whole-page
// passes are most of the cost of a fill of a large area. `seed_words` holds
// each plane's bit of the seed colour spread over a word.
__attribute__((target("avx2"))) void read_page_wide(
    const std::array<std::uint8_t*, kPlaneCount>& planes,
    const std::uint64_t (&seed_words)[kPlaneCount], std::uint64_t* bits, std::uint64_t* before) {
    using Quad = std::uint64_t __attribute__((vector_size(32)));
    using Bytes = std::uint8_t __attribute__((vector_size(32)));
    // Written out plane by plane: a loop over the planes would go through
    // memory.
    const Quad seed0 = Quad{} + seed_words[0], seed1 = Quad{} + seed_words[1];
    const Quad seed2 = Quad{} + seed_words[2], seed3 = Quad{} + seed_words[3];
    const std::uint8_t* const plane0 = planes[0];
    const std::uint8_t* const plane1 = planes[1];
    const std::uint8_t* const plane2 = planes[2];
    const std::uint8_t* const plane3 = planes[3];
    for (int index = 0; index < kWords; index += 4) {
        const int offset = index * 8;
        Quad word0, word1, word2, word3;
        std::memcpy(&word0, plane0 + offset, sizeof word0);
        std::memcpy(&word1, plane1 + offset, sizeof word1);
        std::memcpy(&word2, plane2 + offset, sizeof word2);
        std::memcpy(&word3, plane3 + offset, sizeof word3);
        const Quad of_seed =
            ~((word0 ^ seed0) | (word1 ^ seed1) | (word2 ^ seed2) | (word3 ^ seed3));
        // Each word byte-swapped, so that its pixels come in bit order.
        Bytes bytes = reinterpret_cast<Bytes>(of_seed);
        bytes = __builtin_shufflevector(bytes, bytes, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11,
                                        10, 9, 8, 23, 22, 21, 20, 19, 18, 17, 16, 31, 30, 29, 28,
                                        27, 26, 25, 24);
        std::memcpy(bits + index, &bytes, 32);
        std::memcpy(before + index, &bytes, 32);
    }
}
bool wide_passes_allowed = true;
bool page_passes_wide() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide && wide_passes_allowed;
}
#else
bool wide_passes_allowed = false;
void read_page_wide(const std::array<std::uint8_t*, kPlaneCount>&,
                    const std::uint64_t (&)[kPlaneCount], std::uint64_t*, std::uint64_t*) {}
bool page_passes_wide() {
    return false;
}
#endif

// What the loop uses lives in locals (the stack's block and top too), so
// that the compiler keeps them in registers.
std::int16_t run_fill(int x, int y, int seed, int color) {
    std::array<std::uint8_t*, kPlaneCount> planes{};
    for (int p = 0; p < kPlaneCount; ++p) planes[p] = machine.plane(p).data();
    std::uint64_t* const bits = seed_bitmap.data();

    // The planes are read and written in memory order; a byte swap is
    // bitwise, so one swap of the combined word puts its pixels in order.
    auto spread = [](int value, int bit) { return (value & bit) ? kAllBits : 0; };
    const std::uint64_t seed0 = spread(seed, 1), seed1 = spread(seed, 2);
    const std::uint64_t seed2 = spread(seed, 4), seed3 = spread(seed, 8);
    const std::uint64_t color0 = spread(color, 1), color1 = spread(color, 2);
    const std::uint64_t color2 = spread(color, 4), color3 = spread(color, 8);

    // The bitmap, read from the planes: every row up front, which costs
    // less than a memset of the planes and leaves the loop below no row to
    // test for having been read.
    // The whole-page passes take two words at a time in vector registers.
    using Pair = std::uint64_t __attribute__((vector_size(16)));
    using Halves = std::uint16_t __attribute__((vector_size(16)));
    auto load = [](const void* from) {
        Pair pair;
        std::memcpy(&pair, from, sizeof pair);
        return pair;
    };
    auto store = [](void* to, Pair pair) { std::memcpy(to, &pair, sizeof pair); };
    // Both words of the pair byte-swapped: their halves reversed, then the
    // bytes of each half.
    auto swap_pair = [](Pair pair) {
        if constexpr (std::endian::native == std::endian::little) {
            Halves halves = reinterpret_cast<Halves>(pair);
            halves = __builtin_shufflevector(halves, halves, 3, 2, 1, 0, 7, 6, 5, 4);
            halves = static_cast<Halves>((halves << 8) | (halves >> 8));
            pair = reinterpret_cast<Pair>(halves);
        }
        return pair;
    };
    const Pair seed_pairs[kPlaneCount] = {Pair{seed0, seed0}, Pair{seed1, seed1},
                                          Pair{seed2, seed2}, Pair{seed3, seed3}};
    const Pair fills[kPlaneCount] = {Pair{color0, color0}, Pair{color1, color1},
                                     Pair{color2, color2}, Pair{color3, color3}};
    auto of_seed = [&](const Pair(&words)[kPlaneCount]) {
        return ~((words[0] ^ seed_pairs[0]) | (words[1] ^ seed_pairs[1]) |
                 (words[2] ^ seed_pairs[2]) | (words[3] ^ seed_pairs[3]));
    };
    std::uint64_t* const before = seed_before.data();
    if (page_passes_wide()) {
        const std::uint64_t seed_words[kPlaneCount] = {seed0, seed1, seed2, seed3};
        read_page_wide(planes, seed_words, bits, before);
    } else {
        for (int index = 0; index < kWords; index += 2) {
            const int offset = index * 8;
            const Pair words[kPlaneCount] = {load(planes[0] + offset), load(planes[1] + offset),
                                             load(planes[2] + offset), load(planes[3] + offset)};
            const Pair of_seed_now = swap_pair(of_seed(words));
            store(bits + index, of_seed_now);
            store(before + index, of_seed_now);
        }
    }
    // Every pixel painted so far takes the fill colour in the planes; a
    // pair of words painted whole is simply stored, one with nothing
    // painted is left alone. What the loop uses is copied into its own
    // locals first: its byte stores could reach anything held in memory.
    auto write_planes = [&] {
        const std::uint64_t* const now = bits;
        const std::uint64_t* const was = before;
        std::uint8_t* const plane0 = planes[0];
        std::uint8_t* const plane1 = planes[1];
        std::uint8_t* const plane2 = planes[2];
        std::uint8_t* const plane3 = planes[3];
        const Pair fill0 = fills[0], fill1 = fills[1], fill2 = fills[2], fill3 = fills[3];
        for (int index = 0; index < kWords; index += 2) {
            const std::uint64_t painted0 = was[index] & ~now[index];
            const std::uint64_t painted1 = was[index + 1] & ~now[index + 1];
            if ((painted0 | painted1) == 0) continue;
            const int offset = index * 8;
            if ((painted0 & painted1) == kAllBits) {
                store(plane0 + offset, fill0);
                store(plane1 + offset, fill1);
                store(plane2 + offset, fill2);
                store(plane3 + offset, fill3);
                continue;
            }
            const Pair painted = swap_pair(Pair{painted0, painted1});
            auto blend = [&](std::uint8_t* at, Pair fill) {
                const Pair word = load(at);
                store(at, word ^ ((word ^ fill) & painted));
            };
            blend(plane0 + offset, fill0);
            blend(plane1 + offset, fill1);
            blend(plane2 + offset, fill2);
            blend(plane3 + offset, fill3);
        }
    };
    LiveStack stack{fill_stack.entries, fill_stack.capacity, -1, 0};
    auto finish = [&](std::int16_t result) {
        write_planes();
        fill_stack.top = -1;
        fill_stack.peak = stack.peak;
        return result;
    };

    // One seed for each run of seed-coloured pixels of row ny that overlaps
    // from..to, at its leftmost pixel inside it, from left to right. The
    // seeds name lx..rx on row cy as the span that pushed them. None can
    // start inside the span the entry came from: that span is painted, and
    // the caller leaves it out. False when the stack could not grow: the
    // fill must stop.
    auto scan_child_row = [&](int lx, int rx, int from, int to, int cy, int ny) PELA_INLINE {
        const int first = from >> 6, last = to >> 6;
        const std::uint64_t* const row_bits = bits + ny * kWordsPerRow;
        std::uint64_t left_of_word = 0;  // bit 63: the pixel before the word is in a run
        auto one_word = [&](int word, std::uint64_t mask) PELA_INLINE {
            std::uint64_t starts = mask & ~((mask >> 1) | left_of_word);
            left_of_word = mask << 63;
            while (starts != 0) {
                const int bit = std::countl_zero(starts);
                starts &= kAllBits >> bit >> 1;
                if (!stack.push(word * 64 + bit, ny, lx, rx, cy)) return false;
            }
            return true;
        };
        const std::uint64_t head = kAllBits >> (from & 63);
        const std::uint64_t tail = kAllBits << (63 - (to & 63));
        if (first > last) return true;  // an empty span across a word boundary
        if (first == last) return one_word(first, row_bits[first] & head & tail);
        if (!one_word(first, row_bits[first] & head)) return false;
        for (int word = first + 1; word < last; ++word)
            if (!one_word(word, row_bits[word])) return false;
        return one_word(last, row_bits[last] & tail);
    };

    stack.push(x, y, 0, -1, -1);
    while (stack.top >= 0) {
        const FillSeed& entry = stack.entries[stack.top];
        if (entry.active == 0) {
            --stack.top;
            continue;
        }
        const int ex = entry.x, ey = entry.y;

        // The run through the entry's pixel: leftwards from ex, rightwards
        // from ex + 1 (lx > rx when ex had been recoloured and ex + 1 is not
        // of the seed colour). First within the entry's word.
        const int word = ex >> 6, bit = ex & 63;
        std::uint64_t* const row_bits = bits + ey * kWordsPerRow;
        const std::uint64_t mask = row_bits[word];
        const int left_run = std::countr_one(mask >> (63 - bit));
        int lx = ex - left_run + 1;
        int rx = bit < 63 ? ex + std::countl_one(mask << (bit + 1)) : ex;
        const bool reaches_left_word = lx == word * 64 && word > 0;
        const bool reaches_right_word = rx == word * 64 + 63 && word < kWordsPerRow - 1;
        if (left_run != 0 && !reaches_left_word && !reaches_right_word) {
            if (!follow_corridor(stack, bits, ex, ey)) return finish(0);
            continue;
        }
        // Painted since it was pushed, and so is the pixel to its right: the
        // span is empty, it leaves no seeds and retires nothing.
        if (left_run == 0 && rx == ex && (!reaches_right_word || (row_bits[word + 1] >> 63) == 0)) {
            --stack.top;
            continue;
        }
        const Span parent{entry.parent_left, entry.parent_right, entry.parent_row};
        // Painted as it is found: its part of the entry's word, then the
        // whole words of the seed colour on either side, then the parts of
        // the words where it ends.
        if (lx <= rx)
            row_bits[word] = mask & ~((kAllBits >> (lx & 63)) & (kAllBits << (63 - (rx & 63))));
        if (reaches_left_word) {
            int w = word - 1;
            while (w > 0 && row_bits[w] == kAllBits) row_bits[w--] = 0;
            const int run = std::countr_one(row_bits[w]);
            lx = w * 64 + 64 - run;
            row_bits[w] = run < 64 ? row_bits[w] & (kAllBits << run) : 0;
        }
        if (reaches_right_word) {
            int w = word + 1;
            while (w < kWordsPerRow - 1 && row_bits[w] == kAllBits) row_bits[w++] = 0;
            const int run = std::countl_one(row_bits[w]);
            rx = w * 64 + run - 1;
            row_bits[w] = run < 64 ? row_bits[w] & (kAllBits >> run) : 0;
        }

        --stack.top;
        const int newest_older = stack.top;
        // On the row the entry came from, the parent span is painted: only
        // the parts of lx..rx beside it can hold seed-coloured runs.
        auto scan = [&](int ny) PELA_INLINE {
            if (ny != parent.row || lx > rx) return scan_child_row(lx, rx, lx, rx, ey, ny);
            if (lx < parent.left &&
                !scan_child_row(lx, rx, lx, std::min(rx, parent.left - 1), ey, ny))
                return false;
            return rx <= parent.right ||
                   scan_child_row(lx, rx, std::max(lx, parent.right + 1), rx, ey, ny);
        };
        if (ey < 399 && !scan(ey + 1)) return finish(0);
        if (ey > 0 && !scan(ey - 1)) return finish(0);
        if (lx > rx) continue;

        stack.retire_older(newest_older, ey, lx, rx);
    }
    return finish(1);
}

}  // namespace

std::int16_t flood_fill(std::int16_t x, std::int16_t y, std::int16_t color) {
    if (!on_screen(x, y) || color < 0 || color > 15) return 0;
    const int seed = get_pixel(x, y);
    if (seed == color) return 0;
    // A protected seed colour could never be painted, and the walk would
    // visit the same runs over and over.
    if (protect_flags()[seed] == 1) return 0;
    if (fill_stack.capacity == 0 && !resize_fill_stack(kFillStackStep)) return 0;
    return run_fill(x, y, seed, color);
}

std::size_t fill_stack_capacity() {
    return fill_stack.capacity;
}
std::size_t fill_stack_peak() {
    return fill_stack.peak;
}
void set_fill_stack_limit(std::size_t max_entries) {
    fill_stack.limit = max_entries;
}

void set_fill_wide_passes(bool allowed) {
    wide_passes_allowed = allowed;
}

void release_fill_stack() {
    std::free(fill_stack.entries);
    fill_stack.entries = nullptr;
    fill_stack.capacity = 0;
    fill_stack.top = -1;
}

}  // namespace pela
