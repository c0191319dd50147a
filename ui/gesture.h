// What every drag on the picture shares: a point, the plane the bands are
// drawn on, the suspension of the protect flags, and the rubber-band loop.
#pragma once

#include <cstdint>
#include <functional>

#include "raster/graphics.h"
#include "state/protect_flags.h"

namespace pela {

struct Point {
    std::int16_t x = 0;
    std::int16_t y = 0;

    bool operator==(const Point&) const = default;
};

// Bands and frames are drawn by XOR on the B plane: drawn twice at one place,
// they are gone and the picture is as it was.
inline constexpr PlaneBit kBandPlane = 0;

// Where the pointer is now (one reading of x, then y).
Point pointer_position();
// The pointer position the editor last took in: mouse_x, mouse_y.
Point last_position();
// The pointer may go anywhere on the screen again.
void full_range();

// While one lives, no colour is protected: for drawing that must reach every
// pixel (restoring what a window covered, stamping a cel). The flags come
// back as they were when it ends.
class ProtectionSuspended {
  public:
    ProtectionSuspended();
    ~ProtectionSuspended();
    ProtectionSuspended(const ProtectionSuspended&) = delete;
    ProtectionSuspended& operator=(const ProtectionSuspended&) = delete;

  private:
    ProtectFlags saved_;
};

// What of the info window is brought up to date as the band moves: the
// first line (the position) or both lines.
enum class BandReadout { Position, Both };

struct RubberBand {
    // Draws the band as it stands with its moving end at `end`; drawing it
    // again erases it.
    std::function<void(Point end)> draw;
    BandReadout readout = BandReadout::Position;
    // Hide the pointer while the band is redrawn; false where the pointer is
    // hidden throughout or the band does not cross it.
    bool hide_pointer = true;
    // Take the band off the picture around FIX and UNDO, for loops in which
    // they may run: the snapshot must never hold the band.
    bool lift_for_fix_undo = false;
    // Runs on every pass after the shortcut keys (a read-out of its own).
    std::function<void()> each_pass;
};

enum class BandEnd { Left, Right };

// Follows the pointer with the band, whose moving end is last_position(),
// until a button is pressed. On the left button the band is left on the
// picture; on the right one it has been erased. The caller waits for the
// release.
BandEnd follow_band(const RubberBand& band);

}  // namespace pela
