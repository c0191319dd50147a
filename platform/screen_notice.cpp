/*
 * Builds a small text box as ready pixels and copies it over a composed frame. make_screen_notice
 * cuts each line with notice_line, sizes the box to the widest result, then draws frame and glyphs
 * into the notice's own pixels. paint_screen_notice only copies them, so one notice can be painted
 * again over each new frame.
 */
#include "platform/screen_notice.h"

#include <algorithm>

#include "platform/font/font.h"
#include "platform/text_plane.h"
#include "platform/virtual_machine.h"

namespace pela {

namespace {

constexpr int kPadding = 6;  // between the frame and the text
constexpr int kLineHeight = 16;
constexpr int kBottomMargin = 24;  // between the box and the frame's bottom edge

std::vector<char32_t> code_points(const std::string& utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t ch = next_code_point(utf8, i);
        // Control characters (a line break in a reason) show as blanks.
        out.push_back(ch < 0x20 ? U' ' : ch);
    }
    return out;
}

}  // namespace

// Works on code points, so a cut never splits a UTF-8 sequence. cells must be at least 3 to hold
// the dots.
std::string notice_line(const std::string& utf8, int cells) {
    std::vector<char32_t> chars = code_points(utf8);
    int width = 0;
    for (char32_t ch : chars) width += cell_width(ch);
    if (width > cells) {
        // The end is kept: "..." and as much of the tail as fits.
        std::size_t first = chars.size();
        int kept = 0;
        // Walks back from the end while the tail fits beside the dots: 12 narrow characters in 10
        // cells keep the last 7. A two-cell character that does not fit ends the walk, so the
        // result may be a cell short.
        while (first > 0 && kept + cell_width(chars[first - 1]) <= cells - 3)
            kept += cell_width(chars[--first]);
        chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(first));
        chars.insert(chars.begin(), {U'.', U'.', U'.'});
    }
    std::string out;
    for (char32_t ch : chars) append_utf8(out, ch);
    return out;
}

ScreenNotice make_screen_notice(const std::vector<std::string>& lines) {
    ScreenNotice notice;
    int columns = 0;
    for (const std::string& line : lines) {
        notice.lines.push_back(notice_line(line));
        columns = std::max(columns, text_width(notice.lines.back()));
    }
    if (notice.lines.empty()) return notice;
    // The 1 in each margin is the frame line. Ten columns give 80 + 14 = 94 pixels; the widest
    // line, 76 columns, gives 622 and still fits in 640.
    notice.width = columns * 8 + 2 * (kPadding + 1);
    notice.height = static_cast<int>(notice.lines.size()) * kLineHeight + 2 * (kPadding + 1);
    notice.x = (kScreenWidth - notice.width) / 2;
    // Two lines make a height of 46 and a y of 330. Painting does not clip, so y must not go below
    // 0: 22 lines give 10, 23 would give -6.
    notice.y = kScreenHeight - kBottomMargin - notice.height;
    notice.pixels.assign(static_cast<std::size_t>(notice.width) * notice.height, kNoticeBackground);
    auto at = [&](int x, int y) -> std::uint32_t& {
        return notice.pixels[static_cast<std::size_t>(y) * notice.width + x];
    };
    for (int x = 0; x < notice.width; ++x) at(x, 0) = at(x, notice.height - 1) = kNoticeFrame;
    for (int y = 0; y < notice.height; ++y) at(0, y) = at(notice.width - 1, y) = kNoticeFrame;
    for (std::size_t row = 0; row < notice.lines.size(); ++row) {
        const int top = kPadding + 1 + static_cast<int>(row) * kLineHeight;
        int left = kPadding + 1;
        for (char32_t ch : code_points(notice.lines[row])) {
            const int cells = cell_width(ch);
            const std::uint8_t* glyph = cells == 2 ? glyph_16x16(ch) : glyph_8x16(ch);
            // A wide glyph has two bytes a row and a narrow one has one, so the cell count is also
            // the row stride.
            const int bytes = cells;  // bytes a glyph row takes
            for (int y = 0; y < kLineHeight; ++y)
                for (int x = 0; x < 8 * cells; ++x)
                    if (glyph[y * bytes + x / 8] & (0x80 >> (x % 8)))
                        at(left + x, top + y) = kNoticeText;
            left += 8 * cells;
        }
    }
    return notice;
}

void paint_screen_notice(const ScreenNotice& notice, std::uint32_t* frame) {
    // The copy is opaque, background included; an empty notice has height 0 and copies nothing.
    for (int y = 0; y < notice.height; ++y)
        std::copy_n(notice.pixels.data() + static_cast<std::size_t>(y) * notice.width, notice.width,
                    frame + static_cast<std::size_t>(notice.y + y) * kScreenWidth + notice.x);
}

}  // namespace pela
