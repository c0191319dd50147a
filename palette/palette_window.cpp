/*
 * Lets the user pick a palette group and change its red, green and blue levels with the mouse,
 * over a picture area that is saved first and put back at the end. After drawing, a loop polls the
 * mouse and hands each press to a click handler, which works out from the position alone what was
 * hit. Edits go straight into the shared editor palettes and the loaded colours, so closing the
 * window keeps them. Pixel bounds in the click code and text columns in the drawing code describe
 * the same layout and must change together.
 */
#include "palette/palette_window.h"

#include <array>

#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "raster/graphics.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/work_file.h"

namespace pela {

namespace {

// The window's rectangle: text columns 24..57, rows 7..11.
constexpr std::int16_t kLeft = 192, kTop = 112, kRight = 463, kBottom = 191;
constexpr std::int16_t kTitleRow = 7;
constexpr std::int16_t kSwatchTop = 128, kSwatchBottom = 143;
constexpr std::int16_t kFirstLevelRow = 9;  // R, then G and B below it

// The order is that of the rows on screen: level_row adds the value to kFirstLevelRow, so G (1)
// lands on row 10.
enum class Channel { R, G, B };

PaletteGroup& current_group() {
    return editor.palettes[editor.palette_group];
}

// Gives a reference into the group, so change_level writes the stored level through it.
std::array<std::int16_t, 16>& levels_of(PaletteGroup& group, Channel channel) {
    switch (channel) {
        case Channel::R:
            return group.r;
        case Channel::G:
            return group.g;
        default:
            return group.b;
    }
}

std::int16_t level_row(Channel channel) {
    return static_cast<std::int16_t>(kFirstLevelRow + static_cast<int>(channel));
}

// Two text cells per entry keep the digits under their swatch: k = 3 gives column 32, pixel 256,
// which is also 208 + 16 * 3.
std::int16_t level_column(int k) {
    return static_cast<std::int16_t>(26 + 2 * k);
}

void load_entry(int k) {
    load_palette_entry(current_group(), k);
}

void print_level(Channel channel, int k) {
    locate(level_column(k), level_row(channel));
    // One hexadecimal digit after a blank: "15" beside "15" would run together.
    print_text("%2X", levels_of(current_group(), channel)[k]);
}

void print_levels_of(int k) {
    for (Channel channel : {Channel::R, Channel::G, Channel::B}) print_level(channel, k);
}

void print_all_levels() {
    for (int k = 0; k < 16; ++k) print_levels_of(k);
}

// Leaves plain black text set, which the labels and levels printed afterwards rely on. Printing
// the title again also wipes out a word shown in reverse.
void print_title() {
    locate(24, kTitleRow);
    text_color(0, TextBlack);
    // ×, ALLSET and RESET are clicked where they stand.
    // room: same
    print_text(tr("×  パレット組 No %1d   ALLSET RESET"), editor.palette_group);
}

// Shows one word of the title in reverse while its action runs.
void flash_word(std::int16_t column, const char* word) {
    locate(column, kTitleRow);
    text_color(1, TextBlack);
    put_string(word);
    text_color(0, TextBlack);
}

// A swatch's outline reaches one column past the swatch, into the next one;
// for the last swatch that column lies outside the window and is left out.
void draw_swatch_outline(std::int16_t x1, std::int16_t x2) {
    const auto right = static_cast<std::int16_t>(x2 > kRight ? kRight : x2);
    draw_line(x1, kSwatchTop, right, kSwatchTop, 0);
    draw_line(x1, kSwatchBottom, right, kSwatchBottom, 0);
    draw_line(x1, kSwatchTop, x1, kSwatchBottom, 0);
    if (x2 <= kRight) draw_line(x2, kSwatchTop, x2, kSwatchBottom, 0);
}

void draw_window() {
    fill_box_bytes(kLeft, kTop, kRight, kBottom, 15);
    mouse_set_range(kLeft, kTop, kRight, kBottom);
    mouse_set_pos(200, 120);
    print_title();
    const char* const labels[] = {"Ｒ", "Ｇ", "Ｂ"};
    for (int i = 0; i < 3; ++i) {
        locate(24, static_cast<std::int16_t>(kFirstLevelRow + i));
        put_string(labels[i]);
    }
    for (int k = 0; k < 16; ++k) {
        const auto x = static_cast<std::int16_t>(208 + 16 * k);
        fill_box_bytes(x, kSwatchTop, static_cast<std::int16_t>(x + 15), kSwatchBottom,
                       static_cast<std::int16_t>(k));
        // Drawn after the fill, because each swatch's fill covers the right edge of the one
        // before: column 224 is painted over by swatch 1 and drawn again as its left edge.
        draw_swatch_outline(x, static_cast<std::int16_t>(x + 16));
        print_levels_of(k);
    }
    show_graphics(1);
}

// Stepping back is done by passing kPaletteGroups - 1, so the remainder never sees a negative
// number.
void step_group(int step, bool pause) {
    editor.palette_group =
        static_cast<std::int16_t>((editor.palette_group + step) % kPaletteGroups);
    for (int k = 0; k < 16; ++k) {
        load_entry(k);
        print_levels_of(k);
    }
    wait_release();
    if (pause) wait_ticks(5);
    print_title();
}

// The current group gets its own values back, so the loaded colours stay right and no entry needs
// loading.
void all_set() {
    flash_word(46, "ALLSET");
    const PaletteGroup source = current_group();
    for (PaletteGroup& group : editor.palettes) {
        group = source;
        print_all_levels();
    }
    wait_release();
    wait_ticks(5);
    print_title();
}

void reset_all() {
    flash_word(52, " RESET");
    for (PaletteGroup& group : editor.palettes) group = default_palette;
    print_all_levels();
    for (int k = 0; k < 16; ++k) load_entry(k);
    wait_release();
    wait_ticks(5);
    print_title();
}

// Expects x from 208 to 463, which the mouse range and handle_click ensure, so k stays within
// 0..15. A click at (250, 165) gives k = 42 / 16 = 2 and channel G. Levels stop at 0 and 15
// instead of wrapping.
void change_level(std::int16_t x, std::int16_t y, int delta) {
    const int k = (x - 208) / 16;
    const Channel channel = y < 160 ? Channel::R : y < 176 ? Channel::G : Channel::B;
    std::int16_t& level = levels_of(current_group(), channel)[k];
    int changed = level + delta;
    if (changed > 15) changed = 15;
    if (changed < 0) changed = 0;
    level = static_cast<std::int16_t>(changed);
    for (int j = 0; j < 16; ++j) {
        print_level(channel, j);
        load_entry(j);
    }
    // Holding the button changes the level by one step only.
    wait_release();
}

// One click; false when it closes the window.
bool handle_click(std::int16_t x, std::int16_t y, bool left) {
    // On the title row, x up to 207 is the × (left closes, right steps back), up to 367 the group
    // number, up to 415 ALLSET, and beyond that RESET. Swatches ignore clicks.
    if (y >= kTop && y <= 127) {
        if (x <= 207) {
            if (left) return false;
            step_group(kPaletteGroups - 1, false);
        } else if (x <= 367) {
            if (left)
                step_group(1, true);
            else
                step_group(kPaletteGroups - 1, false);
        } else if (x <= 415) {
            if (left) all_set();
        } else if (left) {
            reset_all();
        }
    } else if (y >= 144 && x >= 208) {
        change_level(x, y, left ? 1 : -1);
    }
    return true;
}

}  // namespace

void palette_window() {
    // A button still held from before would otherwise count as the first click.
    wait_release();
    show_picture(1);
    clear_screen(ClearText);
    const ProtectionSuspended unprotected;
    const auto close = [] {
        full_range();
        mouse_cursor(1);
    };
    // Without its work file the window does not open; nothing is drawn yet.
    if (!save_under(kLeft, kTop, kRight, kBottom)) {
        close();
        return;
    }
    draw_window();

    for (;;) {
        mouse_cursor(1);
        const std::int16_t x = mouse_get(MouseX);
        const std::int16_t y = mouse_get(MouseY);
        const bool left = mouse_get(MouseLeft) != 0;
        const bool right = mouse_get(MouseRight) != 0;
        if (!left && !right) continue;
        mouse_cursor(0);
        // With both buttons down, the click counts as left.
        if (!handle_click(x, y, left)) break;
    }

    clear_screen(ClearText);
    // A failed read has already brought the pixels back from memory and said so.
    static_cast<void>(restore_under(kLeft, kTop, kRight, kBottom));
    // Must follow restore_under, which reads this file.
    delete_under_file();
    close();
}

}  // namespace pela
