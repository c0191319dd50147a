/*
 * Copies whole graphics pages to keep or bring back the picture, and clears the picture after a
 * question. Both copies go through one helper that clears the text and hides the pointer while the
 * planes change.
 */
#include "ui/snapshot.h"

#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "platform/virtual_machine.h"
#include "ui/confirm.h"

namespace pela {

void copy_page(GraphicsPage from, GraphicsPage to) {
    machine.pages[to].planes = machine.pages[from].planes;
    ++machine.change_count;
    select_pages(0, 0);
}

namespace {

void copy_with_pointer_hidden(GraphicsPage from, GraphicsPage to) {
    mouse_cursor(0);
    clear_screen(ClearText);
    show_graphics(1);
    copy_page(from, to);
    mouse_cursor(1);
}

}  // namespace

void fix_snapshot() {
    copy_with_pointer_hidden(PagePicture, PageSnapshot);
}

void undo_snapshot() {
    copy_with_pointer_hidden(PageSnapshot, PagePicture);
}

void clear_screen_command() {
    mouse_cursor(0);
    clear_screen(ClearText);
    locate(0, 0);
    text_color(0, TextWhite);
    // room: 79
    put_string(tr("画面全体をクリアします。\n"));
    // Any answer but 1 leaves the picture alone; the text is cleared either way.
    if (ask_yes_no() == 1) {
        select_pages(0, 0);
        clear_planes();
    }
    clear_screen(ClearText);
    mouse_cursor(1);
}

}  // namespace pela
