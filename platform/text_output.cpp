/*
 * Turns text, cursor and colour requests into bytes for the machine's console. What goes to the
 * console passes through console_byte, which keeps the counters, the optional record and the beep
 * together. text_display sends nothing and changes the machine's flag directly, while write_stdout
 * hands its text to the backend. The functions that return a number check their arguments first: 0
 * means out of range with nothing changed, 1 means done.
 */
#include "platform/text_output.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/virtual_machine.h"

namespace pela {

namespace {

// The record gets the byte before the console interprets it, so it holds the raw stream, escape
// sequences included. A true result from the console's write asks for a beep.
void console_byte(std::uint8_t c) {
    ++machine.change_count;
    ++machine.text_writes;
    if (machine.console_record) machine.console_record->push_back(static_cast<char>(c));
    if (machine.console.write(c)) {
        ++machine.beep_count;
        machine.backend->beep();
    }
}

void send(std::string_view sequence) {
    for (char c : sequence) console_byte(static_cast<std::uint8_t>(c));
}

// The colour digit of each TextColor, from the table "04152637".
constexpr char kColorDigit[8] = {'0', '4', '1', '5', '2', '6', '3', '7'};
// Style and colour digit join into one parameter list: style 1 with TextRed (2) gives "0;4" and
// '1', so ESC [0;41m is sent.
constexpr const char* kStylePair[4] = {"0;3", "0;4", "5;3", "5;4"};

}  // namespace

// A newline goes out as CR and LF, so callers end a line with '\n' alone.
void put_char(std::uint8_t c) {
    if (c == '\n') console_byte('\r');
    console_byte(c);
}

std::string shown_text(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown.push_back('^');
            // Flipping bit 6 gives the caret letter: 0x1B becomes 0x5B '[', and 0x7F becomes 0x3F
            // '?'.
            shown.push_back(static_cast<char>(byte ^ 0x40));
        } else {
            shown.push_back(c);
        }
    }
    return shown;
}

void put_string(std::string_view s) {
    for (char c : s) put_char(static_cast<std::uint8_t>(c));
}

void print_text(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over a long text needs its own copy.
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(copy);
        return;
    }
    // The length leaves out the terminator: 255 characters still fit in the small buffer, 256 take
    // the vector.
    if (length < static_cast<int>(sizeof small)) {
        va_end(copy);
        put_string(std::string_view(small, static_cast<std::size_t>(length)));
        return;
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, copy);
    va_end(copy);
    put_string(std::string_view(large.data(), static_cast<std::size_t>(length)));
}

std::int16_t text_cursor(std::int16_t on) {
    if (on != 0 && on != 1) return 0;
    send(on ? "\x1b[>5l" : "\x1b[>5h");
    return 1;
}

std::int16_t function_key_line(std::int16_t on) {
    if (on != 0 && on != 1) return 0;
    send(on ? "\x1b[>1l" : "\x1b[>1h");
    return 1;
}

std::int16_t locate(std::int16_t col, std::int16_t row) {
    if (col < 0 || col > 79 || row < 0 || row > 24) return 0;
    char sequence[16];
    // The sequence wants the row first and counts from 1: column 5, row 0 becomes ESC [01;06H.
    std::snprintf(sequence, sizeof sequence, "\x1b[%02d;%02dH", row + 1, col + 1);
    for (const char* p = sequence; *p; ++p) put_char(static_cast<std::uint8_t>(*p));
    return 1;
}

std::int16_t text_color(std::int16_t style, std::int16_t color) {
    if (style < 0 || style > 3 || color < 0 || color > 7) return 0;
    send("\x1b[m");
    put_char(0x1b);
    put_char('[');
    for (const char* p = kStylePair[style]; *p; ++p) put_char(static_cast<std::uint8_t>(*p));
    put_char(static_cast<std::uint8_t>(kColorDigit[color]));
    put_char('m');
    return 1;
}

void clear_to_end() {
    send("\x1b[0J");
}

std::int16_t text_display(std::int16_t on) {
    if (on != 0 && on != 1) return 0;
    // No byte passes through console_byte here, so both counters are raised by hand.
    machine.text_shown = on == 1;
    ++machine.change_count;
    ++machine.text_writes;
    return 1;
}

void beep() {
    put_char(0x07);
}

void write_stdout(std::string_view text) {
    machine.backend->write_stdout(text);
}

}  // namespace pela
