// Text-plane output through the console's escape sequences.
#pragma once

#include <cstdint>
#include <string_view>

namespace pela {

// TextColor codes: bit 0 blue, bit 1 red, bit 2 green.
enum TextColor : std::int16_t {
    TextBlack = 0,
    TextBlue = 1,
    TextRed = 2,
    TextMagenta = 3,
    TextGreen = 4,
    TextCyan = 5,
    TextYellow = 6,
    TextWhite = 7,
};

void put_char(std::uint8_t c);
void put_string(std::string_view s);
// printf-style output to the console, as the program's formatted output.
void print_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::int16_t text_cursor(std::int16_t on);
std::int16_t function_key_line(std::int16_t on);
std::int16_t locate(std::int16_t col, std::int16_t row);
std::int16_t text_color(std::int16_t style, std::int16_t color);
void clear_to_end();
std::int16_t text_display(std::int16_t on);
void beep();  // BEL through the console

}  // namespace pela
