// PAINT: a left click fills the region under the pointer with the drawing
// colour; a right click takes the colour under the pointer.
#include <cstdlib>

#include "platform/mouse.h"
#include "raster/flood_fill.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "tools/tool_steps.h"
#include "tools/tools.h"
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"

namespace pela {

void tool_paint() {
    editor.idle = 1;
    full_range();
    for (;;) {
        editor.mouse_x = mouse_get(MouseX);
        editor.mouse_y = mouse_get(MouseY);
        if (esc_held()) return;
        color_keys();
        shortcut_keys();
        if (mouse_get(MouseRight)) pick_color(editor.mouse_x, editor.mouse_y, false);
        info_show_position();
        if (mouse_get(MouseLeft)) break;
    }
    mouse_cursor(0);
    editor.idle = 0;
    // A click on a protected colour fills nothing; the fill cannot be interrupted.
    if (editor.protect[get_pixel(editor.mouse_x, editor.mouse_y)] == 0)
        flood_fill(editor.mouse_x, editor.mouse_y, editor.draw_color);
    // Tests of the recovery file only: a crash in the middle of a tool.
    if (std::getenv("PELA_TEST_ABORT_IN_PAINT")) std::abort();
    editor.idle = 1;
    wait_release();
    mouse_cursor(1);
}

}  // namespace pela
