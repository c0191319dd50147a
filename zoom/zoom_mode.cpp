/*
 * Lets the user pick a 64 x 64 part of the picture and paint it enlarged. zoom_mode runs the whole
 * visit: a rubber band gives the corner, the picture is copied to page 1, the zoom screen is built
 * over page 0, zoom_edit loops until END, and page 1 is copied back. In between, page 1 holds the
 * real pixels and page 0 an enlarged view, so a painted pixel goes to both. Drawing goes to the
 * access page selected last, so each visit to PageSnapshot ends by selecting PagePicture again.
 */
#include "zoom/zoom_mode.h"

#include <algorithm>
#include <array>

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"
#include "ui/snapshot.h"

namespace pela {

namespace {

constexpr int kRegion = 64;  // picture pixels a side
constexpr int kScale = 4;
// The largest corner that keeps the whole region on the 640 x 400 screen: 576 + 63 = 639 across
// and 336 + 63 = 399 down.
constexpr std::int16_t kMaxCornerX = 576;
constexpr std::int16_t kMaxCornerY = 336;
constexpr std::int16_t kStripTop = 384;

// A text button and the pointer area that presses it.
struct Button {
    std::int16_t x1, y1, x2, y2;
    // The label's text cell, counted from 0 in cells of 8 x 16 pixels. It must agree with the
    // pixel area above: column 10, row 20 starts at x = 80, y = 320.
    std::int16_t column, row;
    const char* label;
    std::int16_t dx, dy;  // how far one press scrolls the region
};
constexpr Button kScrollButtons[] = {
    {80, 320, 119, 335, 10, 20, " ↑ ", 0, -16},
    {80, 352, 119, 367, 10, 22, " ↓ ", 0, 16},
    {64, 336, 95, 351, 8, 21, " ← ", -16, 0},
    {96, 336, 127, 351, 12, 21, " → ", 16, 0},
};
constexpr Button kEndButton{152, 336, 191, 351, 19, 21, " END ", 0, 0};

bool pressed(const Button& b, int x, int y) {
    return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
}

// The 64 x 64 rubber band; drawing it twice at one place erases it, and one
// that would not fit the screen is refused both times.
void toggle_band(std::int16_t x, std::int16_t y) {
    xor_box(x, y, static_cast<std::int16_t>(x + kRegion - 1),
            static_cast<std::int16_t>(y + kRegion - 1), kBandPlane);
}

// Cell (2, 3) covers screen pixels 8..11 across and 12..15 down.
void fill_view_cell(int i, int j, std::int16_t c) {
    fill_zoom_cell(static_cast<std::int16_t>(kScale * i), static_cast<std::int16_t>(kScale * j),
                   static_cast<std::int16_t>(kScale * j + kScale - 1), c);
}

// The region is read from page 1 first and then drawn on page 0: the same
// cells as reading and filling one at a time, without switching pages 8192 times.
void fill_view(std::int16_t zx, std::int16_t zy) {
    std::array<std::array<ColorIndex, kRegion>, kRegion> colors{};
    select_pages(PageSnapshot, 0);
    for (int i = 0; i < kRegion; ++i)
        for (int j = 0; j < kRegion; ++j)
            colors[i][j] =
                get_pixel(static_cast<std::int16_t>(zx + i), static_cast<std::int16_t>(zy + j));
    // The cells are written to the access page, so page 0 must be selected before the second loop;
    // callers get it back selected.
    select_pages(PagePicture, 0);
    for (int i = 0; i < kRegion; ++i)
        for (int j = 0; j < kRegion; ++j) fill_view_cell(i, j, colors[i][j]);
}

void build_zoom_screen(std::int16_t zx, std::int16_t zy) {
    select_pages(PagePicture, 0);
    clear_screen(ClearBoth);
    fill_box_bytes(0, 0, 255, 399, 15);
    draw_line(256, 0, 256, 399, 15);
    fill_view(zx, zy);
    // Keeps the pointer in the left 256 columns, which hold the view, the buttons and the palette
    // strip.
    mouse_set_range(0, 0, 255, 399);
    for (std::int16_t i = 0; i < 16; ++i) {
        const auto x = static_cast<std::int16_t>(16 * i);
        fill_box_bytes(x, kStripTop, static_cast<std::int16_t>(x + 15), 398, i);
        draw_box(x, kStripTop - 1, static_cast<std::int16_t>(x + 16), 399, 15);
    }
    draw_zoom_status(zx, zy);
    // The last palette cell has the same colour as the frame, so an outline in colour 0 sets it
    // apart.
    draw_box(241, 384, 255, 398, 0);
    mouse_set_pos(0, 0);
    mouse_cursor(1);
}

// Blanks the label while the view is redrawn, as a sign of the press; draw_zoom_status then paints
// the button in its usual look. The corner is changed in the caller's variables.
void scroll(const Button& b, std::int16_t& zx, std::int16_t& zy) {
    text_color(1, editor.info_attr);
    locate(b.column, b.row);
    put_string("    ");
    // A step that would pass the edge is cut short: from 570, +16 gives 576, so corners need not
    // stay multiples of 16.
    zx = static_cast<std::int16_t>(std::clamp(zx + b.dx, 0, static_cast<int>(kMaxCornerX)));
    zy = static_cast<std::int16_t>(std::clamp(zy + b.dy, 0, static_cast<int>(kMaxCornerY)));
    draw_zoom_view(zx, zy);
    text_color(0, editor.info_attr);
    locate(b.column, b.row);
    put_string(b.label);
    draw_zoom_status(zx, zy);
}

int held_color_key() {
    std::uint8_t groups[6];
    for (std::int16_t g = 0; g < 6; ++g) groups[g] = static_cast<std::uint8_t>(key_group(g));
    return decode_color_key(groups);
}

}  // namespace

void fill_zoom_cell(std::int16_t x, std::int16_t y1, std::int16_t y2, std::int16_t c) {
    if (x < 0 || x > 639 || y1 < 0 || y2 > 399) return;
    const int column = x / 8;
    // A byte holds eight pixels, the leftmost in the top bit, so a cell is one half of it: x = 12
    // is byte 1, mask 0x0F. This is why x must be a multiple of 4.
    const auto mask = static_cast<std::uint8_t>(x % 8 < 4 ? 0xF0 : 0x0F);
    for (int p = 0; p < kPlaneCount; ++p) {
        Plane& plane = machine.plane(p);
        // Plane p takes bit p of the colour: for c = 5, planes 0 and 2 are set and plane 1 is
        // cleared.
        const bool set = ((c >> p) & 1) != 0;
        for (int y = y1; y <= y2; ++y) {
            std::uint8_t& byte = plane[y * kBytesPerRow + column];
            byte = static_cast<std::uint8_t>(set ? byte | mask : byte & ~mask);
        }
    }
}

void draw_zoom_view(std::int16_t zx, std::int16_t zy) {
    mouse_cursor(0);
    fill_view(zx, zy);
    mouse_cursor(1);
}

void draw_zoom_status(std::int16_t zx, std::int16_t zy) {
    text_cursor(0);
    text_color(0, editor.info_attr);
    locate(2, 17);
    print_text("AREA(%03d,%03d)-(%03d,%03d)", zx, zy, zx + 63, zy + 63);
    locate(2, 18);
    print_text("COLOR %1X   X=%03d   Y=%03d", editor.draw_color, zx + editor.mouse_x / 4,
               zy + editor.mouse_y / 4);
    text_color(1, editor.info_attr);
    locate(10, 20);
    put_string(" ↑ ");
    locate(10, 22);
    put_string(" ↓ ");
    locate(8, 21);
    put_string(" ←  → ");
    locate(kEndButton.column, kEndButton.row);
    put_string(kEndButton.label);
    select_pages(PagePicture, 0);
    // A protected colour gets a bar in colour 0 above its palette cell; for the others colour 15
    // blends into the background.
    for (std::int16_t i = 0; i < 16; ++i)
        fill_box_bytes(static_cast<std::int16_t>(16 * i), 378,
                       static_cast<std::int16_t>(16 * i + 15), 382,
                       editor.protect[i] == 1 ? 0 : 15);
}

std::int16_t zoom_edit(std::int16_t zx, std::int16_t zy) {
    editor.info_attr = 0;
    text_display(1);
    for (;;) {
        mouse_cursor(1);
        editor.mouse_x = mouse_get(MouseX);
        editor.mouse_y = mouse_get(MouseY);
        key_flush();
        if (key_alone(key::Space)) {
            // Adding 7 modulo 8 steps down by one and wraps: 0, 7, 6 and so on. The wait below
            // slows the steps while the key is held.
            editor.info_attr = static_cast<std::int16_t>((editor.info_attr + 7) % 8);
            draw_zoom_status(zx, zy);
            wait_ticks(10);
        }
        if (const int color = held_color_key(); color >= 0) {
            editor.draw_color = static_cast<std::int16_t>(color);
            draw_zoom_status(zx, zy);
        }
        const std::int16_t x = editor.mouse_x;
        const std::int16_t y = editor.mouse_y;
        const bool left = mouse_get(MouseLeft) != 0;
        const bool right = mouse_get(MouseRight) != 0;
        if (left && pressed(kEndButton, x, y)) {
            mouse_cursor(0);
            clear_screen(ClearText);
            return 0;
        }
        if (x >= 256) continue;
        if (y >= kStripTop) {
            if (left) {
                mouse_cursor(0);
                editor.draw_color = static_cast<std::int16_t>(x / 16);
                draw_zoom_status(zx, zy);
                mouse_cursor(1);
            }
            if (right) {
                mouse_cursor(0);
                editor.protect[x / 16] =
                    static_cast<std::int16_t>(editor.protect[x / 16] == 0 ? 1 : 0);
                draw_zoom_status(zx, zy);
                // Without this wait, a held button would flip the flag on every pass.
                wait_release();
                mouse_cursor(1);
            }
        }
        // There is no wait for release, so holding a button keeps scrolling.
        if (left)
            for (const Button& b : kScrollButtons)
                if (pressed(b, x, y)) scroll(b, zx, zy);
        if (y >= 256) continue;

        // In the view: one picture pixel per pass.
        const auto px = static_cast<std::int16_t>(zx + x / kScale);
        const auto py = static_cast<std::int16_t>(zy + y / kScale);
        draw_zoom_status(zx, zy);
        if (right) {
            mouse_cursor(0);
            select_pages(PageSnapshot, 0);
            editor.draw_color = get_pixel(px, py);
            draw_zoom_status(zx, zy);
            select_pages(PagePicture, 0);
            mouse_cursor(1);
        }
        if (left) {
            mouse_cursor(0);
            select_pages(PageSnapshot, 0);
            const ColorIndex c = get_pixel(px, py);
            // Protection goes by the colour already in the picture, not the one being painted.
            if (editor.protect[c] == 0) {
                put_pixel(px, py, editor.draw_color);
                select_pages(PagePicture, 0);
                fill_view_cell(x / kScale, y / kScale, editor.draw_color);
            }
            // Needed for a protected pixel too, where the branch above has not switched back from
            // page 1.
            select_pages(PagePicture, 0);
            mouse_cursor(1);
        }
    }
}

void zoom_mode(std::int16_t x, std::int16_t y) {
    editor.zoom_active = 1;
    clear_screen(ClearText);
    std::int16_t zx = 0, zy = 0;
    const std::int16_t saved_attr = editor.info_attr;
    {
        // Ends with this block, before zoom_edit starts testing editor.protect.
        const ProtectionSuspended unprotected;

        mouse_set_range(0, 0, kMaxCornerX, kMaxCornerY);
        mouse_set_pos(x, y);
        show_picture(1);
        editor.mouse_x = x;
        editor.mouse_y = y;

        // Choose the region with a rubber band that follows the pointer.
        wait_release();
        toggle_band(editor.mouse_x, editor.mouse_y);
        RubberBand band{[](Point corner) { toggle_band(corner.x, corner.y); }};
        band.hide_pointer = false;
        // Ending with the right button cancels before the picture is copied, so just the pointer
        // range and zoom_active are put back.
        if (follow_band(band) == BandEnd::Right) {
            full_range();
            wait_release();
            editor.zoom_active = 0;
            return;
        }

        clear_screen(ClearText);
        // Erases the band, which would otherwise be copied into page 1 as part of the picture.
        toggle_band(editor.mouse_x, editor.mouse_y);
        // Must come before build_zoom_screen, which clears page 0.
        copy_page(PagePicture, PageSnapshot);
        zx = editor.mouse_x;
        zy = editor.mouse_y;

        build_zoom_screen(zx, zy);
    }
    // The click that chose the region must not also paint the view's first cell.
    wait_release();
    zoom_edit(zx, zy);

    mouse_cursor(0);
    copy_page(PageSnapshot, PagePicture);
    // zoom_edit sets this to 0 and the space key changes it, so it is restored before the info
    // window is drawn.
    editor.info_attr = saved_attr;
    select_pages(PagePicture, 0);
    editor.zoom_active = 0;
    info_show_position();
    mouse_cursor(1);
}

}  // namespace pela
