/*
 * Checks lines, boxes, circles, byte-wise fills and the XOR forms by drawing on the access page
 * and comparing the pixels that come out. drawn() collects the non-zero pixels through get_pixel,
 * so a test clears the planes between figures it wants to tell apart. Where XOR or a refusal must
 * leave no trace, the page is filled with junk and compared byte for byte with an earlier copy.
 * Drawing calls answer 1 when accepted, even if a circle loses points off the screen, and 0 when
 * refused.
 */
#include "raster/primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/virtual_machine.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

class PrimitivesTest : public testing::FreshMachine {
  protected:
    // Every pixel of the access page (or of the rectangle up to (right,
    // bottom)) that is not colour 0.
    static PixelSet drawn(int right = 639, int bottom = 399) {
        // Pixels drawn in colour 0 do not show here. A full scan takes 640 * 400 = 256000 reads,
        // so a test with many figures passes a smaller rectangle, outside which stray pixels go
        // unseen.
        PixelSet set;
        for (int y = 0; y <= bottom; ++y)
            for (int x = 0; x <= right; ++x)
                if (get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) != 0)
                    set.insert({x, y});
        return set;
    }

    // Junk in every plane, different in each, so that skipped or swapped
    // planes show up.
    static void fill_with_junk() {
        // A fixed seed makes a failure repeatable, and the state runs on from plane to plane. Bits
        // 16 to 23 are taken because the low bits of such a generator repeat after a few steps.
        std::uint32_t state = 12345;
        for (int p = 0; p < kPlaneCount; ++p)
            for (auto& byte : machine.plane(p)) {
                state = state * 1103515245u + 12345u;
                byte = static_cast<std::uint8_t>(state >> 16);
            }
    }

    // Returns the planes by value, so the copy stays as it was while drawing goes on. It shows the
    // page that is the access page at the time of the call.
    static std::array<Plane, kPlaneCount> page_copy() {
        return machine.pages[machine.access_page].planes;
    }
};

std::string describe(const PixelSet& set) {
    std::string text;
    for (const auto& [x, y] : set) text += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return text;
}

TEST_F(PrimitivesTest, LinesSetTheExactPixelsInBothDirections) {
    struct Case {
        int x1, y1, x2, y2;
        PixelSet pixels;
    };
    // On a tie the pixel stays level with the left end: (0,0)-(2,1) passes x = 1 at y = 0.5 and
    // sets (1,0), while (0,1)-(2,0) sets (1,1). Rounding that depended on the starting end would
    // fail in the reversed pass.
    const Case cases[] = {
        {0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
        {0, 1, 2, 0, {{0, 1}, {1, 1}, {2, 0}}},  // rising to the right
        {5, 5, 5, 5, {{5, 5}}},
        {3, 7, 6, 7, {{3, 7}, {4, 7}, {5, 7}, {6, 7}}},
        {9, 2, 9, 4, {{9, 2}, {9, 3}, {9, 4}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            clear_planes();
            const auto [ax, ay, bx, by] =
                reversed ? std::array{c.x2, c.y2, c.x1, c.y1} : std::array{c.x1, c.y1, c.x2, c.y2};
            EXPECT_EQ(draw_line(static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay),
                                static_cast<std::int16_t>(bx), static_cast<std::int16_t>(by), 7),
                      1);
            EXPECT_EQ(drawn(), c.pixels) << "line (" << ax << "," << ay << ")-(" << bx << "," << by
                                         << ") set " << describe(drawn());
        }
    }
}

TEST_F(PrimitivesTest, EveryLineIsUnbrokenAndTheSameBothWays) {
    // All end points of a 9 x 9 neighbourhood of one start point.
    for (int dx = -4; dx <= 4; ++dx)
        for (int dy = -4; dy <= 4; ++dy) {
            // Tripling dx gives end points from 8 to 32 in x and 16 to 24 in y, which covers
            // steep, flat and diagonal lines and, with both offsets 0, a single point.
            const int x1 = 20, y1 = 20, x2 = 20 + dx * 3, y2 = 20 + dy;
            clear_planes();
            draw_line(x1, y1, static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), 1);
            const PixelSet forward = drawn(63, 63);
            clear_planes();
            draw_line(static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), x1, y1, 1);
            ASSERT_EQ(drawn(63, 63), forward) << "(" << x2 << "," << y2 << ")";
            EXPECT_TRUE(forward.count({x1, y1}) && forward.count({x2, y2}));
            // One pixel per step along the longer axis, ends included: dx = 4, dy = 2 spans 12 by
            // 2 and needs 13. More would mean a doubled step, fewer a gap.
            const int length = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
            EXPECT_EQ(static_cast<int>(forward.size()), length) << "(" << x2 << "," << y2 << ")";
        }
}

TEST_F(PrimitivesTest, BoxesAndFilledBoxes) {
    EXPECT_EQ(draw_box(20, 15, 10, 10, 3), 1);  // corners in any order
    PixelSet outline;
    // The corners are inserted twice and the set keeps one of each: 2 * 11 + 2 * 6 - 4 = 30
    // pixels.
    for (int x = 10; x <= 20; ++x) outline.insert({x, 10}), outline.insert({x, 15});
    for (int y = 10; y <= 15; ++y) outline.insert({10, y}), outline.insert({20, y});
    EXPECT_EQ(drawn(), outline);

    clear_planes();
    EXPECT_EQ(fill_box(10, 15, 20, 10, 3), 1);
    EXPECT_EQ(drawn().size(), 11u * 6u);
    EXPECT_EQ(get_pixel(10, 10), 3);
    EXPECT_EQ(get_pixel(20, 15), 3);
    EXPECT_EQ(get_pixel(21, 15), 0);

    clear_planes();
    EXPECT_EQ(draw_box(4, 9, 4, 2, 5), 1);  // degenerate: one line
    EXPECT_EQ(drawn().size(), 8u);
}

TEST_F(PrimitivesTest, SmallCirclesSetTheirRingOnly) {
    struct Case {
        int r;
        PixelSet offsets;
    };
    // Offsets from the centre. Radius 1 fills the 3 x 3 square except its middle; radius 2 leaves
    // out the corners such as (2,2) and has no inner points.
    const Case cases[] = {
        {1, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}},
        {2,
         {{2, 0},
          {-2, 0},
          {0, 2},
          {0, -2},
          {2, 1},
          {2, -1},
          {-2, 1},
          {-2, -1},
          {1, 2},
          {-1, 2},
          {1, -2},
          {-1, -2}}},
    };
    for (const Case& c : cases) {
        clear_planes();
        EXPECT_EQ(draw_circle(100, 50, static_cast<std::int16_t>(c.r), 9), 1);
        PixelSet expected;
        for (const auto& [dx, dy] : c.offsets) expected.insert({100 + dx, 50 + dy});
        EXPECT_EQ(drawn(), expected) << "radius " << c.r << ": " << describe(drawn());
    }
}

TEST_F(PrimitivesTest, CirclesDropOffScreenPointsOneByOne) {
    // The circle reaches from -40 to 60 on both axes. Points with a negative coordinate are
    // dropped and the call still succeeds, whereas a centre off the screen or a radius of 0 is
    // refused outright.
    EXPECT_EQ(draw_circle(10, 10, 50, 4), 1);
    const PixelSet points = drawn();
    EXPECT_FALSE(points.empty());
    EXPECT_TRUE(points.count({60, 10}));
    EXPECT_TRUE(points.count({10, 60}));
    for (const auto& [x, y] : points) EXPECT_GE(std::min(x, y), 0);

    clear_planes();
    EXPECT_EQ(draw_circle(-1, 10, 5, 4), 0);
    EXPECT_EQ(draw_circle(10, 10, 0, 4), 0);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(PrimitivesTest, FillBoxBytesWidensToWholeBytes) {
    struct Case {
        int x1, x2, first, last;
    };
    // The smaller x is rounded down to a multiple of 8 and the larger up to the end of its byte:
    // 1..9 touches bytes 0 and 1 and so fills 0..15. The ends may come in either order.
    const Case cases[] = {{1, 9, 0, 15}, {0, 23, 0, 23}, {23, 0, 0, 23}, {639, 632, 632, 639}};
    for (const Case& c : cases) {
        clear_planes();
        EXPECT_EQ(fill_box_bytes(static_cast<std::int16_t>(c.x1), 0,
                                 static_cast<std::int16_t>(c.x2), 1, 10),
                  1);
        PixelSet expected;
        for (int x = c.first; x <= c.last; ++x) expected.insert({x, 0}), expected.insert({x, 1});
        EXPECT_EQ(drawn(), expected) << c.x1 << ".." << c.x2;
        EXPECT_EQ(get_pixel(static_cast<std::int16_t>(c.first), 1), 10);
    }
}

TEST_F(PrimitivesTest, XorTwiceRestoresEveryPlaneAndBandsHaveTheirGaps) {
    fill_with_junk();
    const auto before = page_copy();
    // XOR is its own inverse, so the second call of each pair undoes the first. The circle runs
    // off the left and bottom edges (5 - 40 and 395 + 40), so clipping must drop the same points
    // both times.
    for (PlaneBit plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(xor_line(3, 390, 600, 7, plane), 1);
        xor_line(3, 390, 600, 7, plane);
        EXPECT_EQ(xor_box(639, 399, 100, 0, plane), 1);
        xor_box(639, 399, 100, 0, plane);
        EXPECT_EQ(xor_circle(5, 395, 40, plane), 1);
        xor_circle(5, 395, 40, plane);
        EXPECT_EQ(xor_pixel(639, 0, plane), 1);
        xor_pixel(639, 0, plane);
    }
    EXPECT_TRUE(page_copy() == before);

    // Points visited twice in one call flip back.
    xor_box(10, 10, 11, 11, 0);
    xor_circle(200, 200, 1, 0);
    EXPECT_TRUE(page_copy() == before);
}

TEST_F(PrimitivesTest, XorFormsVisitTheDrawnPointsSkippingDoubleVisits) {
    xor_box(10, 10, 20, 15, 0);
    // A corner lies on a horizontal and a vertical edge, is flipped by both and ends unset.
    PixelSet edges_without_corners;
    for (int x = 11; x <= 19; ++x)
        edges_without_corners.insert({x, 10}), edges_without_corners.insert({x, 15});
    for (int y = 11; y <= 14; ++y)
        edges_without_corners.insert({10, y}), edges_without_corners.insert({20, y});
    EXPECT_EQ(drawn(), edges_without_corners);

    // A line has no point twice: the XOR band equals the drawn line, in the B plane.
    clear_planes();
    xor_line(0, 0, 37, 11, 0);
    const PixelSet band = drawn();
    for (const auto& [x, y] : band) EXPECT_EQ(get_pixel(x, y), 1);
    clear_planes();
    draw_line(0, 0, 37, 11, 1);
    EXPECT_EQ(band, drawn());

    // A circle band lacks exactly its four axis points.
    clear_planes();
    draw_circle(300, 200, 9, 1);
    PixelSet ring = drawn();
    clear_planes();
    xor_circle(300, 200, 9, 0);
    for (const Pixel& axis : {Pixel{309, 200}, Pixel{291, 200}, Pixel{300, 209}, Pixel{300, 191}})
        ring.erase(axis);
    PixelSet circle_band = drawn();
    // Diagonal points of a pass with i = x are visited twice as well.
    for (const auto& p : ring) {
        if (!circle_band.count(p)) {
            EXPECT_EQ(std::abs(p.first - 300), std::abs(p.second - 200));
        }
    }
    // Nothing may appear beyond the ring less its axis points, which also proves that those four
    // are absent.
    for (const auto& p : circle_band) EXPECT_TRUE(ring.count(p));
}

TEST_F(PrimitivesTest, RefusedCallsReturnZeroAndDrawNothing) {
    fill_with_junk();
    const auto before = page_copy();
    struct Case {
        const char* call;
        std::int16_t result;
    };
    // The calls run while this table is being built, so `before` has to be taken first. Several
    // values are the first ones out of range: 640, 400, colour 16, plane 4. put_pixel has no
    // colour row because it masks the colour instead of refusing it.
    const Case cases[] = {
        {"put_pixel x -1", put_pixel(-1, 0, 3)},
        {"put_pixel y 400", put_pixel(0, 400, 3)},
        {"fill_box_bytes x 640", fill_box_bytes(0, 0, 640, 10, 3)},
        {"fill_box_bytes colour 16", fill_box_bytes(0, 0, 10, 10, 16)},
        {"fill_box_bytes colour -1", fill_box_bytes(0, 0, 10, 10, -1)},
        {"draw_line x 640", draw_line(0, 0, 640, 0, 3)},
        {"draw_line y -1", draw_line(0, -1, 5, 5, 3)},
        {"draw_line colour 16", draw_line(0, 0, 5, 5, 16)},
        {"draw_box y 400", draw_box(0, 0, 5, 400, 3)},
        {"draw_box colour 99", draw_box(0, 0, 5, 5, 99)},
        {"fill_box x -5", fill_box(-5, 0, 5, 5, 3)},
        {"fill_box colour 16", fill_box(0, 0, 5, 5, 16)},
        {"draw_circle centre x 640", draw_circle(640, 10, 5, 3)},
        {"draw_circle r 0", draw_circle(10, 10, 0, 3)},
        {"draw_circle r -3", draw_circle(10, 10, -3, 3)},
        {"draw_circle colour 16", draw_circle(10, 10, 3, 16)},
        {"xor_pixel plane 4", xor_pixel(0, 0, 4)},
        {"xor_pixel plane -1", xor_pixel(0, 0, -1)},
        {"xor_pixel x 640", xor_pixel(640, 0, 0)},
        {"xor_line y 400", xor_line(0, 0, 0, 400, 0)},
        {"xor_line plane 4", xor_line(0, 0, 5, 5, 4)},
        {"xor_box x -1", xor_box(-1, 0, 5, 5, 0)},
        {"xor_box plane 7", xor_box(0, 0, 5, 5, 7)},
        {"xor_circle centre y -1", xor_circle(10, -1, 5, 0)},
        {"xor_circle r 0", xor_circle(10, 10, 0, 0)},
        {"xor_circle plane 4", xor_circle(10, 10, 5, 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.call;
    EXPECT_TRUE(page_copy() == before);
    EXPECT_EQ(get_pixel(-1, 5), 0);
    EXPECT_EQ(get_pixel(640, 0), 0);
    EXPECT_EQ(get_pixel(0, 400), 0);
}

TEST_F(PrimitivesTest, PutPixelHonoursTheProtectFlagOfThePresentColor) {
    put_pixel(5, 5, 5);
    put_pixel(6, 5, 10);
    // The flag guards pixels that already have colour 5: (5,5) is now locked, while (6,5) with
    // colour 10 stays open until a put_pixel below turns it to 5.
    editor.protect[5] = 1;
    EXPECT_EQ(put_pixel(5, 5, 10), 0);
    EXPECT_EQ(get_pixel(5, 5), 5);
    EXPECT_EQ(put_pixel(6, 5, 5), 1);  // drawing with a protected colour is allowed
    EXPECT_EQ(get_pixel(6, 5), 5);
    EXPECT_EQ(put_pixel(7, 5, 31), 1);  // only the low four bits count
    EXPECT_EQ(get_pixel(7, 5), 15);

    // Shapes inherit the rule; fill_box_bytes and the XOR forms bypass it.
    draw_line(0, 5, 20, 5, 3);
    EXPECT_EQ(get_pixel(5, 5), 5);
    EXPECT_EQ(get_pixel(6, 5), 5);
    EXPECT_EQ(get_pixel(4, 5), 3);
    EXPECT_EQ(get_pixel(8, 5), 3);
    // Flips the B bit of a protected pixel: 5 ^ 1 = 4.
    xor_pixel(5, 5, 0);
    EXPECT_EQ(get_pixel(5, 5), 4);
    fill_box_bytes(0, 0, 7, 7, 5);
    // Colour 5 must be released first, or the fill could not turn the left half to 9. With colour
    // 0 protected instead, (12,3) stays empty while (3,3) changes.
    editor.protect[5] = 0;
    editor.protect[0] = 1;
    fill_box(0, 0, 15, 7, 9);
    EXPECT_EQ(get_pixel(3, 3), 9);
    EXPECT_EQ(get_pixel(12, 3), 0);
}

TEST_F(PrimitivesTest, APixelOrByteThatKeepsItsValueIsNoChangeToShow) {
    put_pixel(5, 5, 5);
    const std::uint64_t count = machine.change_count;
    EXPECT_EQ(put_pixel(5, 5, 5), 1);
    EXPECT_EQ(put_pixel(5, 5, 21), 1);  // the same low four bits
    // Both calls report success although nothing changed, so the return value cannot stand in for
    // this counter. The second colour is masked to 21 & 15 = 5.
    EXPECT_EQ(machine.change_count, count);
    fill_box_bytes(16, 0, 31, 3, 0);  // already colour 0
    EXPECT_EQ(machine.change_count, count);
    EXPECT_EQ(put_pixel(5, 5, 6), 1);
    EXPECT_EQ(get_pixel(5, 5), 6);
    // Greater, not plus one: how much a single call adds is left open.
    EXPECT_GT(machine.change_count, count);
    const std::uint64_t drawn = machine.change_count;
    fill_box_bytes(16, 0, 31, 3, 2);
    EXPECT_GT(machine.change_count, drawn);
}

TEST_F(PrimitivesTest, DrawingReachesOnlyTheAccessPage) {
    select_pages(1, 0);
    draw_line(0, 0, 639, 399, 15);
    fill_box_bytes(0, 0, 7, 0, 6);
    // drawn() and get_pixel read the access page, so the test switches it to look at each page in
    // turn.
    select_pages(0, 0);
    EXPECT_TRUE(drawn().empty());
    select_pages(1, 0);
    EXPECT_EQ(get_pixel(639, 399), 15);
    EXPECT_EQ(get_pixel(0, 0), 6);
}

}  // namespace
}  // namespace pela
