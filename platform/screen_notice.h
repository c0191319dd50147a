// A notice the window lays over the composed frame for a moment (where a
// saved screen went, or why it was not saved): it is painted over the
// frame's pixels only, never into VRAM or the text plane, so the program's
// screen under it is untouched and comes back as it was when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pela {

struct ScreenNotice {
    // Its place in the 640 x 400 frame; 0 x 0 when there is none.
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // width x height, rows from the top
    std::vector<std::string> lines;     // the text as shown, a line each

    bool empty() const { return width == 0 || height == 0; }
};

// The notice's colours: light text on a dark box with a grey frame; the
// box and frame are colours the 16-colour palette cannot make, so that the
// notice never blends into the picture.
inline constexpr std::uint32_t kNoticeBackground = 0x1E1E1E;
inline constexpr std::uint32_t kNoticeFrame = 0xA0A0A0;
inline constexpr std::uint32_t kNoticeText = 0xFFFFFF;
// The widest line a notice shows, in text cells.
inline constexpr int kNoticeColumns = 76;

// A line cut to at most `cells` text cells, keeping its end (the file name
// of a long path) behind "..."; control characters show as blanks.
std::string notice_line(const std::string& utf8, int cells = kNoticeColumns);

// The box for these UTF-8 lines (each cut with notice_line), centred across
// near the bottom of the frame; empty for no lines.
ScreenNotice make_screen_notice(const std::vector<std::string>& lines);

// Paints the notice over a 640 x 400 frame.
void paint_screen_notice(const ScreenNotice& notice, std::uint32_t* frame);

}  // namespace pela
