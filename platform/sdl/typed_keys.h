// What the keyboard types into the DOS keyboard buffer: the pure part of the
// window's keyboard handling, free of SDL so that it can be tested alone.
#pragma once

#include <cstdint>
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

// When a key or mouse button let go may count as let go. The program's loops
// read held states and never a queue, and one pass of a loop takes several
// polls: a quick tap stays held for `kMinimumHoldUs`, and keys pressed
// together (CTRL+ESC) are let go no sooner than that after the last of them
// was pressed, so that no loop sees one key of the pair alone when the host
// lets them go in either order.
class ReleaseHold {
  public:
    static constexpr std::uint64_t kMinimumHoldUs = 50000;

    void pressed(std::uint64_t now_us) {
        last_press_us_ = now_us;
        held_ = true;
    }
    bool may_release(std::uint64_t now_us) const {
        return !held_ || now_us >= last_press_us_ + kMinimumHoldUs;
    }
    // Focus lost: everything is let go at once.
    void clear() { held_ = false; }

  private:
    std::uint64_t last_press_us_ = 0;
    bool held_ = false;
};

}  // namespace pela
