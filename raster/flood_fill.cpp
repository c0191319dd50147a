#include "raster/flood_fill.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

bool push_seed(const FillSeed& seed) {
    const std::size_t index = static_cast<std::size_t>(fill_stack.top + 1);
    if (index == fill_stack.capacity && !resize_fill_stack(fill_stack.capacity + kFillStackStep))
        return false;
    fill_stack.entries[index] = seed;
    fill_stack.top = static_cast<int>(index);
    if (index + 1 > fill_stack.peak) fill_stack.peak = index + 1;
    return true;
}

// The access page seen a byte at a time: for each byte, which of its eight
// pixels have the seed colour (bit 0x80 = leftmost pixel). Scanning and
// painting whole bytes gives exactly the pixels of a pixel-by-pixel walk with
// get_pixel and put_pixel: every pixel painted has the seed colour, which is
// not protected, so put_pixel would write each one.
class FillPage {
  public:
    FillPage(int seed, int color) {
        for (int p = 0; p < kPlaneCount; ++p) {
            planes_[p] = machine.plane(p).data();
            seed_bits_[p] = (seed & (1 << p)) ? 0xFF : 0x00;
            color_bits_[p] = (color & (1 << p)) ? 0xFF : 0x00;
        }
    }

    std::uint8_t seed_mask(int offset) const {
        int differ = 0;
        for (int p = 0; p < kPlaneCount; ++p) differ |= planes_[p][offset] ^ seed_bits_[p];
        return static_cast<std::uint8_t>(~differ);
    }

    // The first column >= x and <= last that does not have the seed colour, else last + 1.
    int first_other_right(int y, int x, int last) const {
        while (x <= last) {
            const int bit = x & 7;
            const auto bits = static_cast<std::uint8_t>(seed_mask(y * 80 + x / 8) << bit);
            const int run = std::countl_one(bits);
            if (run < 8 - bit) return x + run <= last ? x + run : last + 1;
            x += 8 - bit;
        }
        return last + 1;
    }

    // The first column >= x and <= last that has the seed colour, else last + 1.
    int first_seed_right(int y, int x, int last) const {
        while (x <= last) {
            const int bit = x & 7;
            const auto bits = static_cast<std::uint8_t>(seed_mask(y * 80 + x / 8) << bit);
            if (bits != 0) {
                const int found = x + std::countl_zero(bits);
                return found <= last ? found : last + 1;
            }
            x += 8 - bit;
        }
        return last + 1;
    }

    // The nearest column <= x that does not have the seed colour, else -1.
    int first_other_left(int y, int x) const {
        while (x >= 0) {
            const int bit = x & 7;
            const auto bits = static_cast<std::uint8_t>(seed_mask(y * 80 + x / 8) >> (7 - bit));
            const int run = std::countr_one(bits);
            if (run < bit + 1) return x - run;
            x -= bit + 1;
        }
        return -1;
    }

    // Columns left..right of row y take the fill colour.
    void paint(int y, int left, int right) {
        for (int column = left / 8; column <= right / 8; ++column) {
            std::uint8_t mask = 0xFF;
            if (column == left / 8) mask &= static_cast<std::uint8_t>(0xFF >> (left & 7));
            if (column == right / 8) mask &= static_cast<std::uint8_t>(0xFF << (7 - (right & 7)));
            const int offset = y * 80 + column;
            for (int p = 0; p < kPlaneCount; ++p)
                planes_[p][offset] = static_cast<std::uint8_t>((planes_[p][offset] & ~mask) |
                                                               (color_bits_[p] & mask));
        }
    }

  private:
    std::uint8_t* planes_[kPlaneCount] = {};
    std::uint8_t seed_bits_[kPlaneCount] = {};
    std::uint8_t color_bits_[kPlaneCount] = {};
};

// Pushes one seed for each run of seed-coloured pixels of row ny that overlaps
// lx..rx (at its leftmost pixel inside lx..rx), except inside the span the
// entry came from. False when the stack could not grow: the fill must stop.
bool scan_child_row(const FillPage& page, const FillSeed& entry, int lx, int rx, int cy, int ny) {
    int i = lx;
    while (i <= rx) {
        const int start = page.first_seed_right(ny, i, rx);
        if (start > rx) break;
        const bool in_parent_span =
            ny == entry.parent_row && entry.parent_left <= start && start <= entry.parent_right;
        if (!in_parent_span) {
            const FillSeed child{static_cast<std::int16_t>(start), static_cast<std::int16_t>(ny),
                                 static_cast<std::int16_t>(lx),    static_cast<std::int16_t>(rx),
                                 static_cast<std::int16_t>(cy),    1};
            if (!push_seed(child)) return false;
        }
        i = page.first_other_right(ny, start, rx);
    }
    return true;
}

// Older entries whose seeds lie in the span just filled are done already, and
// so are the new children that lie in such an entry's own parent span.
void mark_redundant(int newest_older, int y, int lx, int rx) {
    for (int index = 0; index <= newest_older; ++index) {
        FillSeed& older = fill_stack.entries[index];
        if (older.y != y || older.x < lx || older.x > rx) break;
        older.active = 0;
        for (int child = newest_older + 1; child <= fill_stack.top; ++child) {
            FillSeed& seed = fill_stack.entries[child];
            if (seed.y == older.parent_row && seed.x >= older.parent_left &&
                seed.x <= older.parent_right)
                seed.active = 0;
        }
    }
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

    fill_stack.top = -1;
    fill_stack.peak = 0;
    FillPage page(seed, color);
    push_seed(FillSeed{x, y, 0, -1, -1, 1});

    while (fill_stack.top >= 0) {
        const FillSeed entry = fill_stack.entries[fill_stack.top];
        if (entry.active == 0) {
            --fill_stack.top;
            continue;
        }
        const int lx = page.first_other_left(entry.y, entry.x) + 1;
        const int rx = page.first_other_right(entry.y, entry.x + 1, 639) - 1;
        if (lx <= rx) page.paint(entry.y, lx, rx);

        --fill_stack.top;
        const int newest_older = fill_stack.top;
        if (entry.y < 399 && !scan_child_row(page, entry, lx, rx, entry.y, entry.y + 1)) {
            fill_stack.top = -1;
            return 0;
        }
        if (entry.y > 0 && !scan_child_row(page, entry, lx, rx, entry.y, entry.y - 1)) {
            fill_stack.top = -1;
            return 0;
        }
        if (lx <= rx) mark_redundant(newest_older, entry.y, lx, rx);
    }
    return 1;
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

void release_fill_stack() {
    std::free(fill_stack.entries);
    fill_stack.entries = nullptr;
    fill_stack.capacity = 0;
    fill_stack.top = -1;
}

}  // namespace pela
