/*
 * Prints the two-line read-out from the editor's state and switches the screen between picture and
 * text. The full and the position-only update share one routine for the first line, so both place
 * and colour it alike. Turning the picture back on ends by printing the read-out again, since the
 * text plane was just cleared.
 */
#include "ui/info_window.h"

#include "platform/text_output.h"
#include "raster/graphics.h"
#include "state/editor_state.h"

namespace pela {

namespace {

constexpr const char* kToolNames[7] = {"PSET   ", "LINE   ", "BOX    ", "BOXFILL",
                                       "CIRCLE ", "PAINT  ", "COPY   "};

// The info window's first line: the text cursor off, the text plane on or off
// as the attribute says, then the position (and the drawing colour when idle).
void show_first_line() {
    text_cursor(0);
    // Attribute 8 is the hidden state: the text is still printed, but its plane is off.
    text_display(editor.info_attr == 8 ? 0 : 1);
    text_color(0, editor.info_attr);
    locate(editor.info_col, editor.info_row);
    if (editor.idle == 1)
        print_text("X=%03d  Y=%03d DRAW=%1X", editor.mouse_x, editor.mouse_y, editor.draw_color);
    else
        print_text("X=%03d  Y=%03d       ", editor.mouse_x, editor.mouse_y);
}

}  // namespace

const char* tool_display_name(int tool) {
    // Seven blanks keep the field's width when the number has no entry in the table.
    if (tool < 0 || tool > 6) return "       ";
    return kToolNames[tool];
}

void info_show() {
    show_first_line();
    locate(editor.info_col, static_cast<std::int16_t>(editor.info_row + 1));
    if (editor.idle == 1)
        print_text("PALET=%1X     %s", editor.palette_group, tool_display_name(editor.tool));
    else
        print_text("                      ");
}

void info_show_position() {
    show_first_line();
}

void info_reset() {
    clear_screen(ClearBoth);
    info_show();
}

// Values other than 0 and 1 change nothing.
void show_picture(std::int16_t on) {
    if (on == 0) {
        show_graphics(0);
        set_palette_entry(0, 0, 0, 0);
        clear_screen(ClearText);
        text_color(0, 7);
        text_display(1);
    } else if (on == 1) {
        show_graphics(1);
        clear_screen(ClearText);
        load_palette_entry(editor.palettes[editor.palette_group], 0);
        info_show();
    }
}

}  // namespace pela
