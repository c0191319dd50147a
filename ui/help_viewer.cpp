/*
 * Shows the help pages in a loop on the text plane with the picture hidden; each pass draws title,
 * body and footer, then blocks until a mouse button turns the page or ends the loop.
 */
#include "ui/help_viewer.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/info_window.h"

namespace pela {

void help_page_header(int n) {
    clear_screen(ClearText);
    text_color(0, TextCyan);
    print_text(tr("PELA.EXE 説明  (%d)\n"), n);
    text_color(0, TextWhite);
}

std::int16_t help_wait_click() {
    locate(0, 23);
    text_color(0, TextWhite);
    // room: 79
    put_string(tr("左クリック:次ページ     右クリック:ヘルプを終わる"));
    std::int16_t result = 0;
    for (;;) {
        // Keys typed while the page is up are discarded; the mouse buttons alone answer.
        key_flush();
        if (mouse_get(MouseLeft)) {
            result = 1;
            break;
        }
        if (mouse_get(MouseRight)) {
            result = 0;
            break;
        }
    }
    // One press turns one page: the next wait must not find this button still down.
    wait_release();
    return result;
}

void help_viewer() {
    // The click that chose HELP in the menu may still be held: it must not
    // also turn the first page.
    wait_release();
    mouse_cursor(0);
    show_picture(0);
    int page = 1;
    for (;;) {
        help_page_header(page);
        put_string(tr(help_page_text(page)));
        if (help_wait_click() == 0) break;
        // Pages count from 1: 7 % 8 + 1 gives 8.
        page = page % kHelpPages + 1;
    }
    clear_screen(ClearText);
    load_palette_entry(editor.palettes[editor.palette_group], 0);
    info_show();
    show_graphics(1);
    mouse_cursor(1);
}

}  // namespace pela
