/*
 * Checks the arithmetic that places a 640 x 400 picture in a window, and the timing rules that
 * surround it. choose_layout turns a window size and a picture shape into a rectangle, and the two
 * mapping functions carry points through that rectangle in either direction. Further tests cover
 * the first window's size and place, the border colour, the length of rests, and when mouse reads
 * look at the host. The tests open no window: sizes and times are plain arguments, so tables of
 * cases can reach their exact limits.
 */
#include "platform/sdl/window_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace pela {
namespace {

// Turning a layout into text lets one comparison cover its fields and makes a failure readable.
// The prescale is written only for fractional layouts, so it is not compared for whole ones.
std::string describe(const PictureLayout& l) {
    std::ostringstream out;
    out << l.x << "," << l.y << " " << l.width << "x" << l.height
        << (l.fractional ? " fractional prescale " + std::to_string(l.prescale_x) + "x" +
                               std::to_string(l.prescale_y)
                         : " whole");
    return out.str();
}

PictureLayout whole(int x, int y, int width, int height) {
    // The members left out of the braces take their defaults, and describe must then see a layout
    // that is not fractional.
    return {x, y, width, height};
}

PictureLayout fractional(int x, int y, int width, int height, int prescale_x, int prescale_y) {
    return {x, y, width, height, true, prescale_x, prescale_y};
}

TEST(WindowLayoutTest, ChoosesWholeScalesAndSharpFractionalFits) {
    struct Case {
        WindowSize window;
        bool aspect_4_3, integer_only;
        PictureLayout expected;
    };
    // A whole scale is kept when it uses enough of the window: 1280 x 800 fills 64 % of 1600 x
    // 1000 and gives way to a fit, while 1280 x 960 fills 77 % and stays. A fit rounds down, so
    // 768 rows give 768 * 640 / 400 = 1228 columns with (1366 - 1228) / 2 = 69 to the left. The
    // prescale is the scale rounded up: 1.92 becomes 2 and 2.7 becomes 3.
    const Case cases[] = {
        {{640, 400}, false, false, whole(0, 0, 640, 400)},
        {{1280, 800}, false, false, whole(0, 0, 1280, 800)},
        {{1500, 800}, false, false, whole(110, 0, 1280, 800)},  // letterboxed, 85 % used
        {{1300, 1000}, false, false, whole(10, 100, 1280, 800)},
        // A 1366 x 768 screen: one whole scale leaves three quarters unused.
        {{1366, 768}, false, false, fractional(69, 0, 1228, 768, 2, 2)},
        {{1366, 768}, false, true, whole(363, 184, 640, 400)},
        {{1920, 1080}, false, false, fractional(96, 0, 1728, 1080, 3, 3)},
        {{1600, 1000}, false, false, fractional(0, 0, 1600, 1000, 3, 3)},
        {{1600, 1000}, false, true, whole(160, 100, 1280, 800)},
        // Much unused, but no larger fit exists: the whole scale stays.
        {{2000, 400}, false, false, whole(680, 0, 640, 400)},
        {{640, 1200}, false, false, whole(0, 400, 640, 400)},
        // The 4:3 shape: 400 rows shown as 480 per scale step.
        {{1280, 960}, true, false, whole(0, 0, 1280, 960)},
        {{1600, 1000}, true, false, whole(160, 20, 1280, 960)},  // 77 % used
        {{1366, 768}, true, false, fractional(171, 0, 1024, 768, 2, 2)},
        // Smaller than the picture (full screen on a tiny display): always fitted.
        {{320, 200}, false, true, fractional(0, 0, 320, 200, 1, 1)},
        {{500, 500}, false, false, fractional(0, 94, 500, 312, 1, 1)},
    };
    for (const Case& c : cases) {
        const PictureLayout got =
            choose_layout(c.window, picture_shape(c.aspect_4_3), c.integer_only);
        EXPECT_EQ(describe(got), describe(c.expected))
            << "window " << c.window.width << "x" << c.window.height << (c.aspect_4_3 ? " 4:3" : "")
            << (c.integer_only ? " integer only" : "");
    }
}

TEST(WindowLayoutTest, AWindowWithNoSizeYetGivesAUsableLayout) {
    // A window may report 0 x 0, and the layout must still have a positive width and height.
    const PictureLayout layout = choose_layout({0, 0}, picture_shape(false), false);
    EXPECT_GT(layout.width, 0);
    EXPECT_GT(layout.height, 0);
}

TEST(WindowLayoutTest, WindowPointsMapToPicturePixelsOrTheBorder) {
    struct Case {
        PictureLayout layout;
        int window_x, window_y;
        PicturePoint expected;
    };
    const PictureLayout letterboxed = whole(110, 0, 1280, 800);
    const PictureLayout fitted = fractional(69, 0, 1228, 768, 2, 2);
    const PictureLayout tall = whole(0, 0, 1280, 960);
    // Points are rounded down, not towards zero: at twice the size, column 109 is one point left
    // of the picture and gives -1, where plain integer division would give 0 and claim the first
    // pixel. In the fitted layout, 192 points to the right give 192 * 640 / 1228 = 100.
    // Coordinates outside the picture are still reported, with inside false.
    const Case cases[] = {
        {letterboxed, 110, 0, {0, 0, true}},
        {letterboxed, 111, 1, {0, 0, true}},
        {letterboxed, 112, 2, {1, 1, true}},
        {letterboxed, 1389, 799, {639, 399, true}},
        {letterboxed, 109, 400, {-1, 200, false}},  // just left of the picture
        {letterboxed, 1390, 400, {640, 200, false}},
        {letterboxed, 0, 400, {-55, 200, false}},  // far into the border
        {fitted, 69 + 192, 384, {100, 200, true}},
        {fitted, 68, 384, {-1, 200, false}},
        {fitted, 69 + 1227, 767, {639, 399, true}},
        {tall, 0, 959, {0, 399, true}},
        {tall, 0, 480, {0, 200, true}},
        {tall, 0, 479, {0, 199, true}},
    };
    for (const Case& c : cases) {
        const PicturePoint got = window_to_picture(c.layout, c.window_x, c.window_y);
        EXPECT_EQ(got.x, c.expected.x)
            << describe(c.layout) << " at " << c.window_x << "," << c.window_y;
        EXPECT_EQ(got.y, c.expected.y)
            << describe(c.layout) << " at " << c.window_x << "," << c.window_y;
        EXPECT_EQ(got.inside, c.expected.inside)
            << describe(c.layout) << " at " << c.window_x << "," << c.window_y;
    }
}

// Warping the host cursor to a pixel must land on that pixel at every scale
// the window can show, or F11 and F12 would move the pointer.
TEST(WindowLayoutTest, EveryPixelsMiddleMapsBackToIt) {
    const WindowSize windows[] = {{640, 400},   {1280, 800}, {1366, 768}, {1600, 1000},
                                  {1920, 1080}, {1281, 801}, {3840, 2160}};
    for (const WindowSize window : windows)
        for (const bool aspect_4_3 : {false, true}) {
            const PictureLayout layout = choose_layout(window, picture_shape(aspect_4_3), false);
            // A layout smaller than the picture has several pixels sharing a point, so no way back
            // can exist. The 640 x 400 window in the 4:3 shape is such a case, as the picture is
            // then only 533 columns wide.
            if (layout.width < 640 || layout.height < 400) continue;  // fewer points than pixels
            int wrong = 0;
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 640; ++x) {
                    const WindowPoint middle = picture_to_window(layout, x, y);
                    const PicturePoint back = window_to_picture(layout, middle.x, middle.y);
                    // The counter is raised only on a mismatch, because the left side is tested
                    // first. Comparing its old value with 0 reports the first bad pixel in detail
                    // and merely counts the rest.
                    if ((back.x != x || back.y != y || !back.inside) && wrong++ == 0)
                        ADD_FAILURE() << describe(layout) << ": pixel " << x << "," << y
                                      << " goes to " << middle.x << "," << middle.y
                                      << " and back to " << back.x << "," << back.y;
                }
            EXPECT_EQ(wrong, 0) << describe(layout);
        }
}

TEST(WindowLayoutTest, FirstWindowIsTheLargestFitOfTheDesktop) {
    struct Case {
        WindowSize desktop;
        bool aspect_4_3;
        WindowSize expected;
    };
    // 32 rows are set aside for the title bar: 768 - 32 = 736 rows give 736 * 640 / 400 = 1177
    // columns. Whole scales are kept more readily than in choose_layout: on 1920 x 1080 the first
    // window is 1280 x 800, although a window of that full size would get a fractional fit.
    const Case cases[] = {
        {{1600, 1000}, false, {1280, 800}},
        {{1280, 1024}, false, {1280, 800}},
        // 800 rows would not fit under a title bar; 640 x 400 leaves most unused.
        {{1366, 768}, false, {1177, 736}},
        {{1280, 720}, false, {1100, 688}},
        {{1920, 1080}, false, {1280, 800}},
        {{2560, 1440}, false, {1920, 1200}},
        {{3840, 2160}, false, {3200, 2000}},
        {{1920, 1080}, true, {1280, 960}},
        {{800, 600}, false, {640, 400}},
        {{600, 300}, false, {640, 400}},  // a desktop smaller than the picture still gets it
    };
    for (const Case& c : cases) {
        const WindowSize got = first_window_size(c.desktop, picture_shape(c.aspect_4_3));
        EXPECT_EQ(got.width, c.expected.width) << c.desktop.width << "x" << c.desktop.height;
        EXPECT_EQ(got.height, c.expected.height) << c.desktop.width << "x" << c.desktop.height;
    }
}

TEST(WindowLayoutTest, TheFirstWindowLeavesRoomForItsTitleBarOnTheDesktop) {
    struct Case {
        DesktopPoint origin;
        WindowSize desktop;
        WindowSize window;
        DesktopPoint expected;
    };
    // The spare space is halved after the title bar is taken off: below the panel, (1052 - 800 -
    // 32) / 2 = 110 rows are added to the origin's 28. For the oversized window, (600 - 640) / 2
    // would be negative, so the desktop's corner is used instead.
    const Case cases[] = {
        // The fitted window and its title bar fill the desktop's height.
        {{0, 0}, {1366, 768}, {1177, 736}, {94, 0}},
        // A panel at the top moves the usable desktop down.
        {{0, 28}, {1920, 1052}, {1280, 800}, {320, 28 + 110}},
        // A window larger than the desktop keeps its corner on it.
        {{0, 0}, {600, 300}, {640, 400}, {0, 0}},
    };
    for (const Case& c : cases) {
        const DesktopPoint got = first_window_place(c.origin, c.desktop, c.window);
        EXPECT_EQ(got.x, c.expected.x) << c.desktop.width << "x" << c.desktop.height;
        EXPECT_EQ(got.y, c.expected.y) << c.desktop.width << "x" << c.desktop.height;
        // The bottom edge can be checked only where the window and 32 rows of title bar fit at
        // all, which leaves out the 600 x 300 desktop. The place is the top of the title bar, so
        // those rows are added below it.
        if (c.window.height <= c.desktop.height - 32) {
            EXPECT_LE(got.y + 32 + c.window.height, c.origin.y + c.desktop.height);
        }
    }
}

// The result is the largest difference in any one of the three colour channels, and the top byte
// is ignored. The channels are made signed before subtracting, since an unsigned difference would
// wrap around.
int channel_distance(std::uint32_t a, std::uint32_t b) {
    int distance = 0;
    for (int shift = 0; shift < 24; shift += 8)
        distance = std::max(distance, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                               static_cast<int>((b >> shift) & 0xFF)));
    return distance;
}

TEST(WindowLayoutTest, TheBorderIsDarkGreyAndNeverLooksLikeColorZero) {
    // The usual grey is 0x30 per channel, and it changes when colour 0 comes too near. Against
    // 0x33 it would differ by only 3, so black is used. Against 0x11 both grey and black are
    // closer than 0x30, so the lighter 0x68 is used, 0x57 away.
    EXPECT_EQ(border_color(0x000000), 0x303030u);
    EXPECT_EQ(border_color(0xFFFFFF), 0x303030u);
    EXPECT_EQ(border_color(0x333333), 0x000000u);
    EXPECT_EQ(border_color(0x111111), 0x686868u);
    // Every colour the hardware palette can give colour 0 (levels 0..15 x 17).
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b) {
                // Multiplying by 17 repeats a hex digit, so level 15 becomes 0xFF and the 16
                // levels span the whole byte.
                const std::uint32_t color0 = (r * 17u) << 16 | (g * 17u) << 8 | b * 17u;
                EXPECT_GE(channel_distance(border_color(color0), color0), 0x30)
                    << "colour 0 levels " << r << " " << g << " " << b;
            }
}

TEST(WindowLayoutTest, RestsAreShortWhileWorkingAndEndAtTheNextTickBlinkOrFrame) {
    struct Case {
        const char* label;
        RestInputs in;
        std::uint64_t expected_us;
    };
    // waiting comes last with a default, so only the cases that are about waiting have to name it.
    auto inputs = [](bool idle, bool ticks, std::uint64_t now, std::uint64_t base, bool blink,
                     bool pending, std::uint64_t due, bool waiting = false) {
        RestInputs in;
        in.idle = idle;
        in.waiting = waiting;
        in.counting_ticks = ticks;
        in.now_us = now;
        in.tick_base_us = base;
        in.blink_shown = blink;
        in.present_pending = pending;
        in.present_due_us = due;
        return in;
    };
    // The rest is cut short by the nearest event. Ticks come every 10000 us from their base: at
    // 106500 with base 100000, 3500 remain. The blink turns at multiples of 500000, so at 498000
    // it is 2000 away. An overdue frame gives 0. A tick due at this very moment counts as just
    // passed and gives a full period, and a clock reading earlier than the base falls back to
    // 10000.
    const Case cases[] = {
        {"working", inputs(false, false, 1000, 0, false, false, 0), 1000},
        {"idle", inputs(true, false, 1000, 0, false, false, 0), 10000},
        {"idle and waiting", inputs(true, false, 1000, 0, false, false, 0, true), 250000},
        {"waiting but not idle", inputs(false, false, 1000, 0, false, false, 0, true), 10000},
        {"waiting but not idle, tick 2 ms away",
         inputs(false, true, 108000, 100000, false, false, 0, true), 2000},
        {"waiting but not idle, frame due in 0.5 ms",
         inputs(false, false, 1000, 0, false, true, 1500, true), 500},
        {"tick 3.5 ms away", inputs(true, true, 106500, 100000, false, false, 0), 3500},
        {"tick due now", inputs(false, true, 110000, 100000, false, false, 0), 10000},
        {"tick before its base", inputs(true, true, 5000, 9000, false, false, 0), 10000},
        {"blink turns in 2 ms", inputs(true, false, 498000, 0, true, false, 0), 2000},
        {"blink far", inputs(true, false, 100000, 0, true, false, 0), 10000},
        {"waiting, blink turns in 0.2 s", inputs(true, false, 300000, 0, true, false, 0, true),
         200000},
        {"frame due in 5.3 ms", inputs(true, false, 1000, 0, false, true, 6300), 5300},
        {"frame overdue", inputs(true, false, 9000, 0, false, true, 6000), 0},
        {"frame after the tick", inputs(true, true, 101000, 100000, false, true, 200000), 9000},
    };
    for (const Case& c : cases) EXPECT_EQ(rest_timeout_us(c.in), c.expected_us) << c.label;
}

TEST(WindowLayoutTest, ReadsRestAtEachReadOnlyOnceTheScreenHasStoodStill) {
    const struct {
        const char* label;
        bool ticks, idle;
        int reads_since_change;
        int expected;
    } cases[] = {
        {"working", false, false, 500, kPollsPerRest},
        {"counting ticks", true, false, 0, 1},
        {"counting ticks while idle", true, true, 0, 1},
        // After an answer the program reads on its way back to the picture.
        {"idle, the screen just changed", false, true, 0, kPollsPerRest},
        {"idle, a few reads since", false, true, kPollsPerRest - 1, kPollsPerRest},
        {"idle, waiting on a still screen", false, true, kPollsPerRest, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reads_per_rest(c.ticks, c.idle, c.reads_since_change), c.expected) << c.label;
}

TEST(WindowLayoutTest, SoftwareRasterisersAreKnownByTheirRendererName) {
    // The letters LLVM alone prove nothing, as a hardware driver's name may contain them too. An
    // empty name counts as hardware.
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_software_rasteriser(c.name), c.software) << c.name;
}

TEST(WindowLayoutTest, MouseReadsInARowShareOneHostReading) {
    struct Case {
        const char* reads;  // m: a mouse read, k: any other read
        const char* looks;  // y: looks at the host
    };
    // One look at the host serves at most four mouse reads in a row, so in a run of nine the
    // first, fifth and ninth look. Any other read looks for itself and ends the run, so the mouse
    // read after it looks again.
    const Case cases[] = {
        {"mmmm", "ynnn"}, {"mmmmmmmmm", "ynnnynnny"}, {"mmkmm", "ynyyn"},
        {"kkk", "yyy"},   {"mmmkm", "ynnyy"},
    };
    for (const Case& c : cases) {
        // The object remembers the current run, so each case needs a new one.
        MouseReadCoalescing coalescing;
        std::string looks;
        for (const char* r = c.reads; *r; ++r)
            looks += coalescing.reads_host(*r == 'm') ? 'y' : 'n';
        EXPECT_EQ(looks, c.looks) << c.reads;
    }
}

// Motions (from x, y to x, y at a time) and then a press at `press_us`:
// whether it may count then, and from when it may.
TEST(PressAfterJump, APressWaitsOnlyAfterAJump) {
    struct Motion {
        int from_x, from_y, to_x, to_y;
        std::uint64_t at_us;
    };
    struct Case {
        const char* what;
        std::vector<Motion> motions;
        std::uint64_t press_us;
        bool may_press;
    };
    // The wait is taken from the class, so the cases stay at the exact limit if its length is
    // changed.
    constexpr std::uint64_t kWait = PressAfterJump::kWaitUs;
    // A step of one pixel on each axis is no jump, but two pixels on one axis are, in either
    // direction. The press is refused until kWait has passed since the jump: one microsecond short
    // is too early, the full wait is enough. A small step after a jump does not start the wait
    // again, while a jump at 2000 counts from 2000.
    const std::vector<Case> cases = {
        {"no motion at all", {}, 5, true},
        {"one pixel across, one down", {{10, 10, 11, 11, 1000}}, 1000, true},
        {"a jump, pressed in the same moment", {{10, 10, 300, 200, 1000}}, 1000, false},
        {"two pixels down", {{10, 10, 10, 12, 1000}}, 1000 + kWait - 1, false},
        {"a jump, long enough ago", {{10, 10, 300, 200, 1000}}, 1000 + kWait, true},
        {"a jump, then small steps",
         {{0, 0, 50, 50, 1000}, {50, 50, 51, 50, 1000 + kWait}},
         1000 + kWait,
         true},
        {"small steps, then a jump",
         {{0, 0, 1, 0, 1000}, {1, 0, 90, 0, 2000}},
         2000 + kWait - 1,
         false},
        {"a jump leftwards", {{300, 0, 0, 0, 1000}}, 1001, false},
    };
    for (const Case& c : cases) {
        PressAfterJump press;
        // The motions are fed in time order before the single press is asked about, because the
        // answer depends on the last jump seen.
        for (const Motion& m : c.motions) press.moved(m.from_x, m.from_y, m.to_x, m.to_y, m.at_us);
        EXPECT_EQ(press.may_press(c.press_us), c.may_press) << c.what;
    }
}

}  // namespace
}  // namespace pela
