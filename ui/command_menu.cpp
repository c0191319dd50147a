/*
 * Shows a bar of eight labels, lets the pointer or the direction keys move the highlight, and runs
 * the menu that was chosen. choose_bar_item() only yields an index; command_menu() does the
 * dispatch and brackets it by saving and restoring the pointer's position and range. It returns 0
 * only after a confirmed quit, which skips the restoring, and 1 otherwise.
 */
#include "ui/command_menu.h"

#include <array>

#include "effects/confirm.h"
#include "effects/effect_menu.h"
#include "kissfiles/file_menu.h"
#include "options/option_menu.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "shell/editor_state.h"
#include "shell/main_loop.h"
#include "ui/help_viewer.h"
#include "ui/info_window.h"
#include "ui/palette_window.h"
#include "ui/pull_down_menu.h"
#include "ui/zoom_mode.h"

namespace pela {

namespace {

constexpr int kBarItems = 8;
constexpr std::array<const char*, kBarItems> kBarLabels = {
    "  PEN   ", "  FILE  ", " EFFECT ", " OPTION ", " PALET  ", "  ZOOM  ", "  HELP  ", "  QUIT  ",
};
// The values index kBarLabels, so both lists must keep the same order.
enum BarItem { ItemPen, ItemFile, ItemEffect, ItemOption, ItemPalet, ItemZoom, ItemHelp, ItemQuit };

// The index of a label becomes editor.tool, so reordering these changes which tool is selected.
constexpr std::array<const char*, 7> kPenLabels = {
    "  PSET  ", "  LINE  ", "  BOX   ", "BOXFILL ", " CIRCLE ", " PAINT  ", "  COPY  ",
};

void print_bar_item(int item, bool highlighted) {
    print_menu_label(static_cast<std::int16_t>(8 * item), 0, kBarLabels[item], highlighted);
}

// The bar's own loop: the chosen item, or -1 when cancelled.
int choose_bar_item() {
    int highlighted = 0;
    for (;;) {
        key_flush();
        // Cancelling is tested before choosing, so it wins when both buttons are down.
        if (mouse_get(MouseRight) || key_group(0) == 0x01) return -1;
        if (mouse_get(MouseLeft) || key_group(3) == 0x10) return highlighted;
        int item = highlighted;
        bool moved = false;
        if (key_direction() == DirectionRight) {
            item = (highlighted + 1) % kBarItems;
            moved = true;
        } else if (key_direction() == DirectionLeft) {
            // Adding kBarItems - 1 steps left without going negative: from 0 it gives 7.
            item = (highlighted + kBarItems - 1) % kBarItems;
            moved = true;
        }
        if (moved) {
            // The pointer follows the key, or the next pass would read its old x and pull the
            // highlight back. Item 3 puts it at 192, and 192 / 64 is 3 again.
            mouse_set_pos(static_cast<std::int16_t>(64 * item), 8);
            wait_ticks(20);
        } else {
            item = mouse_get(MouseX) / 64;
            // The range set by command_menu() ends at 511, which gives 7; the clamp keeps the
            // label index valid beyond that.
            if (item >= kBarItems) item = kBarItems - 1;
        }
        if (item != highlighted) {
            print_bar_item(highlighted, false);
            print_bar_item(item, true);
            highlighted = item;
        }
    }
}

}  // namespace

void pen_menu() {
    const PullDownMenu menu{0, 32, kPenLabels};
    const int item = run_pull_down(menu);
    // A negative result keeps the current tool.
    if (item >= 0) editor.tool = static_cast<std::int16_t>(item);
}

std::int16_t command_menu() {
    wait_release();
    editor.idle = 0;
    // Saved before the pointer is moved to the bar; zoom_mode() also needs this position.
    editor.saved_mouse_x = mouse_get(MouseX);
    editor.saved_mouse_y = mouse_get(MouseY);
    mouse_cursor(0);
    show_picture(0);
    text_display(1);
    mouse_set_pos(0, 8);
    mouse_set_range(0, 8, 511, 8);
    // Item 0 starts highlighted, matching the initial state in choose_bar_item() and the pointer
    // at x 0.
    for (int i = 0; i < kBarItems; ++i) print_bar_item(i, i == 0);

    switch (choose_bar_item()) {
        case ItemPen:
            pen_menu();
            break;
        case ItemFile:
            file_menu();
            break;
        case ItemEffect:
            effect_menu();
            break;
        case ItemOption:
            option_menu();
            break;
        case ItemPalet:
            palette_window();
            break;
        case ItemZoom:
            zoom_mode(editor.saved_mouse_x, editor.saved_mouse_y);
            break;
        case ItemHelp:
            help_viewer();
            break;
        case ItemQuit:
            if (confirm_quit() == 1) return 0;
            break;
        default:
            break;  // cancelled
    }

    // The drawing tools act on a button that is down, so the menu's click must end before control
    // goes back.
    wait_release();
    // The bar's range pins y to 8, so it is lifted before the position is restored.
    mouse_set_range(0, 0, 639, 399);
    mouse_set_pos(editor.saved_mouse_x, editor.saved_mouse_y);
    editor.idle = 1;
    show_picture(1);
    mouse_cursor(1);
    return 1;
}

}  // namespace pela
