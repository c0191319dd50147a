// The PC-98 text plane as a cell buffer: 80 columns x 25 rows over the
// graphics, each cell 8 x 16 graphics pixels. A full-width character takes two
// cells: the left one holds the character, the right one is marked as its tail.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pela {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

enum class CellPart : std::uint8_t { Single, WideLeft, WideRight };

struct TextCell {
    char32_t ch = U' ';      // Unicode code point shown in the cell
    std::uint8_t color = 7;  // TextColor 0..7: bit 0 blue, bit 1 red, bit 2 green
    bool reverse = false;    // the cell is filled, the glyph shows the graphics
    bool blink = false;
    CellPart part = CellPart::Single;

    bool operator==(const TextCell&) const = default;
};

struct TextPlane {
    std::array<TextCell, kTextColumns * kTextRows> cells{};
    int cursor_col = 0;             // 0..79
    int cursor_row = 0;             // 0..24
    bool cursor_visible = true;     // ESC [>5l shows, ESC [>5h hides
    bool function_key_line = true;  // bottom row reserved while shown

    TextCell& at(int col, int row) { return cells[row * kTextColumns + col]; }
    const TextCell& at(int col, int row) const { return cells[row * kTextColumns + col]; }

    // The row as the user reads it: a two-cell character once, as UTF-8.
    std::string row_text(int row) const;
    // From (col, row) to the end of the row, read the same way.
    std::string text_from(int col, int row) const;
};

// Cells a character takes: 1 for ASCII and half-width katakana, 2 otherwise
// (the Shift-JIS rule: everything outside the single-byte set is full width).
int cell_width(char32_t ch);
// Cells a UTF-8 text without control characters takes on one row.
int text_width(std::string_view utf8);

// Reads the code point that starts at `at` in a UTF-8 text and moves `at`
// past it; a stray byte is taken as one character, a cut-off end as what it has.
char32_t next_code_point(std::string_view utf8, std::size_t& at);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t ch);

}  // namespace pela
