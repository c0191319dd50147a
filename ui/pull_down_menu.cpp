#include "ui/pull_down_menu.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "shell/main_loop.h"

namespace pela {

void print_menu_label(std::int16_t column, std::int16_t row, const char* label, bool highlighted) {
    text_color(highlighted ? 1 : 0, 7);
    locate(column, row);
    print_text("%s", label);
}

int run_pull_down(const PullDownMenu& menu) {
    const int n = static_cast<int>(menu.labels.size());
    wait_release();
    wait_ticks(10);
    mouse_set_range(menu.pointer_x, 16, menu.pointer_x, static_cast<std::int16_t>(16 * n + 15));
    mouse_set_pos(menu.pointer_x, 16);
    for (int k = 0; k < n; ++k)
        print_menu_label(menu.column, static_cast<std::int16_t>(k + 1), menu.labels[k], k == 0);
    int highlighted = 0;
    for (;;) {
        key_flush();
        if (mouse_get(MouseRight) || key_group(0) == 0x01) return -1;
        if (mouse_get(MouseLeft) || key_group(3) == 0x10) return highlighted;
        int item = highlighted;
        bool moved = false;
        if (key_direction() == DirectionDown) {
            item = (highlighted + 1) % n;
            moved = true;
        } else if (key_direction() == DirectionUp) {
            item = (highlighted + n - 1) % n;
            moved = true;
        }
        if (moved) {
            mouse_set_pos(menu.pointer_x, static_cast<std::int16_t>(16 * (item + 1)));
            wait_ticks(10);
        } else {
            item = (mouse_get(MouseY) - 16) / 16;
            if (item < 0) item = 0;
            if (item >= n) item = n - 1;
        }
        if (item != highlighted) {
            print_menu_label(menu.column, static_cast<std::int16_t>(highlighted + 1),
                             menu.labels[highlighted], false);
            print_menu_label(menu.column, static_cast<std::int16_t>(item + 1), menu.labels[item],
                             true);
            highlighted = item;
        }
    }
}

}  // namespace pela
