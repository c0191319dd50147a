/*
 * Runs a menu by polling keys and mouse until an item is chosen or the menu is cancelled. A
 * pull-down confines the pointer and prints its list, then enters the item loop. That loop keeps
 * one highlighted index, which must agree with the pointer: a key move sets both, otherwise the
 * pointer's position picks the item.
 */
#include "ui/pull_down_menu.h"

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "state/waits.h"

namespace pela {

void print_menu_label(std::int16_t column, std::int16_t row, const char* label, bool highlighted) {
    text_color(highlighted ? 1 : 0, 7);
    locate(column, row);
    print_text("%s", label);
}

void print_menu_item(const MenuItems& menu, int item, bool highlighted) {
    if (menu.across)
        print_menu_label(static_cast<std::int16_t>(8 * item), 0, menu.labels[item], highlighted);
    else
        print_menu_label(menu.column, static_cast<std::int16_t>(item + 1), menu.labels[item],
                         highlighted);
}

int choose_menu_item(const MenuItems& menu) {
    const int n = static_cast<int>(menu.labels.size());
    const std::int16_t next_key = menu.across ? DirectionRight : DirectionDown;
    const std::int16_t previous_key = menu.across ? DirectionLeft : DirectionUp;
    int highlighted = 0;
    for (;;) {
        key_flush();
        if (mouse_get(MouseRight) || key_alone(key::Esc)) return -1;
        if (mouse_get(MouseLeft) || key_alone(key::Return)) return highlighted;
        int item = highlighted;
        bool moved = false;
        if (key_direction() == next_key) {
            item = (highlighted + 1) % n;
            moved = true;
        } else if (key_direction() == previous_key) {
            // Adding n keeps the left side of % from going negative: with 5 items, going back from
            // 0 gives 4.
            item = (highlighted + n - 1) % n;
            moved = true;
        }
        if (moved) {
            // The pointer follows the key; left behind, it would pull the highlight back on the
            // next pass. List item 2 goes to y 48, which reads back as (48 - 16) / 16 = 2.
            if (menu.across)
                mouse_set_pos(static_cast<std::int16_t>(64 * item), menu.pointer_fixed);
            else
                mouse_set_pos(menu.pointer_fixed, static_cast<std::int16_t>(16 * (item + 1)));
            wait_ticks(menu.repeat_ticks);
        } else {
            item = menu.across ? mouse_get(MouseX) / 64 : (mouse_get(MouseY) - 16) / 16;
            if (item < 0) item = 0;
            if (item >= n) item = n - 1;
        }
        if (item != highlighted) {
            print_menu_item(menu, highlighted, false);
            print_menu_item(menu, item, true);
            highlighted = item;
        }
    }
}

int run_pull_down(const PullDownMenu& menu) {
    const int n = static_cast<int>(menu.labels.size());
    // A button still held from before would choose or cancel at once.
    wait_release();
    wait_ticks(10);
    // With 5 items y runs over 16..95, which maps to items 0..4.
    mouse_set_range(menu.pointer_x, 16, menu.pointer_x, static_cast<std::int16_t>(16 * n + 15));
    mouse_set_pos(menu.pointer_x, 16);
    const MenuItems items{false, menu.column, menu.pointer_x, 10, menu.labels};
    for (int k = 0; k < n; ++k) print_menu_item(items, k, k == 0);
    return choose_menu_item(items);
}

}  // namespace pela
