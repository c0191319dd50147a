#include "ui/loop_keys.h"

#include "platform/keyboard.h"
#include "platform/text_output.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/color_window.h"
#include "ui/help_viewer.h"
#include "ui/info_window.h"
#include "ui/snapshot.h"

namespace pela {

namespace {

constexpr int kCtrlGroup = 14;
constexpr int kCtrlBit = 0x10;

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

}  // namespace

bool ctrl_held() {
    return (key_group(kCtrlGroup) & kCtrlBit) != 0;
}

int decode_color_key(const std::uint8_t (&groups)[6]) {
    for (const ColorKey& k : kColorKeys)
        if (groups[k.group] == k.value) return k.color;
    return -1;
}

void color_keys() {
    key_flush();
    std::uint8_t groups[6];
    for (int g = 0; g < 6; ++g)
        groups[g] = static_cast<std::uint8_t>(key_group(static_cast<std::int16_t>(g)));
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

}  // namespace pela
