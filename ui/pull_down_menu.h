// The pull-down mechanics shared by the PEN, FILE, EFFECT and OPTION menus:
// a list of items under one item of the command bar, the pointer held to one
// pixel column of it, chosen with the mouse or the cursor keys.
#pragma once

#include <cstdint>
#include <span>

namespace pela {

struct PullDownMenu {
    std::int16_t column;                  // text column of the list (where its bar item starts)
    std::int16_t pointer_x;               // the pixel column the pointer is confined to
    std::span<const char* const> labels;  // item k stands at text row k + 1
};

// Shows the list and runs it until an item is chosen (left button or
// RETURN: its index) or the menu is cancelled (right button or ESC: -1).
int run_pull_down(const PullDownMenu& menu);

// The item loop shared by the command bar and the pull-downs: the items lie
// across the bar (cursor left and right, pointer x / 64) or down a list
// (cursor up and down, (pointer y - 16) / 16); the keys move the pointer onto
// the new item. Item 0 starts highlighted and its labels are already printed.
// Returns the chosen item, or -1 when cancelled (right button or ESC).
struct MenuItems {
    bool across;                          // the bar, else a pull-down list
    std::int16_t column;                  // a list's text column (the bar starts at 0)
    std::int16_t pointer_fixed;           // the bar's pointer y, a list's pointer x
    std::int16_t repeat_ticks;            // the pause after a key move
    std::span<const char* const> labels;  // bar item i at column 8 i; list item k at row k + 1
};
int choose_menu_item(const MenuItems& menu);
void print_menu_item(const MenuItems& menu, int item, bool highlighted);

// Prints one label at (column, row), reverse white when highlighted.
void print_menu_label(std::int16_t column, std::int16_t row, const char* label, bool highlighted);

}  // namespace pela
