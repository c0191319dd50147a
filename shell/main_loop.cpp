/*
 * Polls the keyboard and mouse for as long as the editor runs, handing each pass to the current
 * tool. A pass deals with ESC first, then colour keys, pointer position, tool and shortcuts, so a
 * tool picked in the menu already runs in the same pass. The handlers take no arguments; position
 * and colour reach them through the editor record.
 */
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
        // ToolSuspended (-1) lands here, so a pass draws nothing while it is set.
        default:
            break;  // no handler for any other value
    }
}

}  // namespace

std::int16_t main_loop() {
    for (;;) {
        mouse_cursor(1);
        if (key_alone(key::Esc)) {
            // CTRL+ESC ends the loop without opening the menu or asking its quit questions.
            if (ctrl_held()) return 0;
            machine.at_rest = false;
            if (command_menu() == 0) return 0;
        }
        color_keys();
        editor.mouse_x = mouse_get(MouseX);
        editor.mouse_y = mouse_get(MouseY);
        info_show_position();
        run_tool_handler(editor.tool);
        // Set again after every handler, whatever the tool left in it, before the shortcuts are
        // polled.
        editor.idle = 1;
        shortcut_keys();
    }
}

}  // namespace pela
