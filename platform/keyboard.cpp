/*
 * Answers which keys are held and what was typed, from the key groups and the keyboard buffer kept
 * in machine. Each read calls poll_backend first, so a loop that only reads, such as read_line,
 * still gives the backend its turn. Held-key tests and directions go through key_group; line input
 * takes its bytes from key_poll.
 */
#include "platform/keyboard.h"

#include <string>

#include "platform/text_output.h"
#include "platform/virtual_machine.h"

namespace pela {

std::int16_t key_group(std::int16_t group) {
    poll_backend(PollKind::KeyGroup);
    if (group < 0 || group > 15) return 0;
    return machine.key_groups[group];
}

namespace {

// UP is 0x3A: 0x3A / 8 is group 7 and 0x3A % 8 is 2, so its bit is 4, the value of DirectionUp.
std::uint8_t key_bit(int code) {
    return static_cast<std::uint8_t>(1 << (code % 8));
}

}  // namespace

bool key_alone(int code) {
    return key_group(static_cast<std::int16_t>(code / 8)) == key_bit(code);
}

bool key_held(int code) {
    return (key_group(static_cast<std::int16_t>(code / 8)) & key_bit(code)) != 0;
}

void key_flush() {
    poll_backend(PollKind::KeyBuffer);
    machine.keyboard_buffer.clear();
}

std::uint8_t key_poll() {
    poll_backend(PollKind::KeyBuffer);
    if (machine.keyboard_buffer.empty()) return 0;
    const std::uint8_t c = machine.keyboard_buffer.front();
    machine.keyboard_buffer.pop_front();
    return c;
}

namespace {

bool is_kana_byte(std::uint8_t c) {
    return c >= 0xA1 && c <= 0xDF;
}

// Echoes one typed byte at the cursor; a half-width katakana byte is shown as
// its character at once.
void echo_byte(std::uint8_t c) {
    if (is_kana_byte(c)) {
        std::string utf8;
        // The katakana bytes and their characters run in the same order: 0xB1 becomes 0xFF61 +
        // 0x10 = 0xFF71.
        append_utf8(utf8, static_cast<char32_t>(0xFF61 + (c - 0xA1)));
        put_string(utf8);
    } else {
        put_char(c);
    }
}

// Moves back over the last echoed character and blanks it.
void erase_echo() {
    put_string("\x08 \x08");
}

}  // namespace

// Waits by polling until RETURN; buffer is written only then, with the line and a closing zero,
// which the returned length leaves out.
std::int16_t read_line(char* buffer, std::int16_t max) {
    if (max < 1) max = 1;
    if (max > 254) max = 254;
    std::string line;
    for (;;) {
        const std::uint8_t c = key_poll();
        if (c == 0) continue;
        if (c == '\r' || c == '\n') break;
        if (c == 0x08 || c == 0x7F) {
            // Every kept byte was echoed as one character, so each pop_back pairs with one
            // erase_echo; an empty line erases nothing, which protects the text before it.
            if (!line.empty()) {
                line.pop_back();
                erase_echo();
            }
        } else if (c == 0x1B) {  // ESC: start the line again
            while (!line.empty()) {
                line.pop_back();
                erase_echo();
            }
        } else if (c >= 0x20 && (c < 0x7F || is_kana_byte(c))) {
            if (static_cast<int>(line.size()) < max) {
                line.push_back(static_cast<char>(c));
                echo_byte(c);
            } else {
                beep();  // the line is full, as DOS beeps
            }
        }
    }
    put_char('\r');
    line.copy(buffer, line.size());
    buffer[line.size()] = '\0';
    return static_cast<std::int16_t>(line.size());
}

std::int16_t decode_direction(int g7, int g8, int g9) {
    // Group 7 is matched whole: UP with LEFT is 12 and passes, UP with INS is 5 and gives no
    // direction.
    if (g7 != 0) {
        switch (g7) {
            case 4:
            case 8:
            case 16:
            case 32:
            case 12:
            case 20:
            case 40:
            case 48:
                return static_cast<std::int16_t>(g7);
            default:
                return DirectionNone;
        }
    }
    // Keypad 8 and 4 are bits 3 and 6 of group 8; keypad 6 and 2 are bits 0 and 3 of group 9.
    // Whole bytes are compared, so another key held in either group gives no direction.
    if (g8 & 0x08) {
        if (g9 == 0 && g8 == 0x08) return DirectionUp;
        if (g9 == 0 && g8 == 0x48) return DirectionUp + DirectionLeft;
        if (g9 == 0x01 && g8 == 0x08) return DirectionUp + DirectionRight;
    }
    if (g9 & 0x08) {
        if (g9 == 0x08 && g8 == 0) return DirectionDown;
        if (g9 == 0x08 && g8 == 0x40) return DirectionDown + DirectionLeft;
        if (g9 == 0x09 && g8 == 0) return DirectionDown + DirectionRight;
    }
    if (g9 == 0x01 && g8 == 0) return DirectionRight;
    if (g9 == 0 && g8 == 0x40) return DirectionLeft;
    return DirectionNone;
}

std::int16_t key_direction() {
    const int g7 = key_group(7);
    // Any key held in group 7, even INS, takes precedence over the keypad, and groups 8 and 9 are
    // then not read.
    if (g7 != 0) return decode_direction(g7, 0, 0);
    const int g8 = key_group(8);
    const int g9 = key_group(9);
    return decode_direction(0, g8, g9);
}

}  // namespace pela
