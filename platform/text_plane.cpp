#include "platform/text_plane.h"

namespace pela {

int cell_width(char32_t ch) {
    if (ch < 0x80) return 1;
    if (ch >= 0xFF61 && ch <= 0xFF9F) return 1;  // half-width katakana
    return 2;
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
        if (cell.part == CellPart::WideRight) continue;
        append_utf8(out, cell.ch);
    }
    return out;
}

std::string TextPlane::row_text(int row) const { return text_from(0, row); }

}  // namespace pela
