#include "effects/color_change.h"

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/loop_keys.h"
#include "ui/work_file.h"

namespace pela {

namespace {

constexpr std::int16_t kOutlineColor = 1;

// The strip of swatches and the part of the picture it covers.
constexpr PixelRect kStripArea{192, 72, 463, 119};
constexpr std::int16_t kSwatchLeft = 200;
constexpr std::int16_t kSwatchRight = 455;
constexpr std::int16_t kSwatchTop = 96;
constexpr std::int16_t kSwatchBottom = 111;
constexpr std::int16_t kLabelRow = 5;

// Where the two colour choices are labelled and their numbers printed.
struct ChoiceLabels {
    const char* first;
    std::int16_t first_column, first_number_column;
    const char* second;
    std::int16_t second_column, second_number_column;
};
constexpr ChoiceLabels kColorChangeLabels{"FROM:", 25, 30, "TO:", 35, 38};
constexpr ChoiceLabels kAntialiasLabels{"BULLET:", 25, 32, "TARGET:", 35, 42};

void draw_color_strip() {
    fill_box_bytes(kStripArea.x1, kStripArea.y1, kStripArea.x2, kStripArea.y2, 15);
    for (std::int16_t i = 0; i < 16; ++i) {
        const auto left = static_cast<std::int16_t>(kSwatchLeft + 16 * i);
        fill_box_bytes(left, kSwatchTop, static_cast<std::int16_t>(left + 15), kSwatchBottom, i);
        draw_box(static_cast<std::int16_t>(left - 1), kSwatchTop - 1,
                 static_cast<std::int16_t>(left + 15), kSwatchBottom + 1, 0);
    }
}

bool color_key_held() {
    for (std::int16_t g = 0; g < 6; ++g)
        if (key_group(g) != 0) return true;
    return false;
}

void print_number_at(std::int16_t column, std::int16_t number) {
    locate(column, kLabelRow);
    print_text("%d", number);
}

// The dialogue both commands share; `operation` runs on the rectangle once
// the strip has gone and the picture under it is back.
template <typename Operation>
void run_area_effect(const ChoiceLabels& labels, Operation operation) {
    // Protection and the tool are suspended for the whole command, so that the
    // restore and the operation reach every pixel whatever its colour.
    const ProtectionSuspended unprotected;
    const std::int16_t saved_tool = editor.tool;
    editor.tool = ToolSuspended;
    const auto put_back = [&] { editor.tool = saved_tool; };

    full_range();
    mouse_set_pos(editor.saved_mouse_x, editor.saved_mouse_y);
    wait_release();
    show_picture(1);
    mouse_cursor(1);

    // The way out with the pointer hidden and nothing of the strip drawn.
    const auto leave_hidden = [&] {
        full_range();
        info_show();
        mouse_cursor(1);
        put_back();
    };
    const std::optional<PixelRect> rect = pick_rectangle();
    if (!rect) {
        mouse_cursor(0);
        leave_hidden();
        return;
    }
    // Without its work file the strip does not open; nothing is drawn yet.
    if (!save_under(kStripArea.x1, kStripArea.y1, kStripArea.x2, kStripArea.y2)) {
        leave_hidden();
        return;
    }
    draw_color_strip();
    locate(labels.first_column, kLabelRow);
    text_color(0, TextBlack);
    put_string(labels.first);

    mouse_set_range(kSwatchLeft, kSwatchTop, kSwatchRight, kSwatchBottom);
    mouse_set_pos(static_cast<std::int16_t>(editor.draw_color * 16 + kSwatchLeft), 100);
    mouse_cursor(1);
    std::optional<std::int16_t> second;
    const std::optional<std::int16_t> first = pick_strip_color();
    if (first) {
        print_number_at(labels.first_number_column, *first);
        wait_release();
        locate(labels.second_column, kLabelRow);
        put_string(labels.second);
        second = pick_strip_color();
        if (second) {
            print_number_at(labels.second_number_column, *second);
            wait_release();
        }
    }

    mouse_cursor(0);
    if (!first || !second) {
        full_range();
        clear_screen(ClearText);
        static_cast<void>(
            restore_under(kStripArea.x1, kStripArea.y1, kStripArea.x2, kStripArea.y2));
    } else {
        clear_screen(ClearText);
        // When the work file failed the picture came back from memory and the
        // message has been shown: the command is abandoned, as on a cancel.
        if (restore_under(kStripArea.x1, kStripArea.y1, kStripArea.x2, kStripArea.y2))
            operation(*rect, *first, *second);
    }

    delete_under_file();
    put_back();
    full_range();
    info_show();
    mouse_cursor(1);
}

}  // namespace

void color_change() {
    run_area_effect(kColorChangeLabels, replace_color);
}

void outline_antialias() {
    run_area_effect(kAntialiasLabels, antialias_outline);
}

std::optional<PixelRect> pick_rectangle() {
    for (;;) {
        // First corner.
        std::int16_t ax = 0, ay = 0;
        for (;;) {
            editor.mouse_x = mouse_get(MouseX);
            editor.mouse_y = mouse_get(MouseY);
            info_show();
            if (mouse_get(MouseRight)) return std::nullopt;
            if (mouse_get(MouseLeft)) {
                ax = editor.mouse_x;
                ay = editor.mouse_y;
                break;
            }
        }
        mouse_cursor(0);
        xor_box(ax, ay, ax, ay, kBandPlane);
        mouse_set_pos(static_cast<std::int16_t>(ax + 1), static_cast<std::int16_t>(ay + 1));
        wait_ticks(1);
        wait_release();
        mouse_cursor(1);
        mouse_set_range(static_cast<std::int16_t>(ax + 1), static_cast<std::int16_t>(ay + 1), 639,
                        399);

        // Drag to the second corner; the band ends at (mouse_x, mouse_y).
        const RubberBand band{[ax, ay](Point end) { xor_box(ax, ay, end.x, end.y, kBandPlane); },
                              BandReadout::Both};
        if (follow_band(band) == BandEnd::Right) {
            wait_release();
            full_range();
            continue;
        }

        mouse_cursor(0);
        const PixelRect rect{ax, ay, editor.mouse_x, editor.mouse_y};
        xor_box(ax, ay, rect.x2, rect.y2, kBandPlane);
        wait_release();
        return rect;
    }
}

std::optional<std::int16_t> pick_strip_color() {
    for (;;) {
        const std::int16_t x = mouse_get(MouseX);
        key_flush();
        if (key_alone(key::Esc) || mouse_get(MouseRight)) return std::nullopt;
        std::uint8_t groups[6];
        for (std::int16_t g = 0; g < 6; ++g) groups[g] = static_cast<std::uint8_t>(key_group(g));
        const int key_color = decode_color_key(groups);
        if (key_color >= 0) {
            // The caller's wait for release covers only some of the colour
            // keys; a key still held must not also make the next choice.
            while (color_key_held()) key_flush();
            return static_cast<std::int16_t>(key_color);
        }
        if (mouse_get(MouseLeft)) {
            int color = (x - kSwatchLeft) / 16;
            if (color < 0) color = 0;
            if (color > 15) color = 15;
            return static_cast<std::int16_t>(color);
        }
    }
}

void replace_color(const PixelRect& rect, std::int16_t from, std::int16_t to) {
    for (std::int16_t x = rect.x1; x <= rect.x2; ++x)
        for (std::int16_t y = rect.y1; y <= rect.y2; ++y)
            if (get_pixel(x, y) == from) put_pixel(x, y, to);
}

void antialias_outline(const PixelRect& rect, std::int16_t bullet, std::int16_t target) {
    const auto repaint = [&](int x, int y, bool inside) {
        const auto px = static_cast<std::int16_t>(x);
        const auto py = static_cast<std::int16_t>(y);
        if (inside && get_pixel(px, py) == target) put_pixel(px, py, bullet);
    };
    for (int x = rect.x1; x <= rect.x2; ++x)
        for (int y = rect.y1; y <= rect.y2; ++y) {
            if (get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) !=
                kOutlineColor)
                continue;
            repaint(x + 1, y, x + 1 <= rect.x2);
            repaint(x, y - 1, y - 1 >= rect.y1);
            repaint(x - 1, y, x - 1 >= rect.x1);
            repaint(x, y + 1, y + 1 <= rect.y2);
        }
}

}  // namespace pela
