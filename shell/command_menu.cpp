/*
 * Puts up the command bar, runs the item chosen and then gives the editor back its state.
 * command_menu keeps the pointer position in the editor record before confining the pointer to the
 * bar; the chosen index selects a branch, and every branch but a confirmed QUIT reaches the shared
 * restore at the end. ZOOM starts from the kept position, not from where the pointer stood on the
 * bar.
 */
#include "shell/command_menu.h"

#include <array>

#include "effects/effect_menu.h"
#include "kissfiles/file_menu.h"
#include "options/option_menu.h"
#include "palette/palette_window.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/confirm.h"
#include "ui/gesture.h"
#include "ui/help_viewer.h"
#include "ui/info_window.h"
#include "ui/pull_down_menu.h"
#include "viewer/viewer.h"
#include "zoom/zoom_mode.h"

namespace pela {

namespace {

constexpr int kBarItems = 8;
constexpr std::array<const char*, kBarItems> kBarLabels = {
    "  PEN   ", "  FILE  ", " EFFECT ", " OPTION ", " PALET  ", "  ZOOM  ", "  HELP  ", "  QUIT  ",
};
enum BarItem { ItemPen, ItemFile, ItemEffect, ItemOption, ItemPalet, ItemZoom, ItemHelp, ItemQuit };

// The order is that of Tool, as pen_menu stores the index itself: CIRCLE is entry 4 and ToolCircle
// is 4.
constexpr std::array<const char*, 7> kPenLabels = {
    "  PSET  ", "  LINE  ", "  BOX   ", "BOXFILL ", " CIRCLE ", " PAINT  ", "  COPY  ",
};

constexpr MenuItems kBar{true, 0, 8, 20, kBarLabels};

}  // namespace

void pen_menu() {
    const PullDownMenu menu{0, 32, kPenLabels};
    const int item = run_pull_down(menu);
    // A negative result means nothing was chosen, so the current tool stays.
    if (item >= 0) editor.tool = static_cast<std::int16_t>(item);
}

std::int16_t command_menu() {
    wait_release();
    editor.idle = 0;
    editor.saved_mouse_x = mouse_get(MouseX);
    editor.saved_mouse_y = mouse_get(MouseY);
    mouse_cursor(0);
    show_picture(0);
    text_display(1);
    mouse_set_pos(0, 8);
    // Eight labels of eight characters fill 64 columns; at 8 pixels a column that is x 0 to 511.
    mouse_set_range(0, 8, 511, 8);
    for (int i = 0; i < kBarItems; ++i) print_menu_item(kBar, i, i == 0);

    switch (choose_menu_item(kBar)) {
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
            // The second question is asked only after the first is answered with 1. Returning here
            // skips the restore, since the program ends.
            if (confirm_quit() == 1 && viewer_confirm_drop_kept_set()) return 0;
            break;
        default:
            break;  // cancelled
    }

    // The press that ended the command must be over before the main loop runs a tool again.
    wait_release();
    full_range();
    mouse_set_pos(editor.saved_mouse_x, editor.saved_mouse_y);
    editor.idle = 1;
    show_picture(1);
    mouse_cursor(1);
    return 1;
}

}  // namespace pela
