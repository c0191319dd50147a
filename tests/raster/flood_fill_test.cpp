#include "raster/flood_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/virtual_machine.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

using Picture = std::vector<std::uint8_t>;  // 640 x 400 colour indexes

class FloodFillTest : public testing::FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        release_fill_stack();
        set_fill_stack_limit(SIZE_MAX);
        set_fill_wide_passes(true);
    }
    void TearDown() override {
        set_fill_stack_limit(SIZE_MAX);
        set_fill_wide_passes(true);
        FreshMachine::TearDown();
    }

    static Picture picture() {
        Picture p(640 * 400);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                p[y * 640 + x] = static_cast<std::uint8_t>(
                    get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
        return p;
    }

    static void show(const Picture& p) {
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          p[y * 640 + x]);
    }

    // The 4-connected region of (x, y) recoloured, by a plain breadth-first walk.
    static Picture reference_fill(Picture p, int x, int y, int color) {
        const int seed = p[y * 640 + x];
        if (seed == color) return p;
        std::deque<std::pair<int, int>> queue{{x, y}};
        p[y * 640 + x] = static_cast<std::uint8_t>(color);
        while (!queue.empty()) {
            const auto [cx, cy] = queue.front();
            queue.pop_front();
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : steps) {
                const int nx = cx + s[0], ny = cy + s[1];
                if (nx < 0 || nx > 639 || ny < 0 || ny > 399 || p[ny * 640 + nx] != seed) continue;
                p[ny * 640 + nx] = static_cast<std::uint8_t>(color);
                queue.push_back({nx, ny});
            }
        }
        return p;
    }

    // The scan-line fill pixel by pixel, with its own seed stack of at most
    // `limit` entries: the order of work, the seeds and where a full stack
    // stops the fill, as flood_fill must reproduce them. Returns the fill's
    // result; `peak` gets the most entries held at once.
    static int reference_scanline_fill(Picture& p, int x, int y, int color, std::size_t limit,
                                       std::size_t& peak) {
        const int seed = p[y * 640 + x];
        if (seed == color) return 0;
        std::vector<FillSeed> stack;
        peak = 0;
        auto at = [&p](int px, int py) -> std::uint8_t& { return p[py * 640 + px]; };
        auto push = [&](int sx, int sy, int left, int right, int row) {
            if (stack.size() == limit) return false;
            stack.push_back({static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy),
                             static_cast<std::int16_t>(left), static_cast<std::int16_t>(right),
                             static_cast<std::int16_t>(row), 1});
            peak = std::max(peak, stack.size());
            return true;
        };
        push(x, y, 0, -1, -1);
        while (!stack.empty()) {
            const FillSeed e = stack.back();
            if (e.active == 0) {
                stack.pop_back();
                continue;
            }
            int lx = e.x;
            while (lx >= 0 && at(lx, e.y) == seed) at(lx--, e.y) = static_cast<std::uint8_t>(color);
            ++lx;
            int rx = e.x + 1;
            while (rx <= 639 && at(rx, e.y) == seed)
                at(rx++, e.y) = static_cast<std::uint8_t>(color);
            --rx;
            stack.pop_back();
            const int newest_older = static_cast<int>(stack.size()) - 1;
            for (const int ny : {e.y + 1, e.y - 1}) {
                if (ny < 0 || ny > 399) continue;
                bool outside = true;
                for (int i = lx; i <= rx; ++i) {
                    if (outside && at(i, ny) == seed) {
                        outside = false;
                        const bool skip =
                            ny == e.parent_row && e.parent_left <= i && i <= e.parent_right;
                        if (!skip && !push(i, ny, lx, rx, e.y)) return 0;
                    } else if (!outside && at(i, ny) != seed) {
                        outside = true;
                    }
                }
            }
            for (int index = 0; index <= newest_older; ++index) {
                FillSeed& older = stack[index];
                if (older.y != e.y || older.x < lx || older.x > rx) break;
                older.active = 0;
                for (std::size_t child = newest_older + 1; child < stack.size(); ++child) {
                    FillSeed& pushed = stack[child];
                    if (pushed.y == older.parent_row && pushed.x >= older.parent_left &&
                        pushed.x <= older.parent_right)
                        pushed.active = 0;
                }
            }
        }
        return 1;
    }

    static int first_difference(const Picture& a, const Picture& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return static_cast<int>(i);
        return -1;
    }

    // A comb: a bar along row 0 with teeth of colour 0 hanging from it every
    // other column, separated by walls of colour 2.
    static void draw_comb() {
        fill_box_bytes(0, 0, 639, 399, 2);
        for (int x = 0; x < 640; ++x) put_pixel(static_cast<std::int16_t>(x), 0, 0);
        for (int x = 0; x < 640; x += 2)
            draw_line(static_cast<std::int16_t>(x), 0, static_cast<std::int16_t>(x), 399, 0);
    }
};

TEST_F(FloodFillTest, WholeScreenFillsWithTwoSeedsAtMost) {
    EXPECT_EQ(flood_fill(320, 200, 7), 1);
    const Picture p = picture();
    EXPECT_EQ(std::count(p.begin(), p.end(), 7), 640 * 400);
    EXPECT_LE(fill_stack_peak(), 2u);
    EXPECT_EQ(fill_stack_capacity(), kFillStackStep);
}

TEST_F(FloodFillTest, MatchesAPlainWalkOnIrregularPictures) {
    // Random spans and specks of three colours, with seeds at the edges,
    // the corners and on byte boundaries.
    struct Case {
        std::uint32_t pattern;
        int x, y, color;
    };
    const Case cases[] = {
        {1, 0, 0, 9}, {2, 639, 399, 9}, {3, 7, 200, 9},
        {4, 8, 1, 9}, {5, 320, 200, 0}, {6, 639, 0, 4},
    };
    for (const Case& c : cases) {
        clear_planes();
        std::uint32_t state = c.pattern;
        auto next = [&state](int range) {
            state = state * 1664525u + 1013904223u;
            return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
        };
        for (int i = 0; i < 3000; ++i) {
            const int x = next(640), y = next(400), len = next(40);
            const auto color = static_cast<std::int16_t>(1 + next(3));
            if (next(2))
                draw_line(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::int16_t>(std::min(639, x + len)),
                          static_cast<std::int16_t>(y), color);
            else
                draw_line(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(std::min(399, y + len)), color);
        }
        const Picture before = picture();
        const Picture expected = reference_fill(before, c.x, c.y, c.color);
        // Both ways of reading the page into the fill's bitmap.
        for (const bool wide : {true, false}) {
            SCOPED_TRACE(wide ? "wide page passes" : "plain page passes");
            show(before);
            set_fill_wide_passes(wide);
            const std::int16_t result =
                flood_fill(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
                           static_cast<std::int16_t>(c.color));
            EXPECT_EQ(result, before[c.y * 640 + c.x] == c.color ? 0 : 1)
                << "pattern " << c.pattern;
            const int wrong = first_difference(picture(), expected);
            EXPECT_EQ(wrong, -1) << "pattern " << c.pattern << ": first wrong pixel ("
                                 << wrong % 640 << ", " << wrong / 640 << ")";
        }
    }
}

TEST_F(FloodFillTest, MatchesTheScanLineWalkPixelForPixelEvenWhenTheStackRunsOut) {
    // Random boxes, lines and specks, some shapes dense with narrow runs;
    // then drawn shapes of one-pixel columns: teeth hanging down and standing
    // up, teeth that start on a word boundary, rings whose two sides meet
    // again, columns that leave a seed for each branch (the stack runs out
    // in the middle of a corridor), mazes of columns joined by short rows.
    // Each is filled with the stack unbounded and with limits that stop the
    // fill part-way. The result, the pixels and the stack's peak must all be
    // those of the pixel-by-pixel walk.
    std::uint32_t state = 12345;
    auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
    };
    static constexpr auto c16 = [](int v) { return static_cast<std::int16_t>(v); };
    auto expect_scanline_walk = [&](int sx, int sy, int fill_color) {
        const Picture before = picture();
        for (const std::size_t limit : {SIZE_MAX, std::size_t{100}, std::size_t{50}}) {
            SCOPED_TRACE("stack limit " + std::to_string(limit));
            show(before);
            release_fill_stack();
            set_fill_stack_limit(limit);
            Picture expected = before;
            std::size_t expected_peak = 0;
            const int expected_result =
                reference_scanline_fill(expected, sx, sy, fill_color, limit, expected_peak);
            EXPECT_EQ(flood_fill(c16(sx), c16(sy), c16(fill_color)), expected_result);
            const int wrong = first_difference(picture(), expected);
            EXPECT_EQ(wrong, -1) << "first wrong pixel (" << wrong % 640 << ", " << wrong / 640
                                 << ")";
            if (before[sy * 640 + sx] != fill_color) {
                EXPECT_EQ(fill_stack_peak(), expected_peak);
            }
        }
    };
    for (int shape = 0; shape < 24; ++shape) {
        SCOPED_TRACE("shape " + std::to_string(shape));
        clear_planes();
        const int colors = 2 + shape % 3;
        const int items = shape % 4 == 0 ? 40 : 1500;
        for (int i = 0; i < items; ++i) {
            const int x = next(640), y = next(400), w = next(shape % 2 ? 8 : 120), h = next(30);
            const auto color = c16(1 + next(colors));
            switch (next(4)) {
                case 0:
                    fill_box(c16(x), c16(y), c16(std::min(639, x + w)), c16(std::min(399, y + h)),
                             color);
                    break;
                case 1:
                    draw_line(c16(x), c16(y), c16(std::min(639, x + w)), c16(std::min(399, y + h)),
                              color);
                    break;
                case 2:
                    draw_line(c16(x), c16(y), c16(x), c16(std::min(399, y + h * 4)), color);
                    break;
                default:
                    put_pixel(c16(x), c16(y), color);
            }
        }
        const int sx = next(640), sy = next(400);
        expect_scanline_walk(sx, sy, next(16));
    }

    struct Drawn {
        const char* name;
        void (*draw)();
        int x, y;
    };
    // Columns of colour 0 two pixels apart in a field of colour 2, joined
    // by a bar on row `bar`.
    static constexpr auto teeth = [](int bar) {
        fill_box_bytes(0, 0, 639, 399, 2);
        draw_line(0, c16(bar), 639, c16(bar), 0);
        for (int x = 0; x < 640; x += 2) draw_line(c16(x), 0, c16(x), 399, 0);
    };
    // One-pixel rings: two columns joined at both ends, with a spur here
    // and there that widens a column for a few rows.
    static constexpr auto rings = [] {
        fill_box_bytes(0, 0, 639, 399, 2);
        for (int x = 1; x < 630; x += 8) {
            const int top = 10 + x % 37, bottom = 300 + x % 91;
            draw_box(c16(x), c16(top), c16(x + 2), c16(bottom), 0);
            if (x % 3 == 0) fill_box(c16(x + 2), c16(top + 40), c16(x + 4), c16(top + 43), 0);
        }
    };
    // A maze: columns of random extent two pixels apart (every 160th one
    // whole), joined by short rows, so that the fill enters columns from
    // either end and meets its own older seeds.
    static std::uint32_t maze_state = 0;
    static constexpr auto maze = [] {
        fill_box_bytes(0, 0, 639, 399, 2);
        auto pick = [](int range) {
            maze_state = maze_state * 1664525u + 1013904223u;
            return static_cast<int>((maze_state >> 8) % static_cast<std::uint32_t>(range));
        };
        for (int x = 0; x < 640; x += 2) {
            const int y = x % 160 == 0 ? 0 : pick(400);
            const int length = x % 160 == 0 ? 399 : pick(400);
            draw_line(c16(x), c16(y), c16(x), c16(std::min(399, y + length)), 0);
        }
        for (int i = 0; i < 3000; ++i) {
            const int x = pick(319) * 2, y = pick(400);
            draw_line(c16(x), c16(y), c16(x + 2), c16(y), 0);
        }
    };
    // Columns with a short branch on their left every four rows: the fill
    // goes on down (or up) the column and leaves a seed for each branch.
    static constexpr auto branches = [] {
        fill_box_bytes(0, 0, 639, 399, 2);
        for (const int x : {3, 300}) {
            draw_line(c16(x), 0, c16(x), 399, 0);
            for (int y = 2; y < 396; y += 4) {
                draw_line(c16(x - 2), c16(y), c16(x - 1), c16(y), 0);
                draw_line(c16(x - 2), c16(y), c16(x - 2), c16(y + 2), 0);
            }
        }
    };
    // Stripes one to seven pixels wide between walls, each joined to the
    // next through a hole at its top or its bottom in turn, so that the
    // fill runs down one and up the next.
    static constexpr auto stripes = [] {
        fill_box_bytes(0, 0, 639, 399, 2);
        for (int x = 0, i = 0; x < 640; ++i) {
            const int right = std::min(639, x + i % 7);
            fill_box(c16(x), 1, c16(right), 398, 0);
            if (right < 639) put_pixel(c16(right + 1), c16(i % 2 ? 1 : 398), 0);
            x = right + 2;
        }
    };
    const Drawn drawn[] = {
        {"teeth hanging, from a tooth's foot", [] { teeth(0); }, 0, 399},
        {"teeth hanging, from the bar", [] { teeth(0); }, 5, 0},
        {"teeth hanging, from a tooth on a word boundary", [] { teeth(0); }, 64, 200},
        {"teeth standing, from a tooth's top", [] { teeth(399); }, 638, 0},
        {"teeth joined in the middle", [] { teeth(200); }, 130, 50},
        {"rings, from a side", rings, 1, 250},
        {"rings, from the other side", rings, 251, 320},
        {"branches, down the column", branches, 3, 0},
        {"branches, up the column", branches, 300, 399},
        {"stripes, from the first", stripes, 0, 200},
        {"stripes, from the middle of one", stripes, 330, 17},
        {"maze",
         [] {
             maze_state = 7;
             maze();
         },
         0, 0},
        {"another maze",
         [] {
             maze_state = 99;
             maze();
         },
         320, 200},
    };
    for (const Drawn& d : drawn) {
        SCOPED_TRACE(d.name);
        clear_planes();
        d.draw();
        if (get_pixel(c16(d.x), c16(d.y)) != 0) {
            ADD_FAILURE() << "the seed does not lie on the shape";
            continue;
        }
        expect_scanline_walk(d.x, d.y, 6);
    }
}

TEST_F(FloodFillTest, ShapesThatBreakFills) {
    struct Case {
        const char* name;
        void (*draw)();
        int x, y;
        void (*check)();
    };
    const Case cases[] = {
        {"regions touching only at a corner",
         [] {
             fill_box_bytes(0, 0, 639, 399, 1);
             fill_box(10, 10, 19, 19, 0);
             fill_box(20, 20, 29, 29, 0);
         },
         15, 15,
         [] {
             EXPECT_EQ(get_pixel(19, 19), 5);
             EXPECT_EQ(get_pixel(20, 20), 0);
             EXPECT_EQ(get_pixel(9, 9), 1);
         }},
        {"region reaching row 0, started on row 1",
         [] {
             fill_box_bytes(0, 0, 639, 399, 1);
             fill_box(0, 1, 30, 5, 0);
             fill_box(0, 0, 3, 0, 0);
         },
         20, 1,
         [] {
             EXPECT_EQ(get_pixel(0, 0), 5);
             EXPECT_EQ(get_pixel(3, 0), 5);
             EXPECT_EQ(get_pixel(4, 0), 1);
             EXPECT_EQ(get_pixel(30, 5), 5);
         }},
        {"one-pixel region",
         [] {
             fill_box_bytes(0, 0, 639, 399, 1);
             put_pixel(100, 100, 0);
             put_pixel(101, 101, 0);
             put_pixel(99, 99, 0);
         },
         100, 100,
         [] {
             EXPECT_EQ(get_pixel(100, 100), 5);
             EXPECT_EQ(get_pixel(101, 101), 0);
             EXPECT_EQ(get_pixel(99, 99), 0);
         }},
        {"a one-pixel gap lets the fill escape",
         [] {
             draw_box(100, 100, 200, 150, 3);
             put_pixel(150, 100, 0);
         },
         120, 120,
         [] {
             EXPECT_EQ(get_pixel(0, 0), 5);
             EXPECT_EQ(get_pixel(150, 100), 5);
             EXPECT_EQ(get_pixel(100, 100), 3);
         }},
        {"a diagonal edge holds",
         [] {
             draw_line(0, 50, 50, 0, 3);  // pixels touch only at their corners
         },
         0, 0,
         [] {
             EXPECT_EQ(get_pixel(24, 25), 5);
             EXPECT_EQ(get_pixel(26, 26), 0);
             EXPECT_EQ(get_pixel(639, 399), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_planes();
        c.draw();
        EXPECT_EQ(flood_fill(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 5), 1);
        c.check();
    }
}

TEST_F(FloodFillTest, CombWithManyPendingRunsFillsCompletelyAndTheStackGrows) {
    draw_comb();
    const Picture expected = reference_fill(picture(), 0, 399, 6);
    EXPECT_EQ(flood_fill(0, 399, 6), 1);
    EXPECT_EQ(first_difference(picture(), expected), -1);
    EXPECT_GT(fill_stack_peak(), kFillStackStep);
    EXPECT_EQ(fill_stack_capacity() % kFillStackStep, 0u);
    EXPECT_GE(fill_stack_capacity(), fill_stack_peak());

    // The stack is kept: a second fill does not shrink it.
    const std::size_t capacity = fill_stack_capacity();
    EXPECT_EQ(flood_fill(0, 399, 0), 1);
    EXPECT_EQ(fill_stack_capacity(), capacity);
}

TEST_F(FloodFillTest, GrowthFailureStopsCleanlyAndTheNextFillStartsOver) {
    draw_comb();
    const Picture before = picture();
    const Picture complete = reference_fill(before, 0, 399, 6);
    set_fill_stack_limit(kFillStackStep);
    EXPECT_EQ(flood_fill(0, 399, 6), 0);
    const Picture partial = picture();
    int painted = 0;
    for (std::size_t i = 0; i < partial.size(); ++i) {
        if (partial[i] != before[i]) {
            ++painted;
            EXPECT_EQ(partial[i], complete[i]) << "painted outside the region at " << i;
        }
    }
    EXPECT_GT(painted, 0);
    EXPECT_LT(painted, std::count(complete.begin(), complete.end(), 6));

    // The next fill starts with an empty stack: a tooth not yet reached
    // fills exactly as a plain walk says.
    set_fill_stack_limit(SIZE_MAX);
    ASSERT_EQ(get_pixel(638, 399), 0);
    EXPECT_EQ(flood_fill(638, 399, 6), 1);
    EXPECT_EQ(first_difference(picture(), reference_fill(partial, 638, 399, 6)), -1);
}

TEST_F(FloodFillTest, RefusalsLeaveThePictureAlone) {
    fill_box(100, 100, 200, 200, 4);
    const Picture before = picture();
    EXPECT_EQ(flood_fill(150, 150, 4), 0);  // already the fill colour
    EXPECT_EQ(flood_fill(-1, 0, 3), 0);
    EXPECT_EQ(flood_fill(0, 400, 3), 0);
    EXPECT_EQ(flood_fill(0, 0, 16), 0);
    EXPECT_EQ(flood_fill(0, 0, -1), 0);
    editor.protect[4] = 1;  // a protected seed colour could never be painted
    EXPECT_EQ(flood_fill(150, 150, 3), 0);
    editor.protect[4] = 0;
    EXPECT_EQ(picture(), before);

    release_fill_stack();
    set_fill_stack_limit(kFillStackStep - 1);  // no memory for the first stack
    EXPECT_EQ(flood_fill(0, 0, 3), 0);
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(fill_stack_capacity(), 0u);
}

TEST_F(FloodFillTest, ProtectedBoundaryAndOtherColorsInsideStay) {
    draw_box(50, 50, 150, 120, 12);
    put_pixel(100, 80, 13);
    editor.protect[12] = 1;
    editor.protect[13] = 1;
    EXPECT_EQ(flood_fill(60, 60, 2), 1);
    EXPECT_EQ(get_pixel(50, 50), 12);
    EXPECT_EQ(get_pixel(100, 80), 13);
    EXPECT_EQ(get_pixel(101, 80), 2);
    EXPECT_EQ(get_pixel(149, 119), 2);
    EXPECT_EQ(get_pixel(0, 0), 0);
}

TEST_F(FloodFillTest, FillsTheAccessPageOnly) {
    select_pages(1, 0);
    EXPECT_EQ(flood_fill(0, 0, 9), 1);
    select_pages(0, 0);
    EXPECT_EQ(get_pixel(0, 0), 0);
    EXPECT_EQ(get_pixel(639, 399), 0);
}

}  // namespace
}  // namespace pela
