#include "shell/main_loop.h"

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "shell/command_menu.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "tools/tools.h"
#include "ui/confirm.h"
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"

namespace pela {

namespace {

void run_tool_handler(std::int16_t tool) {
    switch (tool) {
        case ToolPset:
            tool_pset();
            break;
        case ToolLine:
            tool_line();
            break;
        case ToolBox:
            tool_box();
            break;
        case ToolBoxfill:
            tool_boxfill();
            break;
        case ToolCircle:
            tool_circle();
            break;
        case ToolPaint:
            tool_paint();
            break;
        case ToolCopy:
            tool_copy();
            break;
        default:
            break;  // no handler for any other value
    }
}

// Closing the window asks the QUIT question over a full text screen, as the
// QUIT item does; on no the picture comes back as after the command menu.
bool close_request_confirmed() {
    wait_release();
    editor.idle = 0;
    const std::int16_t x = mouse_get(MouseX);
    const std::int16_t y = mouse_get(MouseY);
    mouse_cursor(0);
    show_picture(0);
    text_display(1);
    if (confirm_quit() == 1) return true;
    wait_release();
    full_range();
    mouse_set_pos(x, y);
    editor.idle = 1;
    show_picture(1);
    mouse_cursor(1);
    return false;
}

}  // namespace

std::int16_t main_loop() {
    for (;;) {
        mouse_cursor(1);
        if (machine.close_requested) {
            machine.close_requested = false;
            if (close_request_confirmed()) return 0;
        }
        if (key_alone(key::Esc)) {
            if (ctrl_held()) return 0;
            if (command_menu() == 0) return 0;
        }
        color_keys();
        editor.mouse_x = mouse_get(MouseX);
        editor.mouse_y = mouse_get(MouseY);
        info_show_position();
        run_tool_handler(editor.tool);
        editor.idle = 1;
        shortcut_keys();
    }
}

}  // namespace pela
