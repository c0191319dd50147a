// Which rows of the frame differ from the frame last shown, found by
// comparing the machine with a copy of what it held then: the display page's
// planes, the palette, the layers, the text plane and its cursor, the blink
// phase and the pointer. A backend that shows only what changed asks for
// these rows, composes and shows them alone, then remembers the machine.
// Rows: 0..399 of the 640 x 400 frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/virtual_machine.h"

namespace pela {

struct ChangedRows {
    std::array<bool, kScreenHeight> row{};  // the row must be composed again
    int count = 0;                          // rows marked
    // In each marked row, the columns from[y]..to[y] - 1 hold every pixel
    // that may have changed there.
    std::array<std::int16_t, kScreenHeight> from{}, to{};
    // Rows that hold every marked one.
    int first_row = 0, end_row = kScreenHeight;
    // Nothing changed but whether the pointer is shown (it was shown and is
    // now hidden, or the other way round).
    bool pointer_toggled_only = false;

    bool operator==(const ChangedRows&) const = default;
};

// Marks rows first..end - 1, columns from..to - 1, as changed too (cut to the
// frame): something the backend lays over the frame came or went there.
void mark_changed(ChangedRows& rows, int first, int end, int from, int to);

// How many pixels the changed rows hold in their changed columns.
inline int changed_pixels(const ChangedRows& rows) {
    int pixels = 0;
    for (int y = rows.first_row; y < rows.end_row; ++y)
        if (rows.row[y]) pixels += rows.to[y] - rows.from[y];
    return pixels;
}

// Calls f(first, end, from, to) for each run of marked rows, top down, with
// columns from..to - 1 that hold the changes of all of them; with
// `same_columns`, a run holds only rows whose changed columns are the same.
template <typename F>
void for_each_changed_run(const ChangedRows& rows, bool same_columns, F f) {
    for (int y = rows.first_row; y < rows.end_row;) {
        if (!rows.row[y]) {
            ++y;
            continue;
        }
        int from = rows.from[y], to = rows.to[y], end = y + 1;
        for (; end < rows.end_row && rows.row[end]; ++end) {
            if (same_columns && (rows.from[end] != from || rows.to[end] != to)) break;
            from = std::min<int>(from, rows.from[end]);
            to = std::max<int>(to, rows.to[end]);
        }
        f(y, end, from, to);
        y = end;
    }
}

// What to compose again, in as few pieces as the rows allow.
template <typename F>
void for_each_run_of_rows(const ChangedRows& rows, F f) {
    for_each_changed_run(rows, false, f);
}

// The rectangles that changed: what to send to the display.
template <typename F>
void for_each_rectangle(const ChangedRows& rows, F f) {
    for_each_changed_run(rows, true, f);
}

// Whether the next frame has the pointer: it has when the pointer was shown
// at any moment since the last frame (at its current place). A program that
// hides it around each pixel it puts and shows it again at once (a stroke)
// keeps it on the screen, although it is hidden most of the time; one that
// hides it and keeps it hidden has it taken away a frame later.
class PointerSeen {
  public:
    bool shown(const MouseHardware& mouse) const;
    void frame_sent(const MouseHardware& mouse);

  private:
    bool shown_at_frame_ = false;
    std::uint64_t shows_at_frame_ = 0;
};

class FrameChanges {
  public:
    // The rows whose pixels may differ from the frame remembered last; every
    // row before the first remember() and after forget(). pointer_drawn:
    // whether the frame has the pointer.
    ChangedRows changed(const VirtualMachine& vm, bool blink_on, bool pointer_drawn) const;
    void remember(const VirtualMachine& vm, bool blink_on, bool pointer_drawn);
    void forget() { known_ = false; }

  private:
    bool known_ = false;
    std::array<Plane, kPlaneCount> planes_{};  // the display page as shown
    std::array<PaletteLevels, 16> palette_{};
    bool graphics_ = false, text_shown_ = false, true_color_ = false;
    std::uint64_t change_count_ = 0;  // for the true-colour layer, which has no copy here
    // The machine's counts of text writes and of the other changes (all but
    // the pointer's moves) when planes_ and cells_ were copied.
    std::uint64_t text_count_ = 0;
    std::uint64_t others_count_ = 0;
    bool copied_ = false;
    std::array<TextCell, kTextColumns * kTextRows> cells_{};
    int cursor_row_ = 0, cursor_col_ = 0;
    bool cursor_shown_ = false;  // visible in the blink phase it was shown in
    std::uint8_t cursor_color_ = 0;
    bool blink_on_ = true;
    bool pointer_shown_ = false;
    int pointer_x_ = 0, pointer_y_ = 0;
};

}  // namespace pela
