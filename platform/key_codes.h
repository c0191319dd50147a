// PC-98 key codes: key code k is bit k mod 8 of key group k div 8.
#pragma once

#include <optional>
#include <string_view>

namespace pela {

namespace key {
inline constexpr int Esc = 0x00;
inline constexpr int Digit1 = 0x01;  // 1..9 are 0x01..0x09, 0 is 0x0A
inline constexpr int Digit0 = 0x0A;
inline constexpr int Minus = 0x0B;
inline constexpr int Caret = 0x0C;
inline constexpr int Yen = 0x0D;
inline constexpr int Backspace = 0x0E;
inline constexpr int Tab = 0x0F;
inline constexpr int Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17,
                     O = 0x18, P = 0x19, At = 0x1A, LeftBracket = 0x1B;
inline constexpr int Return = 0x1C;
inline constexpr int A = 0x1D, S = 0x1E, D = 0x1F, F = 0x20, G = 0x21, H = 0x22, J = 0x23, K = 0x24,
                     L = 0x25, Semicolon = 0x26, Colon = 0x27, RightBracket = 0x28;
inline constexpr int Z = 0x29, X = 0x2A, C = 0x2B, V = 0x2C, B = 0x2D, N = 0x2E, M = 0x2F;
inline constexpr int Comma = 0x30, Period = 0x31, Slash = 0x32, Underscore = 0x33;
inline constexpr int Space = 0x34;
inline constexpr int Xfer = 0x35;
inline constexpr int RollUp = 0x36, RollDown = 0x37;
inline constexpr int Ins = 0x38, Del = 0x39;
inline constexpr int Up = 0x3A, Left = 0x3B, Right = 0x3C, Down = 0x3D;
inline constexpr int Home = 0x3E;
inline constexpr int Help = 0x3F;
inline constexpr int KeypadMinus = 0x40, KeypadSlash = 0x41;
inline constexpr int Keypad7 = 0x42, Keypad8 = 0x43, Keypad9 = 0x44, KeypadStar = 0x45;
inline constexpr int Keypad4 = 0x46, Keypad5 = 0x47, Keypad6 = 0x48, KeypadPlus = 0x49;
inline constexpr int Keypad1 = 0x4A, Keypad2 = 0x4B, Keypad3 = 0x4C, KeypadEqual = 0x4D;
inline constexpr int Keypad0 = 0x4E, KeypadComma = 0x4F, KeypadPeriod = 0x50;
inline constexpr int Nfer = 0x51;
inline constexpr int F1 = 0x62;  // F1..F10 are 0x62..0x6B
inline constexpr int Stop = 0x60, Copy = 0x61;
inline constexpr int Shift = 0x70, Caps = 0x71, Kana = 0x72, Grph = 0x73, Ctrl = 0x74;
}  // namespace key

// The key code of a PC-98 key name as scripts write it ("ESC", "A", "KP4",
// "RETURN", ...), or nothing for an unknown name.
std::optional<int> key_code_by_name(std::string_view name);

}  // namespace pela
