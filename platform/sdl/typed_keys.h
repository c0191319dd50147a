// What the keyboard types into the DOS keyboard buffer: the pure part of the
// window's keyboard handling, free of SDL so that it can be tested alone.
#pragma once

#include <string>
#include <string_view>

namespace pela {

// Text the host typed (UTF-8, from its input method) as DOS buffer bytes:
// ASCII as it is, half-width katakana as its byte 0xA1..0xDF, and the
// full-width kana and punctuation that stand one to one for a half-width
// katakana as that byte. Other characters have no byte and are left out.
std::string dos_bytes_from_text(std::string_view utf8);

// Keys that type a byte or a terminal sequence without typing text.
enum class TypingKey {
    None,
    Return,
    Backspace,
    Escape,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    Letter,  // with CTRL held: `letter` is 'a'..'z', '[', '\\' or ']'
};

// The bytes a key press types. RETURN, Backspace and ESC always type; while a
// child program runs on the text plane (child_running), the cursor and
// editing keys type their VT sequences, Tab a tab, Backspace DEL as terminals
// do, and CTRL with a letter its control byte.
std::string typed_bytes_for_key(TypingKey key, char letter, bool ctrl, bool child_running);

}  // namespace pela
