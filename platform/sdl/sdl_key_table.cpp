/*
 * Turns the place of a host key into a PC-98 key code through one constant table, which is the
 * only data here. One function hands out the table whole, and the other searches it for a single
 * key, so a changed row shows in both at once. The mapping runs one way and several host keys may
 * share a code: both Shift keys give key::Shift, and F1 and End both give key::Help. No state is
 * kept, so calls may come in any order.
 */
#include "platform/sdl/sdl_key_table.h"

#include "platform/key_codes.h"

namespace pela {

namespace {

// Host keys by position on a PC keyboard; the PC-98 key on the same spot. The
// PC-98 keys a PC lacks: HELP on F1 and End, COPY on Print Screen, STOP on
// Pause, ROLL UP / ROLL DOWN on Page Down / Page Up, GRPH on Alt, XFER and
// NFER on the Japanese conversion keys. F11 and F12 belong to the window
// (full screen, 4:3), Scroll Lock lets the mouse go.
constexpr KeyTableRow kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, key::Esc},
    {SDL_SCANCODE_1, key::Digit1},
    {SDL_SCANCODE_2, key::Digit1 + 1},
    {SDL_SCANCODE_3, key::Digit1 + 2},
    {SDL_SCANCODE_4, key::Digit1 + 3},
    {SDL_SCANCODE_5, key::Digit1 + 4},
    {SDL_SCANCODE_6, key::Digit1 + 5},
    {SDL_SCANCODE_7, key::Digit1 + 6},
    {SDL_SCANCODE_8, key::Digit1 + 7},
    {SDL_SCANCODE_9, key::Digit1 + 8},
    {SDL_SCANCODE_0, key::Digit0},
    {SDL_SCANCODE_MINUS, key::Minus},
    {SDL_SCANCODE_EQUALS, key::Caret},
    {SDL_SCANCODE_INTERNATIONAL3, key::Yen},
    {SDL_SCANCODE_BACKSPACE, key::Backspace},
    {SDL_SCANCODE_TAB, key::Tab},
    {SDL_SCANCODE_Q, key::Q},
    {SDL_SCANCODE_W, key::W},
    {SDL_SCANCODE_E, key::E},
    {SDL_SCANCODE_R, key::R},
    {SDL_SCANCODE_T, key::T},
    {SDL_SCANCODE_Y, key::Y},
    {SDL_SCANCODE_U, key::U},
    {SDL_SCANCODE_I, key::I},
    {SDL_SCANCODE_O, key::O},
    {SDL_SCANCODE_P, key::P},
    {SDL_SCANCODE_LEFTBRACKET, key::At},
    {SDL_SCANCODE_RIGHTBRACKET, key::LeftBracket},
    {SDL_SCANCODE_RETURN, key::Return},
    {SDL_SCANCODE_KP_ENTER, key::Return},
    {SDL_SCANCODE_A, key::A},
    {SDL_SCANCODE_S, key::S},
    {SDL_SCANCODE_D, key::D},
    {SDL_SCANCODE_F, key::F},
    {SDL_SCANCODE_G, key::G},
    {SDL_SCANCODE_H, key::H},
    {SDL_SCANCODE_J, key::J},
    {SDL_SCANCODE_K, key::K},
    {SDL_SCANCODE_L, key::L},
    {SDL_SCANCODE_SEMICOLON, key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, key::Colon},
    {SDL_SCANCODE_BACKSLASH, key::RightBracket},
    {SDL_SCANCODE_NONUSHASH, key::RightBracket},
    {SDL_SCANCODE_Z, key::Z},
    {SDL_SCANCODE_X, key::X},
    {SDL_SCANCODE_C, key::C},
    {SDL_SCANCODE_V, key::V},
    {SDL_SCANCODE_B, key::B},
    {SDL_SCANCODE_N, key::N},
    {SDL_SCANCODE_M, key::M},
    {SDL_SCANCODE_COMMA, key::Comma},
    {SDL_SCANCODE_PERIOD, key::Period},
    {SDL_SCANCODE_SLASH, key::Slash},
    {SDL_SCANCODE_INTERNATIONAL1, key::Underscore},
    {SDL_SCANCODE_SPACE, key::Space},
    {SDL_SCANCODE_INTERNATIONAL4, key::Xfer},
    {SDL_SCANCODE_INTERNATIONAL5, key::Nfer},
    {SDL_SCANCODE_PAGEDOWN, key::RollUp},
    {SDL_SCANCODE_PAGEUP, key::RollDown},
    {SDL_SCANCODE_INSERT, key::Ins},
    {SDL_SCANCODE_DELETE, key::Del},
    {SDL_SCANCODE_UP, key::Up},
    {SDL_SCANCODE_LEFT, key::Left},
    {SDL_SCANCODE_RIGHT, key::Right},
    {SDL_SCANCODE_DOWN, key::Down},
    {SDL_SCANCODE_HOME, key::Home},
    {SDL_SCANCODE_END, key::Help},
    {SDL_SCANCODE_F1, key::Help},
    {SDL_SCANCODE_F2, key::F1 + 1},
    {SDL_SCANCODE_F3, key::F1 + 2},
    {SDL_SCANCODE_F4, key::F1 + 3},
    {SDL_SCANCODE_F5, key::F1 + 4},
    {SDL_SCANCODE_F6, key::F1 + 5},
    {SDL_SCANCODE_F7, key::F1 + 6},
    {SDL_SCANCODE_F8, key::F1 + 7},
    {SDL_SCANCODE_F9, key::F1 + 8},
    {SDL_SCANCODE_F10, key::F1 + 9},
    {SDL_SCANCODE_KP_MINUS, key::KeypadMinus},
    {SDL_SCANCODE_KP_DIVIDE, key::KeypadSlash},
    {SDL_SCANCODE_KP_7, key::Keypad7},
    {SDL_SCANCODE_KP_8, key::Keypad8},
    {SDL_SCANCODE_KP_9, key::Keypad9},
    {SDL_SCANCODE_KP_MULTIPLY, key::KeypadStar},
    {SDL_SCANCODE_KP_4, key::Keypad4},
    {SDL_SCANCODE_KP_5, key::Keypad5},
    {SDL_SCANCODE_KP_6, key::Keypad6},
    {SDL_SCANCODE_KP_PLUS, key::KeypadPlus},
    {SDL_SCANCODE_KP_1, key::Keypad1},
    {SDL_SCANCODE_KP_2, key::Keypad2},
    {SDL_SCANCODE_KP_3, key::Keypad3},
    {SDL_SCANCODE_KP_EQUALS, key::KeypadEqual},
    {SDL_SCANCODE_KP_0, key::Keypad0},
    {SDL_SCANCODE_KP_COMMA, key::KeypadComma},
    {SDL_SCANCODE_KP_PERIOD, key::KeypadPeriod},
    {SDL_SCANCODE_PRINTSCREEN, key::Copy},
    {SDL_SCANCODE_PAUSE, key::Stop},
    {SDL_SCANCODE_LSHIFT, key::Shift},
    {SDL_SCANCODE_RSHIFT, key::Shift},
    {SDL_SCANCODE_CAPSLOCK, key::Caps},
    {SDL_SCANCODE_INTERNATIONAL2, key::Kana},
    {SDL_SCANCODE_LALT, key::Grph},
    {SDL_SCANCODE_RALT, key::Grph},
    {SDL_SCANCODE_LCTRL, key::Ctrl},
    {SDL_SCANCODE_RCTRL, key::Ctrl},
};

}  // namespace

// The span points into the constant array and copies nothing. The array lives as long as the
// program, so a caller may keep the span, and its length follows the array when rows are added or
// taken out.
std::span<const KeyTableRow> key_table() {
    return kKeyTable;
}

// Says only which key belongs to a scancode, not whether it is down. With both Ctrl keys held,
// each gives key::Ctrl, so a caller that wants the key to stay down until the second is let go
// must keep count itself.
std::optional<int> pc98_key_for(SDL_Scancode scancode) {
    // The first matching row wins, so a second row for the same scancode would have no effect.
    // Function keys count up from key::F1, which needs consecutive codes there: SDL_SCANCODE_F5
    // gives key::F1 + 4.
    for (const KeyTableRow& row : kKeyTable)
        if (row.scancode == scancode) return row.pc98_key;
    // Keys without a row end here, such as F11, F12 and Scroll Lock. An empty optional keeps them
    // apart from every key code, 0 included.
    return std::nullopt;
}

}  // namespace pela
