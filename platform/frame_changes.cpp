#include "platform/frame_changes.h"

#include <algorithm>
#include <cstring>

#include "platform/compositor.h"

namespace pela {

namespace {

// Rows the pointer's arrow covers from its hot spot down.
constexpr int kPointerRows = 17;
constexpr int kPointerColumns = 11;

void mark(ChangedRows& rows, int first, int end) {
    for (int y = std::max(first, 0); y < std::min(end, kScreenHeight); ++y) {
        if (rows.row[y]) continue;
        rows.row[y] = true;
        ++rows.count;
    }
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

bool pointer_shown(const VirtualMachine& vm, bool pointer_drawn) {
    return pointer_drawn && vm.mouse.visible();
}

}  // namespace

ChangedRows FrameChanges::changed(const VirtualMachine& vm, bool blink_on,
                                  bool pointer_drawn) const {
    ChangedRows rows;
    const bool true_color = true_color_on(vm);
    const bool graphics = !true_color && graphics_on(vm);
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
            for (int p = 0; p < kPlaneCount; ++p)
                if (std::memcmp(page[p].data() + offset, planes_[p].data() + offset,
                                kBytesPerRow) != 0) {
                    mark(rows, y, y + 1);
                    break;
                }
        }
    }
    if (vm.text_shown) {
        static_assert(sizeof(TextCell) == 8, "cells compare as bytes");
        for (int row = 0; row < kTextRows && (text_changed || blink_on != blink_on_); ++row) {
            const TextCell* now = &vm.text.at(0, row);
            bool differs = text_changed && std::memcmp(now, &cells_[row * kTextColumns],
                                                       kTextColumns * sizeof(TextCell)) != 0;
            for (int col = 0; col < kTextColumns && !differs && blink_on != blink_on_; ++col)
                differs = now[col].blink && (now[col].ch != U' ' || now[col].reverse);
            if (differs) mark(rows, row * 16, row * 16 + 16);
        }
        const bool cursor = cursor_shown(vm, blink_on);
        if (cursor != cursor_shown_ ||
            (cursor && (vm.text.cursor_row != cursor_row_ || vm.text.cursor_col != cursor_col_ ||
                        vm.console.color() != cursor_color_))) {
            if (cursor_shown_) mark(rows, cursor_row_ * 16 + 14, cursor_row_ * 16 + 16);
            if (cursor) mark(rows, vm.text.cursor_row * 16 + 14, vm.text.cursor_row * 16 + 16);
        }
    }
    const bool pointer = pointer_shown(vm, pointer_drawn);
    if (pointer != pointer_shown_ ||
        (pointer && (vm.mouse.x != pointer_x_ || vm.mouse.y != pointer_y_))) {
        const bool only_pointer = rows.count == 0 && pointer && pointer_shown_;
        if (pointer_shown_) mark(rows, pointer_y_, pointer_y_ + kPointerRows);
        if (pointer) mark(rows, vm.mouse.y, vm.mouse.y + kPointerRows);
        if (only_pointer) {
            rows.first_column = std::min(pointer_x_, vm.mouse.x);
            rows.end_column =
                std::min(kScreenWidth, std::max(pointer_x_, vm.mouse.x) + kPointerColumns);
        }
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
    pointer_shown_ = pointer_shown(vm, pointer_drawn);
    pointer_x_ = vm.mouse.x;
    pointer_y_ = vm.mouse.y;
}

}  // namespace pela
