/*
 * Polls held keys and turns them into colour changes, commands and moves of the read-out. Colour
 * keys are sampled as six groups of bits and looked up in a table; CTRL makes the result a palette
 * group. The shortcut pass informs the history first, then answers a waiting window command, then
 * tests the keys. Commands need an idle editor outside zoom, while SPACE and the direction keys
 * work without that condition.
 */
#include "ui/loop_keys.h"

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/text_output.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/color_window.h"
#include "ui/help_viewer.h"
#include "ui/history_keeper.h"
#include "ui/info_window.h"
#include "ui/snapshot.h"
#include "ui/window_commands.h"

namespace pela {

namespace {

// The colour keys in their test order. A key counts only when it is alone in
// its group.
struct ColorKey {
    // code / 8 is the group and code % 8 the bit; codes must stay below 48, as only groups 0..5
    // are sampled.
    int code;
    int color;
};
constexpr ColorKey kColorKeys[] = {
    {key::Digit0, 0},     {key::Digit1, 1},     {key::Digit1 + 1, 2}, {key::Digit1 + 2, 3},
    {key::Digit1 + 3, 4}, {key::Digit1 + 4, 5}, {key::Digit1 + 5, 6}, {key::Digit1 + 6, 7},
    {key::Digit1 + 7, 8}, {key::Digit1 + 8, 9}, {key::A, 10},         {key::B, 11},
    {key::C, 12},         {key::D, 13},         {key::E, 14},         {key::F, 15},
};

}  // namespace

bool ctrl_held() {
    return key_held(key::Ctrl);
}

int decode_color_key(const std::uint8_t (&groups)[6]) {
    // This is equality, not a bit test: for code 10, groups[1] must be exactly 4, and a second key
    // in that group spoils the match.
    for (const ColorKey& k : kColorKeys)
        if (groups[k.code / 8] == 1 << (k.code % 8)) return k.color;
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
        // With CTRL only 0..9 select a palette group, so A to F do nothing.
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
    history_rest(commands_allowed && !machine.mouse.left && !machine.mouse.right);
    // A window key's command waits until no button is held.
    if (machine.window_command != WindowCommandNone && commands_allowed && !machine.mouse.left &&
        !machine.mouse.right) {
        answer_window_command();
        return;
    }
    if (key_alone(key::Help) && commands_allowed) {
        help_viewer();
        return;
    }
    if (key_alone(key::Ins) && commands_allowed) {
        fix_snapshot();
        info_show();
        return;
    }
    if (key_alone(key::Del) && commands_allowed) {
        undo_snapshot();
        info_show();
        return;
    }
    if (key_alone(key::Return) && editor.tool != ToolCopy && commands_allowed) color_window();
    if (key_alone(key::Space)) {
        // Adding 8 modulo 9 steps down by one: 7 gives 6, 0 gives 8 (hidden), 8 gives 7.
        editor.info_attr = static_cast<std::int16_t>((editor.info_attr + 8) % 9);
        info_show();
        wait_ticks(10);
    }
    if (key_direction() == DirectionUp && editor.info_row > 0) {
        // Without this the read-out would also stay at its old place.
        clear_screen(ClearText);
        --editor.info_row;
        info_show();
        wait_ticks(10);
    }
    // Row 23 is the last start, because the second line then stands on row 24.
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
