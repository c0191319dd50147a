/*
 * Turns a stream of bytes into edits of a text plane, one byte per call of write. The mode kept
 * between calls sends each byte to escape handling, parameter collecting or text; a finished
 * sequence goes to run_sequence, a finished character to put_glyph, which wraps and scrolls
 * through newline. Cells and cursor live in the plane, half-read input and attributes in the
 * console, so a sequence may be split between calls at any byte. At the end of a text flush is
 * needed, or a lone lead byte stays unshown.
 */
#include "platform/text_console.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pela {

namespace {

// The console's colour digits (ANSI order) back to TextColor codes.
constexpr std::uint8_t kTextColorOfDigit[8] = {0, 2, 4, 6, 1, 3, 5, 7};

// An empty field counts as 0: ";5" gives {0, 5} and "5;" gives {5, 0}, but an empty string gives
// no numbers. Characters other than digits and ';' are skipped.
std::vector<int> parse_numbers(const std::string& params) {
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c >= '0' && c <= '9') {
            // Held below any size that matters, so that a long run of digits
            // (a file name can carry one) cannot overflow.
            value = std::min(value * 10 + (c - '0'), 9999);
            any = true;
        } else if (c == ';') {
            numbers.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    if (any || !numbers.empty()) numbers.push_back(any ? value : 0);
    return numbers;
}

}  // namespace

// Leaves the plane and the saved cursor alone. lead_ and partial_ matter only while needed_ is
// above 0, so they can stay stale.
void TextConsole::reset() {
    mode_ = Mode::Text;
    params_.clear();
    needed_ = 0;
    color_ = 7;
    reverse_ = blink_ = false;
}

// The last row that scrolls; with the function key line shown, the row under it is left out.
int TextConsole::bottom_row() const {
    return plane_.function_key_line ? kTextRows - 2 : kTextRows - 1;
}

void TextConsole::clear_cells(int from, int to) {
    from = std::clamp(from, 0, kTextColumns * kTextRows);
    to = std::clamp(to, 0, kTextColumns * kTextRows);
    for (int i = from; i < to; ++i) plane_.cells[i] = TextCell{};
    // A wide character cut in half by the clear loses its other half too.
    if (from > 0 && from < kTextColumns * kTextRows &&
        plane_.cells[from - 1].part == CellPart::WideLeft)
        plane_.cells[from - 1] = TextCell{};
    if (to < kTextColumns * kTextRows && plane_.cells[to].part == CellPart::WideRight)
        plane_.cells[to] = TextCell{};
}

void TextConsole::scroll_up() {
    const int last = bottom_row();
    // From the top down, so that each row is copied before it is overwritten.
    for (int row = 0; row < last; ++row)
        for (int col = 0; col < kTextColumns; ++col) plane_.at(col, row) = plane_.at(col, row + 1);
    for (int col = 0; col < kTextColumns; ++col) plane_.at(col, last) = TextCell{};
}

void TextConsole::newline() {
    // The cursor can stand below the bottom row, since run_sequence clamps to the whole plane; it
    // is then brought back. The column stays as it is.
    if (plane_.cursor_row >= bottom_row()) {
        scroll_up();
        plane_.cursor_row = bottom_row();
    } else {
        ++plane_.cursor_row;
    }
}

void TextConsole::put_glyph(char32_t ch) {
    const int width = cell_width(ch);
    // A wide character never straddles two rows: at column 79, 79 + 2 > 80 moves it to the next
    // row first.
    if (plane_.cursor_col + width > kTextColumns) {
        plane_.cursor_col = 0;
        newline();
    }
    const int col = plane_.cursor_col;
    const int row = plane_.cursor_row;
    auto overwrite = [&](int c) {
        TextCell& cell = plane_.at(c, row);
        // Writing over one half of a wide character blanks the other half.
        if (cell.part == CellPart::WideLeft && c + 1 < kTextColumns &&
            plane_.at(c + 1, row).part == CellPart::WideRight)
            plane_.at(c + 1, row) = TextCell{};
        if (cell.part == CellPart::WideRight && c > 0 &&
            plane_.at(c - 1, row).part == CellPart::WideLeft)
            plane_.at(c - 1, row) = TextCell{};
    };
    // Both cells are freed of old halves before either is written, since the checks look at the
    // neighbours' parts.
    for (int i = 0; i < width; ++i) overwrite(col + i);
    TextCell cell{ch, color_, reverse_, blink_, width == 2 ? CellPart::WideLeft : CellPart::Single};
    plane_.at(col, row) = cell;
    if (width == 2) {
        cell.part = CellPart::WideRight;
        plane_.at(col + 1, row) = cell;
    }
    plane_.cursor_col += width;
    // Wraps at once, not at the next character, so the column stays a valid index; filling the
    // last cell of the bottom row scrolls straight away.
    if (plane_.cursor_col >= kTextColumns) {
        plane_.cursor_col = 0;
        newline();
    }
}

// A lead byte 0xC3 left alone becomes 0xFF61 + 0x22 = 0xFF83, a half-width katakana. Leads from
// 0xE0 up are dropped, as are continuation bytes already taken in.
void TextConsole::flush() {
    if (needed_ > 0) {
        needed_ = 0;
        if (lead_ >= 0xA1 && lead_ <= 0xDF)
            put_glyph(static_cast<char32_t>(0xFF61 + (lead_ - 0xA1)));
    }
}

void TextConsole::run_sequence(char final_byte) {
    const bool private_mode = !params_.empty() && params_[0] == '>';
    const std::vector<int> numbers = parse_numbers(private_mode ? params_.substr(1) : params_);
    // A missing number and a 0 both take the fallback, so a move by 0 moves by 1.
    auto number = [&](std::size_t i, int fallback) {
        return i < numbers.size() && numbers[i] != 0 ? numbers[i] : fallback;
    };
    if (private_mode) {
        const int which = number(0, 0);
        if (final_byte == 'h' || final_byte == 'l') {
            const bool set = final_byte == 'h';
            // Setting hides and resetting shows: "ESC [>5h" turns the cursor off, "ESC [>5l" on
            // again.
            if (which == 5) plane_.cursor_visible = !set;
            if (which == 1) plane_.function_key_line = !set;
        }
        return;
    }
    switch (final_byte) {
        case 'H':
        case 'f':
            // Positions count from 1: "ESC [5;10H" goes to row 4, column 9.
            plane_.cursor_row = std::clamp(number(0, 1) - 1, 0, kTextRows - 1);
            plane_.cursor_col = std::clamp(number(1, 1) - 1, 0, kTextColumns - 1);
            break;
        case 'J': {
            const int mode = numbers.empty() ? 0 : numbers[0];
            const int here = plane_.cursor_row * kTextColumns + plane_.cursor_col;
            if (mode == 2) {
                clear_cells(0, kTextColumns * kTextRows);
                // Only the full clear moves the cursor home; the partial ones leave it.
                plane_.cursor_col = plane_.cursor_row = 0;
            } else if (mode == 1) {
                // The end is exclusive, so + 1 takes in the cursor's own cell: at row 2, column 5,
                // here is 165 and cells 0 to 165 go.
                clear_cells(0, here + 1);
            } else {
                clear_cells(here, kTextColumns * kTextRows);
            }
            break;
        }
        case 'K': {
            const int mode = numbers.empty() ? 0 : numbers[0];
            const int start = plane_.cursor_row * kTextColumns;
            const int here = start + plane_.cursor_col;
            if (mode == 2)
                clear_cells(start, start + kTextColumns);
            else if (mode == 1)
                clear_cells(start, here + 1);
            else
                clear_cells(here, start + kTextColumns);
            break;
        }
        case 'A':
            plane_.cursor_row = std::max(0, plane_.cursor_row - number(0, 1));
            break;
        case 'B':
            plane_.cursor_row = std::min(kTextRows - 1, plane_.cursor_row + number(0, 1));
            break;
        case 'C':
            plane_.cursor_col = std::min(kTextColumns - 1, plane_.cursor_col + number(0, 1));
            break;
        case 'D':
            plane_.cursor_col = std::max(0, plane_.cursor_col - number(0, 1));
            break;
        case 's':
            saved_col_ = plane_.cursor_col, saved_row_ = plane_.cursor_row;
            break;
        case 'u':
            // Restores the position only, not the attributes; with nothing saved yet it is the
            // top-left corner.
            plane_.cursor_col = saved_col_, plane_.cursor_row = saved_row_;
            break;
        case 'm': {
            if (numbers.empty()) {
                color_ = 7, reverse_ = blink_ = false;
                break;
            }
            // Applied from left to right, so "0;31" resets first and then sets digit 1, which is
            // code 2. There is one colour per cell, so a background (40 to 47) is that colour in
            // reverse.
            for (int n : numbers) {
                if (n == 0)
                    color_ = 7, reverse_ = blink_ = false;
                else if (n == 5)
                    blink_ = true;
                else if (n == 7)
                    reverse_ = true;
                else if (n >= 30 && n <= 37)
                    color_ = kTextColorOfDigit[n - 30];
                else if (n >= 40 && n <= 47)
                    color_ = kTextColorOfDigit[n - 40], reverse_ = true;
            }
            break;
        }
        default:
            break;
    }
}

bool TextConsole::write(std::uint8_t byte) {
    if (mode_ == Mode::Escape) {
        if (byte == '[') {
            mode_ = Mode::Csi;
            params_.clear();
        } else if (byte == '*') {  // ESC * clears the screen on the PC-98 console
            clear_cells(0, kTextColumns * kTextRows);
            plane_.cursor_col = plane_.cursor_row = 0;
            mode_ = Mode::Text;
        } else {
            // Any other byte after ESC is swallowed with it.
            mode_ = Mode::Text;
        }
        return false;
    }
    if (mode_ == Mode::Csi) {
        if ((byte >= '0' && byte <= '9') || byte == ';' || byte == '>' || byte == '?') {
            // Extra characters are dropped but still consumed, so an overlong sequence does not
            // spill onto the screen as text.
            if (params_.size() < 32) params_.push_back(static_cast<char>(byte));
        } else {
            mode_ = Mode::Text;
            run_sequence(static_cast<char>(byte));
        }
        return false;
    }
    // UTF-8 continuation
    if (needed_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
            partial_ = (partial_ << 6) | (byte & 0x3F);
            if (--needed_ == 0) put_glyph(partial_);
            return false;
        }
        // The byte at hand is then handled below as the start of something new.
        flush();  // not a continuation: the lead byte stands alone
    }
    if (byte >= 0x80) {
        // Leads are tested before katakana because the ranges overlap: 0xB1 prints at once as
        // 0xFF71, while 0xC2 to 0xDF wait for the next byte to decide.
        if (byte >= 0xC2 && byte <= 0xDF)
            lead_ = byte, partial_ = byte & 0x1F, needed_ = 1;
        else if (byte >= 0xE0 && byte <= 0xEF)
            lead_ = byte, partial_ = byte & 0x0F, needed_ = 2;
        else if (byte >= 0xF0 && byte <= 0xF4)
            lead_ = byte, partial_ = byte & 0x07, needed_ = 3;
        else if (byte >= 0xA1 && byte <= 0xDF)
            put_glyph(static_cast<char32_t>(0xFF61 + (byte - 0xA1)));
        return false;
    }
    switch (byte) {
        case 0x1B:
            mode_ = Mode::Escape;
            return false;
        case 0x07:
            return true;
        case '\r':
            plane_.cursor_col = 0;
            return false;
        case '\n':
            newline();
            return false;
        case 0x08:
            if (plane_.cursor_col > 0) --plane_.cursor_col;
            return false;
        case '\t':
            // A tab writes spaces over what is there, at least one: from column 3 it fills 3 to 7.
            // The wrap to column 0 also ends the loop.
            do put_glyph(U' ');
            while (plane_.cursor_col % 8 != 0);
            return false;
        default:
            break;
    }
    if (byte < 0x20) return false;
    put_glyph(static_cast<char32_t>(byte));
    return false;
}

}  // namespace pela
