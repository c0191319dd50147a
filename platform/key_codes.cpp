/*
 * Turns a key's written name into its PC-98 key code: a table of longer names is tried first, then
 * single digits and letters. Matching is exact, so "esc", "a" and an empty name all give nothing.
 */
#include "platform/key_codes.h"

#include <array>
#include <utility>

namespace pela {

std::optional<int> key_code_by_name(std::string_view name) {
    // The size must equal the number of entries: a larger one would leave blank pairs at the end,
    // and an empty name would then match one and give code 0, which is ESC.
    static constexpr std::array<std::pair<std::string_view, int>, 27> kNamed = {{
        {"ESC", key::Esc},      {"RETURN", key::Return}, {"SPACE", key::Space},
        {"BS", key::Backspace}, {"TAB", key::Tab},       {"INS", key::Ins},
        {"DEL", key::Del},      {"HOME", key::Home},     {"HELP", key::Help},
        {"UP", key::Up},        {"DOWN", key::Down},     {"LEFT", key::Left},
        {"RIGHT", key::Right},  {"CTRL", key::Ctrl},     {"SHIFT", key::Shift},
        {"COPY", key::Copy},    {"STOP", key::Stop},     {"KP0", key::Keypad0},
        {"KP1", key::Keypad1},  {"KP2", key::Keypad2},   {"KP3", key::Keypad3},
        {"KP4", key::Keypad4},  {"KP5", key::Keypad5},   {"KP6", key::Keypad6},
        {"KP7", key::Keypad7},  {"KP8", key::Keypad8},   {"KP9", key::Keypad9},
    }};
    for (const auto& [key_name, code] : kNamed)
        if (key_name == name) return code;
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= '1' && c <= '9') return key::Digit1 + (c - '1');
        if (c == '0') return key::Digit0;
        static constexpr std::string_view kLetters = "QWERTYUIOPASDFGHJKLZXCVBNM";
        // Runs parallel to kLetters, because the codes jump between keyboard rows: P at index 9
        // gives 0x19, but A at 10 gives 0x1D.
        static constexpr int kLetterCodes[26] = {
            key::Q, key::W, key::E, key::R, key::T, key::Y, key::U, key::I, key::O,
            key::P, key::A, key::S, key::D, key::F, key::G, key::H, key::J, key::K,
            key::L, key::Z, key::X, key::C, key::V, key::B, key::N, key::M};
        const auto at = kLetters.find(c);
        if (at != std::string_view::npos) return kLetterCodes[at];
    }
    return std::nullopt;
}

}  // namespace pela
