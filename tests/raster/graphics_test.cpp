/*
 * Checks the bit-plane layout of the screen, the palette, page selection, clearing and the start
 * of graphics mode by calling the graphics functions and then looking into the shared `machine`
 * state. Setting up or checking through raw plane bytes keeps a matching error in put_pixel and
 * get_pixel from hiding itself. Table-driven tests put `machine` back to a known state for each
 * row, because all rows work on the same global. Refused calls must return 0 and leave that state
 * as it was.
 */
#include "raster/graphics.h"

#include <algorithm>
#include <string>

#include "platform/text_output.h"
#include "raster/primitives.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

using GraphicsTest = testing::FreshMachine;

bool plane_is(const Plane& plane, std::uint8_t value) {
    return std::all_of(plane.begin(), plane.end(), [&](std::uint8_t b) { return b == value; });
}

// Takes the page by its index rather than through the access page, so a test can also inspect the
// page that drawing must not reach.
bool page_is(int page, std::uint8_t value) {
    for (const Plane& plane : machine.pages[page].planes)
        if (!plane_is(plane, value)) return false;
    return true;
}

void fill_page(int page, std::uint8_t value) {
    for (Plane& plane : machine.pages[page].planes) plane.fill(value);
}

TEST_F(GraphicsTest, PixelsLieInTheirByteAndBitLeftmostInTheHighBit) {
    struct Case {
        int x, y, byte;
        std::uint8_t mask;
    };
    // A row is 80 bytes, eight pixels to a byte. For (13,2) the byte is 2 * 80 + 13 / 8 = 161 and
    // the mask is 0x80 >> (13 & 7) = 0x04; (639,399) gives 31999, the last byte of the picture.
    const Case cases[] = {
        {0, 0, 0, 0x80},  {7, 0, 0, 0x01},    {8, 0, 1, 0x80},         {639, 0, 79, 0x01},
        {0, 1, 80, 0x80}, {13, 2, 161, 0x04}, {639, 399, 31999, 0x01},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixel_offset(c.x, c.y), c.byte) << "x=" << c.x << " y=" << c.y;
        EXPECT_EQ(pixel_mask(c.x), c.mask) << "x=" << c.x << " y=" << c.y;

        // Every plane holds its bit of the colour at that place, nowhere else.
        select_pages(0, 0);
        clear_planes();
        put_pixel(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 5);  // B and G
        const auto& planes = machine.pages[0].planes;
        EXPECT_EQ(planes[0][c.byte], c.mask) << "B plane, x=" << c.x << " y=" << c.y;
        EXPECT_EQ(planes[1][c.byte], 0) << "R plane, x=" << c.x << " y=" << c.y;
        EXPECT_EQ(planes[2][c.byte], c.mask) << "G plane, x=" << c.x << " y=" << c.y;
        EXPECT_EQ(planes[3][c.byte], 0) << "I plane, x=" << c.x << " y=" << c.y;
        int set_bytes = 0;
        for (const Plane& plane : planes)
            set_bytes += static_cast<int>(
                std::count_if(plane.begin(), plane.end(), [](auto b) { return b != 0; }));
        // One byte in B and one in G; a stray write to another byte would raise the count.
        EXPECT_EQ(set_bytes, 2) << "x=" << c.x << " y=" << c.y;
    }
}

TEST_F(GraphicsTest, AColorIsTheSumOfItsPlaneBits) {
    struct Case {
        bool b, r, g, i;
        int color;
    };
    const Case cases[] = {
        {false, false, false, false, 0}, {true, false, false, false, 1},
        {false, true, false, false, 2},  {false, false, true, false, 4},
        {false, false, false, true, 8},  {false, true, false, true, 10},
        {true, false, true, false, 5},   {true, true, true, true, 15},
    };
    const int x = 300, y = 200;
    for (const Case& c : cases) {
        clear_planes();
        const bool bits[4] = {c.b, c.r, c.g, c.i};
        // The bits go into page 0 by hand, while clear_planes and get_pixel follow the access
        // page, so this test needs page 0 to be the access page.
        for (int p = 0; p < 4; ++p)
            if (bits[p]) machine.pages[0].planes[p][pixel_offset(x, y)] |= pixel_mask(x);
        EXPECT_EQ(get_pixel(x, y), c.color)
            << "B=" << c.b << " R=" << c.r << " G=" << c.g << " I=" << c.i;
        // Pixels 300 and 301 share a byte (masks 0x08 and 0x04), so this catches a read that tests
        // the whole byte instead of one bit.
        EXPECT_EQ(get_pixel(x + 1, y), 0) << "neighbour of colour " << c.color;
    }
}

TEST_F(GraphicsTest, PaletteEntriesOutsideTheirLevelsAreRefused) {
    struct Case {
        int index, r, g, b, result;
    };
    const Case cases[] = {
        {3, 15, 0, 7, 1}, {0, 0, 0, 0, 1},  {15, 15, 15, 15, 1}, {3, 16, 0, 0, 0}, {3, 0, 16, 0, 0},
        {3, 0, 0, 16, 0}, {16, 1, 1, 1, 0}, {-1, 1, 1, 1, 0},    {3, -1, 0, 0, 0}, {3, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // No row asks for level 9, so a written entry stands out from an untouched one, even if a
        // refused call stored red before it found blue out of range.
        for (PaletteLevels& entry : machine.palette) entry = PaletteLevels{9, 9, 9};
        const int result =
            set_palette_entry(static_cast<std::int16_t>(c.index), static_cast<std::int16_t>(c.r),
                              static_cast<std::int16_t>(c.g), static_cast<std::int16_t>(c.b));
        EXPECT_EQ(result, c.result) << c.index << " " << c.r << " " << c.g << " " << c.b;
        for (int i = 0; i < 16; ++i) {
            const PaletteLevels expected =
                (c.result && i == c.index)
                    ? PaletteLevels{static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                    static_cast<std::uint8_t>(c.b)}
                    : PaletteLevels{9, 9, 9};
            EXPECT_EQ(machine.palette[i], expected)
                << "entry " << i << " after " << c.index << " " << c.r << " " << c.g << " " << c.b;
        }
    }
}

TEST_F(GraphicsTest, SelectPagesRefusesPagesOtherThanZeroAndOne) {
    struct Case {
        int access, display, result, access_after, display_after;
    };
    const Case cases[] = {
        {1, 0, 1, 1, 0}, {0, 0, 1, 0, 0},  {2, 0, 0, 1, 0},
        {0, 2, 0, 1, 0}, {-1, 0, 0, 1, 0}, {1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Start from access 1 and display 0. The row {0, 2} then shows that both numbers are
        // checked before either is stored: access must stay 1 although 0 on its own is valid.
        machine.access_page = 1;
        machine.display_page = 0;
        EXPECT_EQ(
            select_pages(static_cast<std::int16_t>(c.access), static_cast<std::int16_t>(c.display)),
            c.result)
            << c.access << "," << c.display;
        EXPECT_EQ(machine.access_page, c.access_after) << c.access << "," << c.display;
        EXPECT_EQ(machine.display_page, c.display_after) << c.access << "," << c.display;
    }
}

TEST_F(GraphicsTest, ClearPlanesReachesOnlyTheAccessPage) {
    fill_page(0, 0x5A);
    fill_page(1, 0xA5);
    select_pages(1, 0);
    clear_planes();
    EXPECT_TRUE(page_is(1, 0x00));
    EXPECT_TRUE(page_is(0, 0x5A)) << "the visible picture changed";

    // The same with the pages swapped. Page 1 was cleared above and needs its pattern again; page
    // 0 still holds 0x5A.
    select_pages(0, 0);
    fill_page(1, 0xA5);
    clear_planes();
    EXPECT_TRUE(page_is(0, 0x00));
    EXPECT_TRUE(page_is(1, 0xA5)) << "the snapshot page changed";
}

TEST_F(GraphicsTest, ClearScreenTargets) {
    struct Case {
        int target, result;
        bool graphics_cleared, text_cleared;
    };
    const Case cases[] = {
        {1, 1, false, true},  {2, 1, true, false},  {3, 1, true, true},
        {0, 0, false, false}, {4, 0, false, false}, {-1, 0, false, false},
    };
    for (const Case& c : cases) {
        select_pages(0, 0);
        fill_page(0, 0xFF);
        fill_page(1, 0xFF);
        locate(10, 10);
        put_string("picture");
        std::string sent;
        // Recording starts after put_string, so that `sent` holds just what clear_screen sends.
        machine.console_record = &sent;
        EXPECT_EQ(clear_screen(static_cast<std::int16_t>(c.target)), c.result)
            << "target " << c.target;
        // `sent` dies at the end of this pass, so the global must not keep its address.
        machine.console_record = nullptr;
        EXPECT_EQ(page_is(0, 0x00), c.graphics_cleared) << "target " << c.target;
        EXPECT_TRUE(page_is(1, 0xFF)) << "target " << c.target;
        EXPECT_EQ(sent, c.text_cleared ? "\x1b[2J" : "") << "target " << c.target;
        EXPECT_EQ(machine.text.text_from(10, 10).substr(0, 7),
                  c.text_cleared ? "       " : "picture")
            << "target " << c.target;
    }
}

TEST_F(GraphicsTest, GraphicsInitNeedsTheCapabilityAndLoadsTheStartupPalette) {
    machine.has_graphics = false;
    machine.palette[15] = PaletteLevels{1, 2, 3};
    EXPECT_EQ(graphics_init(), 0);
    EXPECT_FALSE(machine.graphics_mode);
    EXPECT_EQ(machine.palette[15], (PaletteLevels{1, 2, 3}));

    machine.has_graphics = true;
    // Moved off 0 so that the check below proves graphics_init selects page 0 itself.
    machine.access_page = 1;
    EXPECT_EQ(graphics_init(), 1);
    EXPECT_TRUE(machine.graphics_mode);
    EXPECT_TRUE(machine.graphics_shown);
    EXPECT_EQ(machine.access_page, 0);
    EXPECT_EQ(machine.display_page, 0);
    EXPECT_EQ(machine.palette[7], (PaletteLevels{15, 15, 15}));
    EXPECT_EQ(machine.palette[8], (PaletteLevels{8, 8, 8}));
    EXPECT_EQ(machine.palette[15], (PaletteLevels{12, 12, 12}));

    EXPECT_EQ(show_graphics(0), 1);
    EXPECT_FALSE(machine.graphics_shown);
    // Called while the picture is hidden: 2 must be refused, not taken as a non-zero "show".
    EXPECT_EQ(show_graphics(2), 0);
    EXPECT_FALSE(machine.graphics_shown);
}

}  // namespace
}  // namespace pela
