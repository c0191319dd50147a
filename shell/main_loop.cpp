#include "shell/main_loop.h"

#include "effects/confirm.h"
#include "effects/snapshot.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/timer.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "shell/editor_state.h"
#include "tools/tools.h"
#include "ui/color_window.h"
#include "ui/command_menu.h"
#include "ui/help_viewer.h"
#include "ui/info_window.h"

namespace pela {

namespace {

constexpr int kCtrlGroup = 14;
constexpr int kCtrlBit = 0x10;

bool ctrl_held() { return (key_group(kCtrlGroup) & kCtrlBit) != 0; }

void run_tool_handler(std::int16_t tool) {
    switch (tool) {
        case ToolPset: tool_pset(); break;
        case ToolLine: tool_line(); break;
        case ToolBox: tool_box(); break;
        case ToolBoxfill: tool_boxfill(); break;
        case ToolCircle: tool_circle(); break;
        case ToolPaint: tool_paint(); break;
        case ToolCopy: tool_copy(); break;
        default: break;  // no handler for any other value
    }
}

// The colour keys in their test order: group, value, colour.
struct ColorKey {
    int group;
    std::uint8_t value;
    int color;
};
constexpr ColorKey kColorKeys[] = {
    {1, 0x04, 0},  {0, 0x02, 1},  {0, 0x04, 2},  {0, 0x08, 3},  {0, 0x10, 4},  {0, 0x20, 5},
    {0, 0x40, 6},  {0, 0x80, 7},  {1, 0x01, 8},  {1, 0x02, 9},  {3, 0x20, 10}, {5, 0x20, 11},
    {5, 0x08, 12}, {3, 0x80, 13}, {2, 0x04, 14}, {4, 0x01, 15},
};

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
    mouse_set_range(0, 0, 639, 399);
    mouse_set_pos(x, y);
    editor.idle = 1;
    show_picture(1);
    mouse_cursor(1);
    return false;
}

}  // namespace

int decode_color_key(const std::uint8_t (&groups)[6]) {
    for (const ColorKey& k : kColorKeys)
        if (groups[k.group] == k.value) return k.color;
    return -1;
}

std::int16_t main_loop() {
    for (;;) {
        mouse_cursor(1);
        if (machine.close_requested) {
            machine.close_requested = false;
            if (close_request_confirmed()) return 0;
        }
        if (key_group(0) == 0x01) {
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

void color_keys() {
    key_flush();
    std::uint8_t groups[6];
    for (int g = 0; g < 6; ++g) groups[g] = static_cast<std::uint8_t>(key_group(static_cast<std::int16_t>(g)));
    const int found = decode_color_key(groups);
    if (found < 0) return;
    if (ctrl_held()) {
        if (found >= 10) return;
        editor.palette_group = static_cast<std::int16_t>(found);
        load_palette_group(editor.palettes[found]);
        info_show();
        return;
    }
    editor.draw_color = static_cast<std::int16_t>(found);
    info_show();
}

void shortcut_keys() {
    const bool commands_allowed = editor.zoom_active == 0 && editor.idle == 1;
    if (key_group(7) == 0x80 && commands_allowed) {
        help_viewer();
        return;
    }
    if (key_group(7) == 0x01 && commands_allowed) {
        fix_snapshot();
        info_show();
        return;
    }
    if (key_group(7) == 0x02 && commands_allowed) {
        undo_snapshot();
        info_show();
        return;
    }
    if (key_group(3) == 0x10 && editor.tool != ToolCopy && commands_allowed) color_window();
    if (key_group(6) == 0x10) {
        editor.info_attr = static_cast<std::int16_t>((editor.info_attr + 8) % 9);
        info_show();
        wait_ticks(10);
    }
    if (key_direction() == DirectionUp && editor.info_row > 0) {
        clear_screen(ClearText);
        --editor.info_row;
        info_show();
        wait_ticks(10);
    }
    if (key_direction() == DirectionDown && editor.info_row < 23) {
        clear_screen(ClearText);
        ++editor.info_row;
        info_show();
        wait_ticks(10);
    }
    if (key_direction() == DirectionLeft && editor.info_col > 0) {
        clear_screen(ClearText);
        --editor.info_col;
        info_show();
        wait_ticks(10);
    }
    if (key_direction() == DirectionRight && editor.info_col < 56) {
        clear_screen(ClearText);
        ++editor.info_col;
        info_show();
        wait_ticks(10);
    }
}

void wait_ticks(std::int16_t n) {
    timer_reset();
    timer_enable(1);
    const std::int32_t target = n;
    for (;;) {
        const std::int64_t ticks = timer_ticks();
        key_flush();
        if (ticks >= target) break;
    }
    timer_enable(0);
}

void wait_release() {
    while (mouse_get(MouseLeft) || mouse_get(MouseRight)) key_flush();
    while (key_group(3) != 0 || key_group(0) != 0) key_flush();
    wait_ticks(1);
    while (key_group(3) != 0 || key_group(0) != 0) key_flush();
}

}  // namespace pela
