#include "ui/confirm.h"

#include <deque>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"

namespace pela {

namespace {

// Half-width kana typed on the Y and N keys while kana mode is on.
constexpr std::uint8_t kKanaOnY = 0xDD;
constexpr std::uint8_t kKanaOnN = 0xD0;

bool (*quit_check)() = nullptr;

// Everything the close question changes, taken before it and put back
// after a no.
struct ScreenUnderQuestion {
    TextPlane text;
    TextPlane scratch;  // the plane of the console copy below (never shown)
    TextConsole console{scratch};
    bool graphics_shown = false, text_shown = true, true_color_shown = false;
    MouseHardware mouse;
    bool timer_hooked = false;
    std::uint64_t tick_base_us = 0;
    std::uint32_t tick_count = 0;
    std::deque<std::uint8_t> keyboard_buffer;
    std::int16_t idle = 0;

    void take() {
        text = machine.text;
        console.copy_state_from(machine.console);
        graphics_shown = machine.graphics_shown;
        text_shown = machine.text_shown;
        true_color_shown = machine.true_color_shown;
        mouse = machine.mouse;
        timer_hooked = machine.timer_hooked;
        tick_base_us = machine.tick_base_us;
        tick_count = machine.tick_count;
        keyboard_buffer = machine.keyboard_buffer;
        idle = editor.idle;
    }

    void give_back() const {
        machine.text = text;
        machine.console.copy_state_from(console);
        machine.graphics_shown = graphics_shown;
        machine.text_shown = text_shown;
        machine.true_color_shown = true_color_shown;
        // The buttons and keys are the host's; the rest is the program's.
        const bool left = machine.mouse.left, right = machine.mouse.right;
        machine.mouse = mouse;
        machine.mouse.left = left;
        machine.mouse.right = right;
        machine.timer_hooked = timer_hooked;
        machine.tick_base_us = tick_base_us;
        machine.tick_count = tick_count;
        machine.keyboard_buffer = keyboard_buffer;
        editor.idle = idle;
        ++machine.change_count;
        ++machine.pointer_changes;
        ++machine.text_writes;
        machine.backend->pointer_moved_by_program();
    }
};

}  // namespace

bool ask_close_question() {
    ScreenUnderQuestion under;
    under.take();
    editor.idle = 0;
    machine.true_color_shown = false;
    show_graphics(0);
    text_display(1);
    text_cursor(0);
    machine.mouse.range_x1 = machine.mouse.range_y1 = 0;
    machine.mouse.range_x2 = kScreenWidth - 1;
    machine.mouse.range_y2 = kScreenHeight - 1;
    const bool yes = confirm_quit() == 1;
    if (yes && !quit_check) return true;
    // The answer's buttons are let go before the program reads them again.
    wait_release();
    under.give_back();
    // What more there is to ask (the viewer's moved positions) is asked over
    // the screen it is about; its own no puts that screen right.
    return yes && quit_check();
}

void set_quit_check(bool (*check)()) {
    quit_check = check;
}

int decode_yes_no(std::uint8_t key, bool left_button, bool right_button) {
    int answer = -1;
    if (key == 'Y' || key == 'y' || key == kKanaOnY || left_button) answer = 1;
    // No is tested last, so a pass that sees both answers no.
    if (key == 'N' || key == 'n' || key == kKanaOnN || right_button) answer = 0;
    return answer;
}

std::int16_t ask_yes_no() {
    wait_release();
    beep();
    // room: 78 (a row of its own; the answer follows)
    put_string(tr("よろしいですか(y/n)?"));
    text_cursor(1);
    key_flush();
    int answer = -1;
    while (answer < 0) {
        const std::uint8_t key = key_poll();
        const bool left = mouse_get(MouseLeft) != 0;
        const bool right = mouse_get(MouseRight) != 0;
        answer = decode_yes_no(key, left, right);
    }
    put_string(answer == 1 ? "Y" : "N");
    text_cursor(0);
    wait_release();
    wait_ticks(30);
    return static_cast<std::int16_t>(answer);
}

std::int16_t confirm_quit() {
    mouse_cursor(0);
    clear_screen(ClearText);
    locate(0, 0);
    text_color(0, TextWhite);
    // room: 79
    put_string(tr("PELA.EXEを終了します。\n"));
    const std::int16_t answer = ask_yes_no();
    clear_screen(ClearText);
    mouse_cursor(1);
    return answer;
}

}  // namespace pela
