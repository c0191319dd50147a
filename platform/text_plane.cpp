/*
 * Converts between UTF-8 and code points, measures text in cells and reads the cell buffer back as
 * text. text_width walks its input with next_code_point, and text_from writes each character with
 * append_utf8.
 */
#include "platform/text_plane.h"

namespace pela {

int cell_width(char32_t ch) {
    if (ch < 0x80) return 1;
    if (ch >= 0xFF61 && ch <= 0xFF9F) return 1;  // half-width katakana
    return 2;
}

// The caller must keep `at` below the size, as the lead byte is read unchecked. A cut-off
// character still moves `at` by its full length, possibly past the end, so loops must test with <
// and not with !=.
char32_t next_code_point(std::string_view utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The shift leaves the lead byte's payload bits: E3 81 82 has length 3 and mask 0x0F, giving
    // 3, then 0xC1, then 0x3042.
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && at + k < utf8.size(); ++k)
        ch = (ch << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
    at += static_cast<std::size_t>(length);
    return ch;
}

int text_width(std::string_view utf8) {
    int cells = 0;
    for (std::size_t i = 0; i < utf8.size();) cells += cell_width(next_code_point(utf8, i));
    return cells;
}

void append_utf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

std::string TextPlane::text_from(int col, int row) const {
    std::string out;
    if (row < 0 || row >= kTextRows || col < 0) return out;
    for (int c = col; c < kTextColumns; ++c) {
        const TextCell& cell = at(c, row);
        // The tail repeats no character; a start column on a tail therefore leaves that character
        // out.
        if (cell.part == CellPart::WideRight) continue;
        append_utf8(out, cell.ch);
    }
    return out;
}

std::string TextPlane::row_text(int row) const {
    return text_from(0, row);
}

}  // namespace pela
