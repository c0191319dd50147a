// The pull-down mechanics shared by the PEN, FILE, EFFECT and OPTION menus:
// a list of items under one item of the command bar, the pointer held to one
// pixel column of it, chosen with the mouse or the cursor keys.
#pragma once

#include <cstdint>
#include <span>

namespace pela {

struct PullDownMenu {
    std::int16_t column;     // text column of the list (where its bar item starts)
    std::int16_t pointer_x;  // the pixel column the pointer is confined to
    std::span<const char* const> labels;  // item k stands at text row k + 1
};

// Shows the list and runs it until an item is chosen (left button or
// RETURN: its index) or the menu is cancelled (right button or ESC: -1).
int run_pull_down(const PullDownMenu& menu);

// Prints one label at (column, row), reverse white when highlighted.
void print_menu_label(std::int16_t column, std::int16_t row, const char* label, bool highlighted);

}  // namespace pela
