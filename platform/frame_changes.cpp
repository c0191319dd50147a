/*
 * Finds the pixels that may differ from the last shown frame by comparing the machine's state with
 * a remembered copy, without composing anything. Change counts decide which parts are compared;
 * byte comparisons then narrow each row to a span of columns, gathered in one ChangedRows. The
 * changes must be asked for before the machine is remembered, and remembered with the blink and
 * pointer values the frame was drawn with, or later comparisons miss changes.
 */
#include "platform/frame_changes.h"

#include <algorithm>
#include <cstring>

#include "platform/compositor.h"

namespace pela {

namespace {

// Rows the pointer's arrow covers from its hot spot down.
constexpr int kPointerRows = 17;
constexpr int kPointerColumns = 11;

// Rows first..end - 1, columns from..to - 1 (the whole width unless given).
void mark(ChangedRows& rows, int first, int end, int from = 0, int to = kScreenWidth) {
    from = std::clamp(from, 0, kScreenWidth);
    // The lower bound is the clamped `from`, so a span wholly outside the frame becomes empty and
    // is dropped below.
    to = std::clamp(to, from, kScreenWidth);
    const int top = std::max(first, 0), bottom = std::min(end, kScreenHeight);
    if (from == to || top >= bottom) return;
    // An unmarked set spans rows 0 to 400 by default, so the first mark replaces those bounds;
    // taking the minimum would leave first_row at 0 for good.
    rows.first_row = rows.count == 0 ? top : std::min(rows.first_row, top);
    rows.end_row = rows.count == 0 ? bottom : std::max(rows.end_row, bottom);
    for (int y = top; y < bottom; ++y) {
        // A row holds one span, so a second mark widens it over any gap: 0..7 and 80..87 become
        // 0..87. The row is counted once.
        if (rows.row[y]) {
            rows.from[y] = static_cast<std::int16_t>(std::min<int>(rows.from[y], from));
            rows.to[y] = static_cast<std::int16_t>(std::max<int>(rows.to[y], to));
            continue;
        }
        rows.row[y] = true;
        rows.from[y] = static_cast<std::int16_t>(from);
        rows.to[y] = static_cast<std::int16_t>(to);
        ++rows.count;
    }
}

// The bytes first..last of a row that differ between two copies, or false.
bool differing_bytes(const std::uint8_t* a, const std::uint8_t* b, int size, int& first,
                     int& last) {
    // Equal rows leave here, so a differing byte exists and the two scans below need no bounds
    // check.
    if (std::memcmp(a, b, static_cast<std::size_t>(size)) == 0) return false;
    int i = 0;
    while (a[i] == b[i]) ++i;
    int j = size - 1;
    while (a[j] == b[j]) --j;
    first = i;
    last = j;
    return true;
}

// The columns of text cells first..last of a row, with a cell more on each
// side: a wide character draws over its neighbour's cell.
void mark_cells(ChangedRows& rows, int text_row, int first, int last) {
    // Cell 5 alone gives columns 32 to 55, cells 4 to 6; mark cuts what falls outside at the
    // edges.
    mark(rows, text_row * 16, text_row * 16 + 16, (first - 1) * 8, (last + 2) * 8);
}

bool graphics_on(const VirtualMachine& vm) {
    return vm.graphics_shown && vm.graphics_mode;
}

bool true_color_on(const VirtualMachine& vm) {
    return vm.true_color_shown && vm.true_color.size() == static_cast<std::size_t>(kFramePixels);
}

bool cursor_shown(const VirtualMachine& vm, bool blink_on) {
    const TextPlane& text = vm.text;
    return vm.text_shown && text.cursor_visible && blink_on && text.cursor_col >= 0 &&
           text.cursor_col < kTextColumns && text.cursor_row >= 0 && text.cursor_row < kTextRows;
}

}  // namespace

void mark_changed(ChangedRows& rows, int first, int end, int from, int to) {
    mark(rows, first, end, from, to);
}

ChangedRows FrameChanges::changed(const VirtualMachine& vm, bool blink_on,
                                  bool pointer_drawn) const {
    ChangedRows rows;
    const bool true_color = true_color_on(vm);
    const bool graphics = !true_color && graphics_on(vm);
    // A layer switch or a new palette can alter any pixel, so the whole frame is marked. The
    // true-colour picture has no copy to compare, so any counted change marks everything while it
    // is on.
    if (!known_ || graphics != graphics_ || vm.text_shown != text_shown_ ||
        true_color != true_color_ || (graphics && vm.palette != palette_) ||
        (true_color && vm.change_count != change_count_)) {
        mark(rows, 0, kScreenHeight);
        return rows;
    }
    // What kinds of change there were since: only those are compared.
    const std::uint64_t others = vm.change_count - vm.pointer_changes - vm.text_writes;
    const bool others_changed = others != others_count_;
    const bool text_changed = others_changed || vm.text_writes != text_count_;
    if (graphics && others_changed) {
        const auto& page = vm.pages[vm.display_page].planes;
        for (int y = 0; y < kScreenHeight; ++y) {
            const int offset = y * kBytesPerRow;
            // Starts as an empty range and grows over all planes: differences at byte 10 in one
            // and byte 12 in another mark columns 80 to 103.
            int first = kBytesPerRow, last = -1;
            for (int p = 0; p < kPlaneCount; ++p) {
                int from = 0, to = 0;
                if (!differing_bytes(page[p].data() + offset, planes_[p].data() + offset,
                                     kBytesPerRow, from, to))
                    continue;
                first = std::min(first, from);
                last = std::max(last, to);
            }
            if (last >= 0) mark(rows, y, y + 1, first * 8, (last + 1) * 8);
        }
    }
    if (vm.text_shown) {
        static_assert(sizeof(TextCell) == 8, "cells compare as bytes");
        const auto* shown = reinterpret_cast<const std::uint8_t*>(cells_.data());
        const auto* cells = reinterpret_cast<const std::uint8_t*>(vm.text.cells.data());
        constexpr int kRowBytes = kTextColumns * sizeof(TextCell);
        // With neither text nor blink phase changed, the loop ends before its first row.
        for (int row = 0; row < kTextRows && (text_changed || blink_on != blink_on_); ++row) {
            const TextCell* now = &vm.text.at(0, row);
            int first = 0, last = 0;
            if (text_changed && differing_bytes(cells + row * kRowBytes, shown + row * kRowBytes,
                                                kRowBytes, first, last))
                mark_cells(rows, row, first / int{sizeof(TextCell)}, last / int{sizeof(TextCell)});
            if (blink_on == blink_on_) continue;
            // A phase change alters blinking cells even when their bytes are equal; a plain
            // blinking space looks the same in both phases and is skipped.
            for (int col = 0; col < kTextColumns; ++col)
                if (now[col].blink && (now[col].ch != U' ' || now[col].reverse))
                    mark_cells(rows, row, col, col);
        }
        // The cursor fills the bottom two pixel rows of its cell, so in text row 3 it marks rows
        // 62 and 63, at both its old and new place.
        const bool cursor = cursor_shown(vm, blink_on);
        if (cursor != cursor_shown_ ||
            (cursor && (vm.text.cursor_row != cursor_row_ || vm.text.cursor_col != cursor_col_ ||
                        vm.console.color() != cursor_color_))) {
            if (cursor_shown_)
                mark(rows, cursor_row_ * 16 + 14, cursor_row_ * 16 + 16, cursor_col_ * 8,
                     cursor_col_ * 8 + 8);
            if (cursor)
                mark(rows, vm.text.cursor_row * 16 + 14, vm.text.cursor_row * 16 + 16,
                     vm.text.cursor_col * 8, vm.text.cursor_col * 8 + 8);
        }
    }
    const bool pointer = pointer_drawn;
    // Must be decided before the pointer's own marks below raise the count.
    rows.pointer_toggled_only = rows.count == 0 && pointer != pointer_shown_;
    if (pointer != pointer_shown_ ||
        (pointer && (vm.mouse.x != pointer_x_ || vm.mouse.y != pointer_y_))) {
        if (pointer_shown_)
            mark(rows, pointer_y_, pointer_y_ + kPointerRows, pointer_x_,
                 pointer_x_ + kPointerColumns);
        if (pointer)
            mark(rows, vm.mouse.y, vm.mouse.y + kPointerRows, vm.mouse.x,
                 vm.mouse.x + kPointerColumns);
    }
    return rows;
}

void FrameChanges::remember(const VirtualMachine& vm, bool blink_on, bool pointer_drawn) {
    known_ = true;
    true_color_ = true_color_on(vm);
    graphics_ = !true_color_ && graphics_on(vm);
    text_shown_ = vm.text_shown;
    change_count_ = vm.change_count;
    palette_ = vm.palette;
    const std::uint64_t others = vm.change_count - vm.pointer_changes - vm.text_writes;
    // The copies are renewed only when their counts moved, which spares large copies on still
    // frames. forget() leaves copies and counts alone, so they still match each other afterwards.
    if (others != others_count_ || !copied_) planes_ = vm.pages[vm.display_page].planes;
    if (others != others_count_ || vm.text_writes != text_count_ || !copied_)
        cells_ = vm.text.cells;
    others_count_ = others;
    text_count_ = vm.text_writes;
    copied_ = true;
    cursor_shown_ = cursor_shown(vm, blink_on);
    cursor_row_ = vm.text.cursor_row;
    cursor_col_ = vm.text.cursor_col;
    cursor_color_ = vm.console.color();
    blink_on_ = blink_on;
    pointer_shown_ = pointer_drawn;
    pointer_x_ = vm.mouse.x;
    pointer_y_ = vm.mouse.y;
}

bool PointerSeen::shown(const MouseHardware& mouse) const {
    // The last test catches a pointer shown and hidden again between two frames. One hidden for
    // good stays for one more frame through shown_at_frame_, then goes.
    return mouse.visible() || shown_at_frame_ || mouse.shows != shows_at_frame_;
}

// Call it after shown() has been asked for the frame; earlier, it would absorb the changes shown()
// looks for.
void PointerSeen::frame_sent(const MouseHardware& mouse) {
    shown_at_frame_ = mouse.visible();
    shows_at_frame_ = mouse.shows;
}

}  // namespace pela
