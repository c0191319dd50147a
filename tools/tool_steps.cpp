/*
 * Tests for ESC through the keyboard state and picks a colour with the pointer hidden.
 */
#include "tools/tool_steps.h"

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/virtual_machine.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "ui/info_window.h"

namespace pela {

bool esc_held() {
    return key_alone(key::Esc);
}

void pick_color(std::int16_t x, std::int16_t y, bool both_lines) {
    mouse_cursor(0);
    editor.draw_color = get_pixel(x, y);
    // draw_color is already set here, so the redraw shows the new colour.
    if (both_lines)
        info_show();
    else
        info_show_position();
    mouse_cursor(1);
}

}  // namespace pela
