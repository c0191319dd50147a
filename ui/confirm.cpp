#include "ui/confirm.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "raster/graphics.h"
#include "state/waits.h"

namespace pela {

namespace {

// Half-width kana typed on the Y and N keys while kana mode is on.
constexpr std::uint8_t kKanaOnY = 0xDD;
constexpr std::uint8_t kKanaOnN = 0xD0;

}  // namespace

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
