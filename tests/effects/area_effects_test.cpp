/*
 * Runs the two area effects on small pictures and compares the screen afterwards. Each case resets
 * the machine, draws its grid at (kLeft, kTop), applies the effect to a rectangle moved there by
 * `placed`, and reads the pixels back. A grid character is a colour number in hexadecimal, with
 * '.' for colour 0. The reset comes before drawing, since pixels left by an earlier case would
 * otherwise show up in the result.
 */
#include "effects/color_change.h"
#include "support/fresh_machine.h"
#include "support/pixel_grid.h"

namespace pela {
namespace {

using testing::PixelGrid;

// Fixtures stand away from the screen's edges, so that a change outside the
// rectangle would land on pixels the comparison sees.
constexpr int kLeft = 100;
constexpr int kTop = 50;

// `first` and `second` are passed on in that order: bullet and target for the outline effect, from
// and to for the colour replacement. All rows of a grid must be equally long, as the width is
// taken from the first.
struct EffectCase {
    const char* name;
    PixelGrid before;
    PixelRect rect;  // relative to the fixture's top-left pixel
    std::int16_t first, second;
    PixelGrid after;
};

// Both corners belong to the rectangle, so {0, 0, 4, 4} covers a 5 x 5 grid.
PixelRect placed(const PixelRect& r) {
    return {static_cast<std::int16_t>(kLeft + r.x1), static_cast<std::int16_t>(kTop + r.y1),
            static_cast<std::int16_t>(kLeft + r.x2), static_cast<std::int16_t>(kTop + r.y2)};
}

using AreaEffectsTest = testing::FreshMachine;

TEST_F(AreaEffectsTest, OutlineAntialiasFollowsTheScanOrder) {
    // The results fit a scan that works in place, left to right and downwards: each pixel that is
    // colour 1 at that moment repaints its target-coloured neighbours above, below, left and
    // right, not the diagonal ones. With bullet 1 a painted pixel counts as outline when the scan
    // reaches it, so 1777 fills up while 7771 gains one pixel. With target 1 and bullet 5, the
    // first pixel of 1111 turns the second into 5, which is then skipped, and the third turns the
    // fourth: 1515.
    const EffectCase cases[] = {
        {"vertical line gets a column each side and a pixel at each end",
         {"77777", "77177", "77177", "77177", "77777"},
         {0, 0, 4, 4},
         5,
         7,
         {"77577", "75157", "75157", "75157", "77577"}},
        {"horizontal line gets a row above and below and a pixel at each end",
         {"77777", "71117", "77777"},
         {0, 0, 4, 2},
         5,
         7,
         {"75557", "51115", "75557"}},
        {"a pixel between two outline pixels is repainted once",
         {"7.7", "171", "7.7"},
         {0, 0, 2, 2},
         5,
         7,
         {"5.5", "151", "5.5"}},
        {"bullet 1 spreads to the right", {"1777"}, {0, 0, 3, 0}, 1, 7, {"1111"}},
        {"bullet 1 does not spread to the left", {"7771"}, {0, 0, 3, 0}, 1, 7, {"7711"}},
        {"bullet 1 spreads downwards",
         {"1", "7", "7", "7"},
         {0, 0, 0, 3},
         1,
         7,
         {"1", "1", "1", "1"}},
        {"bullet 1 does not spread upwards",
         {"7", "7", "7", "1"},
         {0, 0, 0, 3},
         1,
         7,
         {"7", "7", "1", "1"}},
        {"target 1: a repainted outline pixel no longer counts",
         {"1111"},
         {0, 0, 3, 0},
         5,
         1,
         {"1515"}},
        {"outline just outside the rectangle changes nothing",
         {"7777", "7177", "7777"},
         {2, 0, 3, 2},
         5,
         7,
         {"7777", "7177", "7777"}},
        {"outline on the border changes only neighbours inside",
         {"7777", "7177", "7777"},
         {1, 1, 3, 2},
         5,
         7,
         {"7777", "7157", "7577"}},
        {"bullet equal to target changes nothing",
         {"777", "717", "777"},
         {0, 0, 2, 2},
         7,
         7,
         {"777", "717", "777"}},
    };
    for (const EffectCase& c : cases) {
        reset_machine(&backend);
        testing::draw_grid(kLeft, kTop, c.before);
        antialias_outline(placed(c.rect), c.first, c.second);
        const int width = static_cast<int>(c.before[0].size());
        const int height = static_cast<int>(c.before.size());
        // Reads one pixel more on each side than the fixture, 7 x 7 for a 5 x 5 grid. The expected
        // frame is colour 0, so a repaint that spills over the edge fails the case.
        const PixelGrid got = testing::read_grid(kLeft - 1, kTop - 1, width + 2, height + 2);
        PixelGrid want;
        want.push_back(std::string(width + 2, '.'));
        for (const std::string& line : c.after) want.push_back("." + line + ".");
        want.push_back(std::string(width + 2, '.'));
        EXPECT_EQ(got, want) << c.name << testing::show(got);
    }
}

TEST_F(AreaEffectsTest, ColorReplacementStaysInsideTheRectangleBorderIncluded) {
    // Rectangle {1, 0, 2, 1} takes in columns 1 and 2 of rows 0 and 1. Column 0, column 3 and row
    // 2 hold the same colour 3 and must keep it, which shows a rectangle that is one pixel too
    // large.
    const EffectCase cases[] = {
        {"border pixels are inside, pixels outside keep their colour",
         {"3333", "3333", "3333"},
         {1, 0, 2, 1},
         3,
         10,
         {"3AA3", "3AA3", "3333"}},
        {"other colours are left alone", {"3435", "5343"}, {0, 0, 3, 1}, 3, 0, {".4.5", "5.4."}},
        {"from equal to to changes nothing", {"3435"}, {0, 0, 3, 0}, 3, 3, {"3435"}},
        {"a one-pixel rectangle", {"333", "333"}, {1, 1, 1, 1}, 3, 15, {"333", "3F3"}},
    };
    for (const EffectCase& c : cases) {
        reset_machine(&backend);
        testing::draw_grid(kLeft, kTop, c.before);
        replace_color(placed(c.rect), c.first, c.second);
        const PixelGrid got = testing::read_grid(kLeft, kTop, static_cast<int>(c.before[0].size()),
                                                 static_cast<int>(c.before.size()));
        EXPECT_EQ(got, c.after) << c.name << testing::show(got);
    }
}

}  // namespace
}  // namespace pela
