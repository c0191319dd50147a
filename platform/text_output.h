// Text-plane output through the console's escape sequences.
#pragma once

#include <cstdint>
#include <string>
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
// Bytes that came from outside the program (a file's contents, a directory
// entry) made safe to show: every control byte (below 0x20, and DEL) becomes a
// caret and a character, ESC as ^[, so that nothing read can move the cursor,
// clear the screen or beep. Every other byte, UTF-8 and Shift-JIS alike, stays.
std::string shown_text(std::string_view bytes);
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
// Text for the process's standard output (the exit messages), UTF-8.
void write_stdout(std::string_view text);

}  // namespace pela
