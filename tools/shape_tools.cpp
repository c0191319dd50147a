// PSET, LINE, BOX, BOXFILL and CIRCLE. While a shape is pending an XOR band
// on the B plane shows it; the band is erased by repeating the call that drew
// it, and only the finished shape is drawn in the drawing colour, through
// put_pixel, so protected colours stay untouched.
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "tools/tool_steps.h"
#include "tools/tools.h"
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"

namespace pela {

namespace {

void store_pointer() {
    editor.mouse_x = mouse_get(MouseX);
    editor.mouse_y = mouse_get(MouseY);
}

// The band phase of LINE from its start point s; every click draws a line
// and starts the next from its end. Returns when it is cancelled.
void line_band(Point s) {
    editor.idle = 0;
    const RubberBand band{[&s](Point end) { xor_line(s.x, s.y, end.x, end.y, kBandPlane); }};
    while (follow_band(band) == BandEnd::Left) {
        wait_release();
        mouse_cursor(0);
        band.draw(last_position());
        draw_line(s.x, s.y, editor.mouse_x, editor.mouse_y, editor.draw_color);
        s = last_position();
        xor_line(s.x, s.y, s.x, s.y, kBandPlane);
        mouse_cursor(1);
    }
    wait_release();
}

// The band phase of BOX, BOXFILL and CIRCLE: true when `shape` was drawn
// where the band ended, false when the band was cancelled.
template <typename Shape>
bool band_then_shape(const RubberBand& band, Shape shape) {
    editor.idle = 0;
    if (follow_band(band) == BandEnd::Right) {
        wait_release();
        full_range();
        return false;
    }
    full_range();
    wait_release();
    mouse_cursor(0);
    band.draw(last_position());
    shape(last_position());
    mouse_cursor(1);
    editor.idle = 1;
    return true;
}

enum class BoxKind { Outline, Filled };

// BOX and BOXFILL from corner a.
bool box_band(Point a, BoxKind kind) {
    const RubberBand band{[a](Point end) { xor_box(a.x, a.y, end.x, end.y, kBandPlane); }};
    return band_then_shape(band, [a, kind](Point end) {
        if (kind == BoxKind::Outline)
            draw_box(a.x, a.y, end.x, end.y, editor.draw_color);
        else
            fill_box(a.x, a.y, end.x, end.y, editor.draw_color);
    });
}

void box_tool(BoxKind kind) {
    for (;;) {
        editor.idle = 1;
        store_pointer();
        if (editor.mouse_x > 638 || editor.mouse_y > 398) return;  // no room for a second corner
        if (esc_held()) return;
        color_keys();
        shortcut_keys();
        if (mouse_get(MouseRight)) pick_color(editor.mouse_x, editor.mouse_y, false);
        info_show_position();
        if (!mouse_get(MouseLeft)) continue;

        const Point a = last_position();
        mouse_cursor(0);
        xor_box(a.x, a.y, a.x, a.y, kBandPlane);
        mouse_set_pos(static_cast<std::int16_t>(a.x + 1), static_cast<std::int16_t>(a.y + 1));
        mouse_set_range(static_cast<std::int16_t>(a.x + 1), static_cast<std::int16_t>(a.y + 1), 639,
                        399);
        wait_ticks(1);
        wait_release();
        mouse_cursor(1);
        if (box_band(a, kind)) return;
    }
}

// The radius read-out right after "X=%03d  Y=%03d" on the info window's first line.
void show_radius(std::int16_t r) {
    locate(static_cast<std::int16_t>(editor.info_col + 13), editor.info_row);
    text_color(0, editor.info_attr);
    print_text("R=%03d", r);
}

// CIRCLE around centre c. The radius follows the pointer's x: the pointer
// starts on the centre with radius 1.
bool circle_band(Point c) {
    const auto radius = [c](Point end) { return static_cast<std::int16_t>(end.x - c.x + 1); };
    RubberBand band{[&](Point end) { xor_circle(c.x, c.y, radius(end), kBandPlane); }};
    band.each_pass = [&] { show_radius(radius(last_position())); };
    return band_then_shape(
        band, [&](Point end) { draw_circle(c.x, c.y, radius(end), editor.draw_color); });
}

}  // namespace

void tool_pset() {
    editor.idle = 1;
    for (;;) {
        key_flush();
        Point p = pointer_position();
        if (esc_held()) return;
        color_keys();
        shortcut_keys();
        if (mouse_get(MouseRight)) {
            pick_color(p.x, p.y, true);
            return;
        }
        if (mouse_get(MouseLeft)) {
            mouse_cursor(0);
            put_pixel(p.x, p.y, editor.draw_color);
            wait_ticks(1);
            p = pointer_position();
            // Join the last pass's position to this one, so a fast drag leaves no gaps.
            if (p == last_position())
                put_pixel(p.x, p.y, editor.draw_color);
            else
                draw_line(editor.mouse_x, editor.mouse_y, p.x, p.y, editor.draw_color);
            mouse_cursor(1);
        }
        editor.mouse_x = p.x;
        editor.mouse_y = p.y;
        info_show();
    }
}

void tool_line() {
    for (;;) {
        editor.idle = 1;
        store_pointer();
        if (mouse_get(MouseRight)) pick_color(editor.mouse_x, editor.mouse_y, false);
        if (esc_held()) return;
        color_keys();
        shortcut_keys();
        info_show_position();
        if (!mouse_get(MouseLeft)) continue;

        const Point s = last_position();
        mouse_cursor(0);
        xor_line(s.x, s.y, s.x, s.y, kBandPlane);
        wait_ticks(1);
        wait_release();
        mouse_cursor(1);
        line_band(s);
    }
}

void tool_box() {
    box_tool(BoxKind::Outline);
}

void tool_boxfill() {
    box_tool(BoxKind::Filled);
}

void tool_circle() {
    for (;;) {
        editor.idle = 1;
        store_pointer();
        if (editor.mouse_x > 638 || editor.mouse_y > 398 || editor.mouse_x < 1 ||
            editor.mouse_y < 1)
            return;
        if (esc_held()) return;
        color_keys();
        shortcut_keys();
        if (mouse_get(MouseRight)) pick_color(editor.mouse_x, editor.mouse_y, false);
        info_show_position();
        if (!mouse_get(MouseLeft)) continue;

        const Point c = last_position();
        mouse_cursor(0);
        xor_circle(c.x, c.y, 1, kBandPlane);
        mouse_set_range(c.x, c.y, 639, c.y);
        wait_ticks(1);
        wait_release();
        mouse_cursor(1);
        if (circle_band(c)) return;
    }
}

}  // namespace pela
