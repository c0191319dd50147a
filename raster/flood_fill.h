// Flood fill on the current access page: recolours the 4-connected region of
// the seed pixel's colour around (x, y). A scan-line fill driven by an
// explicit stack of seeds on the heap, so its depth does not depend on the
// processor stack. Coordinates: x 0..639, y 0..399.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pela {

// One pending seed: a pixel to start a span from, and the span whose scan
// pushed it (so that the scan of the seed's own span can skip that span).
struct FillSeed {
    std::int16_t x;             // seed column
    std::int16_t y;             // seed row
    std::int16_t parent_left;   // left end of the span whose scan pushed this seed
    std::int16_t parent_right;  // right end of that span
    std::int16_t parent_row;    // row of that span (-1: no parent span)
    std::int16_t active;        // 1 = still to be processed, 0 = found redundant
};

// Fills the region of (x, y) with `color`. 1 when the fill ran to its end;
// 0 when it was refused (off-screen seed, colour outside 0..15, seed already
// of `color`, seed colour protected, no memory for the first stack) or was
// stopped part-way because the stack could not grow (what is painted stays).
std::int16_t flood_fill(std::int16_t x, std::int16_t y, std::int16_t color);

// The seed stack starts at 50 entries and grows by 50; it is kept between
// calls. These let tests watch it and make it run out of memory.
inline constexpr std::size_t kFillStackStep = 50;
std::size_t fill_stack_capacity();  // entries allocated now (0 before the first fill)
std::size_t fill_stack_peak();      // most entries held at once during the last call
// Any allocation of more than `max_entries` entries fails as if the heap were
// full; SIZE_MAX (the default) removes the limit.
void set_fill_stack_limit(std::size_t max_entries);
void release_fill_stack();  // frees the stack; the next fill allocates anew
// The page is read four words at a time where the processor can; false makes
// every fill use the two-word pass, so that tests reach both.
void set_fill_wide_passes(bool allowed);

}  // namespace pela
