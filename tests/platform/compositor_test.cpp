/*
 * Checks the frame that the compositor builds from the machine's graphics planes or true-colour
 * picture, its text plane, the text cursor and the mouse pointer, layered in that order. Tests set
 * up the machine, compose into a buffer of 0xRRGGBB pixels and compare single pixels, glyph
 * patterns or whole frames with values worked out separately. The text layer is also compared with
 * a slow drawing routine kept here as a reference. Later tests look at the fonts' fallback glyphs
 * and save composed frames as PNG files, which are read back through libpng.
 */
#include "platform/compositor.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/font/font.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/true_color.h"
#include "raster/graphics.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Graphics on with a palette whose every entry differs in all three channels,
// the text cursor hidden, the pointer hidden: a screen that shows only what a
// test puts on it.
class ComposeTest : public testing::FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        ASSERT_EQ(graphics_init(), 1);
        // Since 7 is odd, c * 7 modulo 16 takes each value from 0 to 15 once, so blue differs
        // between entries just as red and green do. Entry 5 is 5, 10, 3.
        for (int c = 0; c < 16; ++c) set_palette_entry(c, c, 15 - c, (c * 7) % 16);
        text_cursor(0);
        frame.assign(kFramePixels, 0xDEADBEEF);  // junk, so that a skipped pixel shows
    }

    // Multiplying by 17 repeats the four-bit level in both halves of the byte, so 0 stays 0 and 15
    // becomes 255. Entry 5 of the fixture's palette gives 0x55AA33.
    static std::uint32_t palette_rgb(int c) {
        const PaletteLevels& l = machine.palette[c];
        return (l.r * 17u) << 16 | (l.g * 17u) << 8 | l.b * 17u;
    }

    // Spreads the colour over the planes, bit p going to plane p: colour 5 sets the pixel's bit in
    // planes 0 and 2 and clears it in the others. Clearing matters when the pixel already had a
    // colour. Only page 0 is written.
    static void set_pixel(int x, int y, int color) {
        for (int p = 0; p < kPlaneCount; ++p) {
            std::uint8_t& byte = machine.pages[0].planes[p][pixel_offset(x, y)];
            if (color & (1 << p))
                byte |= pixel_mask(x);
            else
                byte &= static_cast<std::uint8_t>(~pixel_mask(x));
        }
    }

    static void fill_graphics(int color) {
        for (int p = 0; p < kPlaneCount; ++p)
            machine.pages[0].planes[p].fill(color & (1 << p) ? 0xFF : 0x00);
    }

    void compose(bool blink_on = true) { compose_frame(machine, frame.data(), blink_on); }
    std::uint32_t at(int x, int y) const { return frame[y * kScreenWidth + x]; }

    // Writes text at a cell in a style and TextColor.
    static void write_at(int col, int row, int style, int color, const char* text) {
        // Style 1 is reverse, 2 is blinking and 3 is both. The call also leaves the text cursor
        // behind the text and the colour selected, which the cursor tests rely on.
        locate(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row));
        text_color(static_cast<std::int16_t>(style), static_cast<std::int16_t>(color));
        put_string(text);
    }

    std::vector<std::uint32_t> frame;
};

TEST_F(ComposeTest, EveryPixelShowsItsPaletteEntryAtLevelTimesSeventeen) {
    // Colours that differ in every plane, at the byte edges of a row.
    struct Case {
        int x, y, color;
    };
    const Case cases[] = {
        {0, 0, 5},  {7, 0, 10},    {8, 0, 15},    {9, 0, 1},     {15, 1, 2},
        {16, 1, 4}, {320, 200, 8}, {631, 399, 9}, {638, 399, 6}, {639, 399, 12},
    };
    for (const Case& c : cases) set_pixel(c.x, c.y, c.color);
    compose();
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), palette_rgb(c.color))
            << "x=" << c.x << " y=" << c.y << " c=" << c.color;
    // Neighbours of the coloured pixels, which must keep entry 0: a mask that is off by one or a
    // byte written whole would show here.
    EXPECT_EQ(at(1, 0), palette_rgb(0));
    EXPECT_EQ(at(637, 399), palette_rgb(0));

    // Full intensity of one channel: level 15 is 255.
    set_palette_entry(3, 15, 0, 8);
    set_pixel(100, 100, 3);
    compose();
    EXPECT_EQ(at(100, 100), 0xFF0088u);
}

TEST_F(ComposeTest, FastAndPlainGraphicsGiveTheSamePixels) {
    testing::fill_planes_with_junk(2024);
    // The two buffers start with different values, and neither 1 nor 2 can be a palette colour
    // because every channel is a multiple of 17. A pixel that one path or both leave unwritten
    // therefore fails the comparison.
    std::vector<std::uint32_t> plain(kFramePixels, 1), fastest(kFramePixels, 2);
    compose_graphics_layer(machine, plain.data(), GraphicsPath::Plain);
    compose_graphics_layer(machine, fastest.data(), GraphicsPath::Fastest);
    for (int i = 0; i < kFramePixels; ++i)
        ASSERT_EQ(plain[i], fastest[i]) << "x=" << i % kScreenWidth << " y=" << i / kScreenWidth;
    // And the plain one agrees with the plane layout pixel by pixel.
    for (int i = 0; i < kFramePixels; i += 97) {
        const int x = i % kScreenWidth, y = i / kScreenWidth;
        // Gathers the colour back from the planes, the reverse of set_pixel().
        int color = 0;
        for (int p = 0; p < kPlaneCount; ++p)
            if (machine.pages[0].planes[p][pixel_offset(x, y)] & pixel_mask(x)) color |= 1 << p;
        ASSERT_EQ(plain[i], palette_rgb(color)) << "x=" << x << " y=" << y;
    }
}

TEST_F(ComposeTest, GraphicsOffOrNotSetUpIsBlack) {
    fill_graphics(7);
    show_graphics(0);
    compose();
    EXPECT_EQ(at(0, 0), kBlack);
    EXPECT_EQ(at(639, 399), kBlack);

    // Graphics are switched on again first, so that the black below comes from the shutdown and
    // not from the switch. The junk is put back for the same reason: the black of the previous
    // frame must not count.
    show_graphics(1);
    graphics_shutdown();
    frame.assign(kFramePixels, 0xDEADBEEF);
    compose();
    EXPECT_EQ(at(320, 200), kBlack);
}

TEST_F(ComposeTest, DisplayPageIsTheOneShown) {
    // Page 0 stays at colour 0, so the two pages can be told apart by any one pixel.
    machine.pages[1].planes[0].fill(0xFF);  // page 1 all colour 1
    compose();
    EXPECT_EQ(at(5, 5), palette_rgb(0));
    machine.display_page = 1;
    compose();
    EXPECT_EQ(at(5, 5), palette_rgb(1));
}

TEST_F(ComposeTest, TrueColorPictureReplacesTheGraphicsWhileOnWithTextOverIt) {
    fill_graphics(9);
    std::uint32_t* picture = true_color_pixels();
    // The product wraps as an unsigned number and keeps its low 24 bits. The multiplier is odd and
    // there are fewer than 2^24 pixels, so no two pixels share a value and a picture shifted by
    // even one column or row is noticed.
    for (int i = 0; i < kFramePixels; ++i)
        picture[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    compose();
    EXPECT_EQ(at(100, 100), palette_rgb(9)) << "off until shown";

    show_true_color(true);
    write_at(0, 0, 0, TextWhite, "A");
    compose();
    EXPECT_EQ(at(639, 399), picture[kFramePixels - 1]);
    EXPECT_EQ(at(123, 45), picture[45 * kScreenWidth + 123]);
    EXPECT_EQ(at(8, 0), picture[8]) << "a blank cell shows the picture";
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) white += at(x, y) == kWhite;
    EXPECT_GT(white, 10) << "the text plane stays over it";

    // Shown even with the graphics off, as the viewer runs with them off.
    show_graphics(0);
    compose();
    EXPECT_EQ(at(123, 45), picture[45 * kScreenWidth + 123]);

    // The colour 9 seen after this shows that the picture did not overwrite the planes; it only
    // stood in for them.
    show_true_color(false);
    show_graphics(1);
    compose();
    EXPECT_EQ(at(123, 45), palette_rgb(9));
}

TEST_F(ComposeTest, TextGlyphPixelsInTheCellColorOverTheGraphics) {
    fill_graphics(9);
    write_at(3, 2, 0, TextYellow, "A");
    compose();
    // One byte a row with the leftmost pixel in the top bit. The cell at column 3, row 2 starts at
    // pixel (24, 32), as cells are 8 by 16.
    const std::uint8_t* glyph = glyph_8x16(U'A');
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = glyph[y] & (0x80 >> x);
            lit += on;
            EXPECT_EQ(at(24 + x, 32 + y), on ? 0xFFFF00u : palette_rgb(9))
                << "x=" << x << " y=" << y;
        }
    // Without this count an empty glyph would pass the loop, since every pixel would be expected
    // to show the graphics.
    EXPECT_GT(lit, 10);
    // Cells around it are blank and show the graphics.
    EXPECT_EQ(at(23, 40), palette_rgb(9));
    EXPECT_EQ(at(32, 40), palette_rgb(9));
}

TEST_F(ComposeTest, TextColorsAreTheEightFullIntensityColors) {
    // Bit 0 of a text colour is blue, bit 1 red and bit 2 green, each at full strength: 6 is red
    // and green, so 0xFFFF00. These colours do not go through the palette.
    const std::uint32_t expected[8] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
                                       0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};
    for (int c = 0; c < 8; ++c) write_at(c, 0, 1, c, " ");  // reverse space: a filled cell
    compose();
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(at(c * 8, 0), expected[c]) << "color=" << c;
        EXPECT_EQ(at(c * 8 + 7, 15), expected[c]) << "color=" << c;
    }
}

TEST_F(ComposeTest, ReverseCellIsFilledAndItsGlyphShowsTheGraphics) {
    fill_graphics(5);
    write_at(10, 4, 1, TextCyan, "W");
    compose();
    const std::uint8_t* glyph = glyph_8x16(U'W');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = glyph[y] & (0x80 >> x);
            EXPECT_EQ(at(80 + x, 64 + y), on ? palette_rgb(5) : 0x00FFFFu)
                << "x=" << x << " y=" << y;
        }
}

TEST_F(ComposeTest, WideCharacterSpansTwoCells) {
    fill_graphics(2);
    write_at(20, 6, 0, TextWhite, "×Ｒ");
    ASSERT_EQ(machine.text.at(20, 6).part, CellPart::WideLeft);
    compose();
    for (char32_t ch : {U'×', U'Ｒ'}) {
        // The first character takes columns 20 and 21 and starts at x = 160, the second takes
        // columns 22 and 23 and starts at 176.
        const int x0 = ch == U'×' ? 160 : 176;
        const std::uint8_t* glyph = glyph_16x16(ch);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Wide glyphs have two bytes a row: for y = 3 and x = 10 this reads byte 7 and
                // tests mask 0x20.
                const bool on = glyph[2 * y + x / 8] & (0x80 >> (x % 8));
                EXPECT_EQ(at(x0 + x, 96 + y), on ? kWhite : palette_rgb(2))
                    << "ch=" << static_cast<unsigned>(ch) << " x=" << x << " y=" << y;
            }
    }
    EXPECT_EQ(at(192, 100), palette_rgb(2));  // the cell after them is blank
}

TEST_F(ComposeTest, BlinkingTextHidesItsPatternInTheOffHalf) {
    fill_graphics(4);
    write_at(0, 0, 2, TextWhite, "H");  // blinking
    write_at(1, 0, 3, TextRed, "H");    // blinking reverse
    const std::uint8_t* glyph = glyph_8x16(U'H');
    // In the off half the pattern counts as empty. The plain cell then shows only graphics, while
    // the reverse one inverts the empty pattern and becomes solid red.
    compose(false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(at(x, y), palette_rgb(4)) << "x=" << x << " y=" << y;
            EXPECT_EQ(at(8 + x, y), 0xFF0000u) << "x=" << x << " y=" << y;
        }
    compose(true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = glyph[y] & (0x80 >> x);
            EXPECT_EQ(at(x, y), on ? kWhite : palette_rgb(4)) << "x=" << x << " y=" << y;
        }
}

// The text drawn one character after the other over the plain graphics, the
// way the compositor is defined, pixel by pixel.
std::vector<std::uint32_t> reference_frame(bool blink_on) {
    std::vector<std::uint32_t> expected(kFramePixels);
    compose_graphics_layer(machine, expected.data(), GraphicsPath::Plain);
    const TextPlane& text = machine.text;
    // Draws one 8 by 16 cell, writing only the lit pixels so that whatever lies below shows
    // through the rest. The stride is 1 for a narrow glyph and 2 for one half of a wide glyph,
    // whose rows hold left and right bytes in turn.
    auto draw = [&](int col, int row, const TextCell& cell, const std::uint8_t* glyph, int stride) {
        const std::uint32_t color = (cell.color & 2 ? 0xFF0000u : 0) |
                                    (cell.color & 4 ? 0x00FF00u : 0) | (cell.color & 1 ? 0xFFu : 0);
        for (int y = 0; y < 16; ++y) {
            // Blinking has to be applied before the inversion. The other way round, a blinking
            // reverse cell would vanish in the off half instead of turning solid.
            unsigned bits = (!cell.blink || blink_on) ? glyph[y * stride] : 0u;
            if (cell.reverse) bits ^= 0xFFu;
            for (int i = 0; i < 8; ++i)
                if (bits & (0x80u >> i))
                    expected[(row * 16 + y) * kScreenWidth + col * 8 + i] = color;
        }
    };
    for (int row = 0; row < kTextRows; ++row)
        for (int col = 0; col < kTextColumns; ++col) {
            const TextCell& cell = text.at(col, row);
            // A blank in reverse is not skipped, because it is a filled cell.
            if (cell.ch == U' ' && !cell.reverse) continue;
            if (cell.part == CellPart::WideLeft) {
                const std::uint8_t* glyph = glyph_16x16(cell.ch);
                draw(col, row, cell, glyph, 2);
                // The left cell draws both halves. In the last column there is no room for the
                // right one, and drawing it would run into the next row's first cell.
                if (col + 1 < kTextColumns) draw(col + 1, row, cell, glyph + 1, 2);
            } else if (cell.part == CellPart::Single || col == 0 ||
                       text.at(col - 1, row).part != CellPart::WideLeft) {
                // Reached by narrow characters and by right halves that have no left half before
                // them. A right half with its partner was drawn along with it and is passed over.
                // A narrow character behind a left half is drawn on top of the right half already
                // there.
                draw(col, row, cell, glyph_8x16(cell.ch), 1);
            }
        }
    return expected;
}

TEST_F(ComposeTest, TextOverGraphicsMatchesDrawingOneCharacterAfterTheOther) {
    testing::fill_planes_with_junk(77);
    // Every style and colour, narrow and wide, a wide character cut by the
    // last column, and rows left blank between them.
    for (int row = 0; row < 24; row += 2)
        write_at(0, row, row % 4, row % 8, "AB該当 x\xef\xbd\xb1 ()[]該");
    // A run of reversed blanks, which a shortcut for blank cells must not leave out.
    write_at(0, 5, 1, 3, "                ");
    write_at(79, 9, 0, 6, "該");
    // A narrow character written over the tail of a wide one: that cell
    // shows both.
    TextCell& tail = machine.text.at(3, 11);
    // Set directly in the plane: the wide character in cyan at column 2, with a red x at column 3
    // where its right half falls. The x is drawn later, so red wins where both have a lit pixel.
    machine.text.at(2, 11) = TextCell{U'該', 5, false, false, CellPart::WideLeft};
    tail = TextCell{U'x', 2, false, false, CellPart::Single};
    for (const bool blink_on : {true, false}) {
        compose(blink_on);
        const std::vector<std::uint32_t> expected = reference_frame(blink_on);
        for (int i = 0; i < kFramePixels; ++i)
            ASSERT_EQ(frame[i], expected[i]) << "blink " << blink_on << " at (" << i % kScreenWidth
                                             << ", " << i / kScreenWidth << ")";
    }
}

TEST_F(ComposeTest, RowsComposedAloneMatchTheWholeFrameAndLeaveTheRestAlone) {
    testing::fill_planes_with_junk(5);
    write_at(3, 2, 1, 5, "ABC該当");
    write_at(0, 3, 0, 6, "x");
    text_cursor(1);
    mouse_init();
    mouse_cursor(1);
    move_mouse_to(30, 40);  // the pointer straddles the bands of text rows 2 and 3
    compose();
    // Kept as a copy, since frame is filled with junk and composed anew for each range below.
    const std::vector<std::uint32_t> whole = frame;
    // Ranges inside one band, across bands, cutting the pointer and the
    // cursor's underline, the first and the last row.
    const int ranges[][2] = {{0, 1}, {35, 37}, {40, 57}, {46, 50}, {62, 64}, {0, 400}, {399, 400}};
    // Each range includes its first row and excludes its second number. Text row 2 covers y 32 to
    // 47 and row 3 covers 48 to 63, so 46 to 50 crosses a band and 62 to 64 holds the cursor's
    // underline.
    for (const auto& range : ranges) {
        std::fill(frame.begin(), frame.end(), 0xDEADBEEF);
        compose_frame_rows(machine, frame.data(), range[0], range[1]);
        for (int i = 0; i < kFramePixels; ++i) {
            const int y = i / kScreenWidth;
            // Outside the range the junk must survive, so composing a few rows may not touch any
            // others.
            const std::uint32_t expected = y >= range[0] && y < range[1] ? whole[i] : 0xDEADBEEF;
            ASSERT_EQ(frame[i], expected) << "rows " << range[0] << ".." << range[1] << " at ("
                                          << i % kScreenWidth << ", " << y << ")";
        }
    }
}

TEST_F(ComposeTest, TextDisplayOffShowsOnlyTheGraphics) {
    fill_graphics(11);
    write_at(0, 0, 1, TextWhite, "XYZ");
    text_cursor(1);
    text_display(0);
    compose();
    // The three reversed characters would fill x 0 to 23, and the cursor would stand right behind
    // them at column 3.
    for (int x = 0; x < 24; ++x) EXPECT_EQ(at(x, 8), palette_rgb(11)) << "x=" << x;
    EXPECT_EQ(at(24, 15), palette_rgb(11));  // no cursor either
}

TEST_F(ComposeTest, CursorIsAnUnderlineThatBlinks) {
    fill_graphics(1);
    // The empty string draws nothing; the call only puts the cursor at column 5, row 3 and selects
    // green.
    write_at(5, 3, 0, TextGreen, "");
    text_cursor(1);
    compose(true);
    for (int x = 40; x < 48; ++x) {
        // The underline takes the last two of the cell's 16 rows, y 62 and 63, and the row above
        // them still shows the graphics.
        EXPECT_EQ(at(x, 48 + 15), 0x00FF00u) << "x=" << x;
        EXPECT_EQ(at(x, 48 + 14), 0x00FF00u) << "x=" << x;
        EXPECT_EQ(at(x, 48 + 13), palette_rgb(1)) << "x=" << x;
    }
    compose(false);
    EXPECT_EQ(at(40, 63), palette_rgb(1));
}

TEST_F(ComposeTest, PointerIsDrawnOnlyWhileTheDriverShowsIt) {
    fill_graphics(14);
    // Text row 6 covers y 96 to 111, so the pointer's tip at y = 100 lies on solid blue and a
    // point at y = 120 lies on bare graphics.
    write_at(0, 6, 1, TextBlue, "          ");  // a filled text row under the pointer
    ASSERT_EQ(mouse_init(), 1);
    move_mouse_to(40, 100);

    compose();
    EXPECT_EQ(at(40, 100), 0x0000FFu);
    EXPECT_EQ(at(41, 104), 0x0000FFu);

    mouse_cursor(1);
    compose();
    EXPECT_EQ(at(40, 100), kBlack);           // the tip: outline at the hot spot
    EXPECT_EQ(at(41, 104), kWhite);           // the fill, over the text
    EXPECT_EQ(at(39, 104), 0x0000FFu);        // nothing left of the tip
    EXPECT_EQ(at(42, 120), palette_rgb(14));  // below the text row: graphics beside the arrow

    // Entries 0 and 15 are made white and black, the opposite of the arrow's outline and fill, so
    // an arrow drawn with those entries would come out inverted.
    set_palette_entry(0, 15, 15, 15);  // the arrow does not go through the palette
    set_palette_entry(15, 0, 0, 0);
    compose();
    EXPECT_EQ(at(40, 100), kBlack);
    EXPECT_EQ(at(41, 104), kWhite);

    mouse_cursor(0);
    compose();
    EXPECT_EQ(at(40, 100), 0x0000FFu);

    // The window leaves it out while the host's cursor is over its border.
    mouse_cursor(1);
    // The last argument leaves the pointer out of this frame although the driver still shows it.
    compose_frame(machine, frame.data(), true, false);
    EXPECT_EQ(at(40, 100), 0x0000FFu);
    EXPECT_EQ(at(41, 104), 0x0000FFu);

    // At the bottom-right corner the arrow is clipped, not written outside.
    mouse_cursor(1);
    move_mouse_to(639, 399);
    compose();
    EXPECT_EQ(at(639, 399), kBlack);
}

TEST(FontTest, LooksUpGlyphsByCodePointAndFallsBack) {
    const auto blank = [](const std::uint8_t* g, int n) {
        for (int i = 0; i < n; ++i)
            if (g[i]) return false;
        return true;
    };
    // A character without a glyph gets the question mark in the narrow font and the box in the
    // wide one. The lookup returns the very same address each time, so comparing pointers is
    // enough to tell a fallback from a glyph of its own.
    const std::uint8_t* question = glyph_8x16(U'?');
    const std::uint8_t* box = glyph_16x16(U'□');
    EXPECT_TRUE(blank(glyph_8x16(U' '), 16));
    for (char32_t ch : {U'A', U'0', U'~', U'\\', U'ｱ', U'ﾟ'}) {
        EXPECT_FALSE(blank(glyph_8x16(ch), 16)) << static_cast<unsigned>(ch);
        EXPECT_NE(glyph_8x16(ch), question) << static_cast<unsigned>(ch);
    }
    for (char32_t ch : {U'×', U'↑', U'Ｒ', U'該', U'─', U'ー', U'〜', U'～'}) {
        EXPECT_FALSE(blank(glyph_16x16(ch), 32)) << static_cast<unsigned>(ch);
        EXPECT_NE(glyph_16x16(ch), box) << static_cast<unsigned>(ch);
    }
    // Compared by content, as the two code points need not share an address.
    EXPECT_EQ(std::memcmp(glyph_16x16(U'〜'), glyph_16x16(U'～'), 32),
              0);  // two readings, one glyph
    EXPECT_NE(std::memcmp(glyph_8x16(U'\\'), glyph_8x16(U'¥'), 16), 0);
    EXPECT_EQ(glyph_8x16(U'é'), question);
    EXPECT_EQ(glyph_8x16(U'\U0001F600'), question);
    EXPECT_EQ(glyph_16x16(U'\U0001F600'), box);
    // The wide font has no glyph for a plain A, so callers must choose the font by the cell's
    // width.
    EXPECT_EQ(glyph_16x16(U'A'), box);
}

class PngTest : public ComposeTest {
  protected:
    void SetUp() override {
        ComposeTest::SetUp();
        char pattern[] = "/tmp/pela-png-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The file goes first because rmdir removes only an empty directory. A test that saved
        // nothing just makes this call fail, which does no harm.
        std::remove((dir + "/screen.png").c_str());
        ::rmdir(dir.c_str());
        ComposeTest::TearDown();
    }

    // Returns three bytes a pixel, or an empty vector when the file cannot be read or is not of
    // screen size. Callers must check the size before indexing.
    static std::vector<std::uint8_t> read_rgb(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
        // Must be set before the size is computed, because PNG_IMAGE_SIZE depends on the chosen
        // format.
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (image.width != kScreenWidth || image.height != kScreenHeight ||
            !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
            rgb.clear();
        png_image_free(&image);
        return rgb;
    }

    std::string dir;
};

TEST_F(PngTest, SavedScreenReadsBackPixelForPixel) {
    set_pixel(0, 0, 5);
    set_pixel(639, 399, 10);
    write_at(40, 12, 0, TextRed, "P");
    compose();
    const std::string path = dir + "/screen.png";
    { std::ofstream(path) << "an older file"; }
    // An older file of that name is already there, so a save has to replace it completely.
    ASSERT_TRUE(save_frame_png(path.c_str(), frame.data()));
    const std::vector<std::uint8_t> rgb = read_rgb(path);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(kFramePixels) * 3);
    for (int i = 0; i < kFramePixels; ++i) {
        const std::uint32_t pixel = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
        ASSERT_EQ(pixel, frame[i]) << "x=" << i % kScreenWidth << " y=" << i / kScreenWidth;
    }
}

TEST_F(PngTest, FailedSaveReportsFalseAndLeavesNoFile) {
    compose();
    EXPECT_FALSE(save_frame_png((dir + "/missing/screen.png").c_str(), frame.data()));
    if (::geteuid() != 0) {  // root writes anywhere
        const std::string path = dir + "/screen.png";
        { std::ofstream(path) << "keep"; }
        ::chmod(dir.c_str(), 0500);
        // The directory can be read but not written, yet the old file itself could still be opened
        // for writing. Expecting a failure with the old content intact means that the save has to
        // create a new file beside it and may not truncate the old one first.
        EXPECT_FALSE(save_frame_png(path.c_str(), frame.data()));
        ::chmod(dir.c_str(), 0700);
        std::ifstream in(path);
        std::string kept;
        in >> kept;
        EXPECT_EQ(kept, "keep");
    }
}

}  // namespace
}  // namespace pela
