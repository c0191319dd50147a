// The notice the window lays over its frame: its lines cut to fit keeping
// their end, the box inside the frame, and nothing painted outside it.
#include "platform/screen_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/compositor.h"
#include "platform/text_plane.h"

namespace pela {
namespace {

// The cut counts cells, not characters or bytes. "abcdefghij" in 8 cells leaves 5 after the three
// dots, so "fghij" survives. In 5 cells only one two-cell character fits behind the dots.
TEST(ScreenNotice, LongLinesKeepTheirEndBehindDots) {
    // The path is 14 + 100 + 13 = 127 characters long, and the file name at its end is the part
    // that must survive the cut.
    const std::string long_path = "/home/someone/" + std::string(100, 'd') + "/PELA0001.PNG";
    const struct {
        std::string line;
        int cells;
        std::string shown;
    } cases[] = {
        {"saved", 76, "saved"},
        {std::string(76, 'a'), 76, std::string(76, 'a')},
        {"abcdefghij", 8, "...fghij"},
        // Two-cell characters count two: "画面です" is 8 cells; in 5, "...す".
        {"画面です", 5, "...す"},
        {"画面です", 8, "画面です"},
        {"a\nb", 76, "a b"},  // a control character shows as a blank
    };
    for (const auto& c : cases) EXPECT_EQ(notice_line(c.line, c.cells), c.shown) << c.line;
    const std::string cut = notice_line(long_path);
    EXPECT_EQ(text_width(cut), kNoticeColumns);
    EXPECT_TRUE(cut.starts_with("...")) << cut;
    EXPECT_TRUE(cut.ends_with("/PELA0001.PNG")) << cut;
}

TEST(ScreenNotice, TheBoxLiesInsideTheFrameAndPaintsOnlyItself) {
    // One set of lines fits and the other is 200 cells wide, so the box is checked both at its
    // natural size and when its text has to be cut.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"画面を保存しました", "/tmp/PELA0001.PNG"},
          std::vector<std::string>{std::string(200, 'x')}}) {
        const ScreenNotice notice = make_screen_notice(lines);
        ASSERT_FALSE(notice.empty());
        EXPECT_GE(notice.x, 0);
        EXPECT_LE(notice.x + notice.width, kScreenWidth);
        EXPECT_GE(notice.y, 0);
        EXPECT_LE(notice.y + notice.height, kScreenHeight);
        // Centred across.
        EXPECT_LE(std::abs(notice.x - (kScreenWidth - notice.x - notice.width)), 1);

        std::vector<std::uint32_t> frame(kFramePixels, 0x123456);
        paint_screen_notice(notice, frame.data());
        int text = 0, background = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const std::uint32_t pixel = frame[y * kScreenWidth + x];
                const bool inside = x >= notice.x && x < notice.x + notice.width && y >= notice.y &&
                                    y < notice.y + notice.height;
                // This check is fatal, so a notice that spills over stops at its first stray pixel
                // rather than reporting thousands.
                if (!inside) {
                    ASSERT_EQ(pixel, 0x123456u) << x << "," << y;
                    continue;
                }
                const bool edge = x == notice.x || y == notice.y ||
                                  x == notice.x + notice.width - 1 ||
                                  y == notice.y + notice.height - 1;
                // The border is one pixel thick and unbroken, corners included.
                if (edge) {
                    EXPECT_EQ(pixel, kNoticeFrame) << x << "," << y;
                }
                text += pixel == kNoticeText;
                background += pixel == kNoticeBackground;
            }
        // The exact glyph shapes are left open: enough text pixels must show, with more background
        // than text around them.
        EXPECT_GT(text, 50) << lines.front();
        EXPECT_GT(background, text);
    }
    EXPECT_TRUE(make_screen_notice({}).empty());
}

}  // namespace
}  // namespace pela
