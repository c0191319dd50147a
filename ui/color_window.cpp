/*
 * Runs the colour window as one blocking call: the picture bytes under it are saved with
 * get_block(), drawn over, and put back with put_block() after a left click. The saved block, the
 * pointer position to return to and the protect flags live in editor. Confining the pointer to the
 * swatches keeps the colour computed from its x within 0..15.
 */
#include "ui/color_window.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/mouse.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/gesture.h"
#include "ui/info_window.h"

namespace pela {

namespace {

// The window's place on the screen; swatch i starts at x 200 + 16 i.
constexpr std::int16_t kLeft = 192, kTop = 88, kRight = 463, kBottom = 119;
constexpr std::int16_t kSwatchLeft = 200, kSwatchTop = 96, kSwatchBottom = 111;
constexpr std::int16_t kMarkerTop = 90, kMarkerBottom = 94;

// Colour 0 gives 200 and colour 15 gives 440, so the last swatch ends at 455, the pointer's right
// limit.
std::int16_t swatch_x(int color) {
    return static_cast<std::int16_t>(kSwatchLeft + 16 * color);
}

// Black above a protected colour's swatch, white otherwise.
void draw_protect_marker(int color) {
    fill_box_bytes(swatch_x(color), kMarkerTop, static_cast<std::int16_t>(swatch_x(color) + 15),
                   kMarkerBottom, editor.protect[color] == 1 ? 0 : 15);
}

void draw_window() {
    fill_box_bytes(kLeft, kTop, kRight, kBottom, 15);
    for (int i = 0; i < 16; ++i) {
        const std::int16_t x = swatch_x(i);
        fill_box_bytes(x, kSwatchTop, static_cast<std::int16_t>(x + 15), kSwatchBottom,
                       static_cast<std::int16_t>(i));
        // The right edge at x + 15 is also the next swatch's left edge (x + 16 - 1), so neighbours
        // share one line.
        draw_box(static_cast<std::int16_t>(x - 1), kSwatchTop - 1,
                 static_cast<std::int16_t>(x + 15), kSwatchBottom + 1, 0);
    }
}

}  // namespace

// Returns 0 and leaves image untouched when a corner is off the screen. The caller provides the
// room: the colour window spans byte columns 24..57 and 32 rows, which takes 4 + 34 * 32 * 4 =
// 4356 bytes.
std::int16_t get_block(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                       std::uint8_t* image) {
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) return 0;
    const int first_column = std::min(x1, x2) / 8, last_column = std::max(x1, x2) / 8;
    const int top = std::min(y1, y2), rows = std::abs(y2 - y1) + 1;
    image[0] = static_cast<std::uint8_t>(first_column);
    image[1] = static_cast<std::uint8_t>(last_column);
    // A row count can exceed one byte: 400 is stored as 1 and 144.
    image[2] = static_cast<std::uint8_t>(rows >> 8);
    image[3] = static_cast<std::uint8_t>(rows & 0xFF);
    std::uint8_t* out = image + 4;
    for (int row = top; row < top + rows; ++row)
        for (int column = first_column; column <= last_column; ++column)
            for (int p = 0; p < kPlaneCount; ++p) *out++ = machine.plane_read(p)[row * 80 + column];
    return 1;
}

std::int16_t put_block(std::int16_t x, std::int16_t y, const std::uint8_t* image) {
    if (!on_screen(x, y)) return 0;
    // The stored columns give only the width, so an image may go back at another place; x is
    // rounded down to its byte.
    const int columns = image[1] - image[0] + 1;
    const int rows = image[2] << 8 | image[3];
    // An image that would reach past the right or bottom edge is refused
    // rather than written into the next row or past the page.
    if (columns < 1 || x / 8 + columns > 80 || y + rows > 400) return 0;
    const std::uint8_t* in = image + 4;
    for (int row = y; row < y + rows; ++row)
        for (int column = x / 8; column < x / 8 + columns; ++column)
            for (int p = 0; p < kPlaneCount; ++p) machine.plane(p)[row * 80 + column] = *in++;
    return 1;
}

void color_window() {
    // A failed allocation returns before the screen or the pointer has been changed.
    editor.color_window_buffer.reset(new (std::nothrow) std::uint8_t[kColorWindowBufferBytes]);
    if (!editor.color_window_buffer) return;

    {
        // The outlines go through put_pixel: protection is suspended while they are drawn.
        const ProtectionSuspended unprotected;
        wait_release();
        editor.saved_mouse_x = mouse_get(MouseX);
        editor.saved_mouse_y = mouse_get(MouseY);
        mouse_cursor(0);
        clear_screen(ClearText);
        get_block(kLeft, kTop, kRight, kBottom, editor.color_window_buffer.get());
        draw_window();
        mouse_set_range(kSwatchLeft, kSwatchTop, 455, kSwatchBottom);
        mouse_set_pos(swatch_x(editor.draw_color), 100);
    }
    // The markers take their colour from editor.protect, so they wait until the suspension has
    // ended.
    for (int i = 0; i < 16; ++i) draw_protect_marker(i);
    mouse_cursor(1);

    int k = 0;
    for (;;) {
        // x 250 gives 50 / 16 = 3; the limits 200 and 455 give 0 and 15.
        k = (mouse_get(MouseX) - kSwatchLeft) / 16;
        if (mouse_get(MouseRight)) {
            editor.protect[k] = editor.protect[k] == 1 ? 0 : 1;
            draw_protect_marker(k);
            // Without this wait a held button would toggle the flag again on the next pass.
            wait_release();
        }
        if (mouse_get(MouseLeft)) break;
    }

    mouse_cursor(0);
    editor.draw_color = static_cast<std::int16_t>(k);
    put_block(kLeft, kTop, editor.color_window_buffer.get());
    editor.color_window_buffer.reset();
    wait_release();
    // The range is widened first because the saved position may lie outside the swatches.
    full_range();
    mouse_set_pos(editor.saved_mouse_x, editor.saved_mouse_y);
    clear_screen(ClearText);
    editor.mouse_x = editor.saved_mouse_x;
    editor.mouse_y = editor.saved_mouse_y;
    info_show();
    mouse_cursor(1);
}

}  // namespace pela
