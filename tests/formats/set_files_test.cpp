/*
 * Checks the readers that turn palette and cel files into colours and pixels for drawing.
 * read_set_palette takes 12-bit, 24-bit and old palettes and answers colour queries as 0xRRGGBB,
 * even for a group or colour the file lacks. read_set_cel gives one byte a pixel whatever the
 * depth in the file. It shortens a cel whose data runs out, but refuses one with no data or with
 * sizes out of range.
 */
#include "formats/set_files.h"

#include <gtest/gtest.h>

namespace pela {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes header(int kind, int bits, int a, int b, int c = 0, int d = 0) {
    Bytes h = {
        0x4B, 0x69, 0x53, 0x53, static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(bits),
        0,    0};
    for (int v : {a, b, c, d}) {
        h.push_back(static_cast<std::uint8_t>(v & 0xFF));
        h.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    h.resize(32, 0);
    return h;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SetFiles, PalettesOfEveryKindTheViewerDraws) {
    {
        // A 4-bit level is spread to eight bits by repeating its digit. F3 08 is R F, G 8, B 3 and
        // becomes FF8833.
        const auto p = read_set_palette(concat(header(0x10, 12, 2, 1), {0xF3, 0x08, 0x12, 0x0F}));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->colors, 2);
        EXPECT_EQ(p->color(0, 0), 0xFF8833u);
        EXPECT_EQ(p->color(0, 1), 0x11FF22u);
        EXPECT_EQ(p->color(7, 1), 0x11FF22u) << "a group the file lacks is group 0";
        EXPECT_EQ(p->color(0, 2), 0u) << "a colour the file lacks is black";
    }
    {
        Bytes entries(256 * 3 * 2, 0);
        // A 24-bit entry is three bytes in the order red, green, blue. Group 1 starts after 256 of
        // them, and colour 255 is 255 entries further on.
        entries[256 * 3 + 255 * 3] = 0x12;
        entries[256 * 3 + 255 * 3 + 1] = 0x34;
        entries[256 * 3 + 255 * 3 + 2] = 0x56;
        const auto p = read_set_palette(concat(header(0x10, 24, 256, 2), entries));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->groups, 2);
        EXPECT_EQ(p->color(1, 255), 0x123456u);
    }
    {
        Bytes old(64, 0);
        // Byte 32 opens the second group of an old palette. A5 gives R A and B 5, and F7 gives G
        // 7.
        old[32] = 0xA5;
        old[33] = 0xF7;  // the high nibble of the green byte is no level
        const auto p = read_set_palette(old);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->groups, 2);
        EXPECT_EQ(p->color(1, 0), 0xAA7755u);
    }
    // The complete headers are 32 bytes long, just like an old palette of one group, and must not
    // be taken for one when their fields are refused.
    const Bytes refused[] = {
        {},
        Bytes(33, 0),
        Bytes(352, 0),
        header(0x20, 4, 16, 1),
        header(0x10, 8, 16, 1),
        header(0x10, 12, 0, 1),
        header(0x10, 12, 257, 1),
        header(0x10, 12, 16, 0),
        Bytes{0x4B, 0x69, 0x53, 0x53, 0x10, 12, 0, 0, 16, 0},
    };
    for (std::size_t i = 0; i < std::size(refused); ++i)
        EXPECT_FALSE(read_set_palette(refused[i])) << "refused case " << i;
}

TEST(SetFiles, CelsOfFourAndEightBitsWithOffsets) {
    // A row of three 4-bit pixels takes two bytes, high nibble first: 5A F0 is 5, 10, 15, and the
    // last nibble is padding. The third and fourth words of the header are the offsets.
    const auto four = read_set_cel(concat(header(0x20, 4, 3, 1, 7, 9), {0x5A, 0xF0}));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->bits, 4);
    EXPECT_EQ(four->x_offset, 7);
    EXPECT_EQ(four->y_offset, 9);
    EXPECT_EQ(four->image.pixels, (Bytes{5, 10, 15}));

    const auto eight = read_set_cel(concat(header(0x20, 8, 3, 1, 1, 2), {200, 0, 17}));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->bits, 8);
    EXPECT_EQ(eight->x_offset, 1);
    EXPECT_EQ(eight->image.pixels, (Bytes{200, 0, 17}));
    EXPECT_TRUE(eight->image.complete);

    const auto old = read_set_cel(Bytes{3, 0, 1, 0, 0x5A, 0xF0});
    ASSERT_TRUE(old);
    EXPECT_EQ(old->x_offset, 0);
    EXPECT_EQ(old->image.pixels, (Bytes{5, 10, 15}));
}

// A header may claim more than its file holds: the cel keeps the rows its
// data reaches, the last filled up with transparent pixels, and never takes
// more memory than its data could fill; a header alone is refused.
TEST(SetFiles, CelsCutShortTakeOnlyWhatTheirDataHolds) {
    struct Case {
        const char* what;
        Bytes file;
        int width, height;  // 0 x 0: refused
        Bytes pixels;
    };
    // The height is the data length divided by the bytes of a row, rounded up: three bytes at two
    // a row give two rows, the second ending in a 0. At 4 bits a row of three pixels needs two
    // bytes, so a lone 5A gives 5, 10 and one filler pixel.
    const Case cases[] = {
        {"8 bits, one byte of two rows", concat(header(0x20, 8, 2, 2), {9}), 2, 1, {9, 0}},
        {"8 bits, a row and a half", concat(header(0x20, 8, 2, 3), {1, 2, 3}), 2, 2, {1, 2, 3, 0}},
        {"8 bits, 2048 x 2048 claimed by a header alone", header(0x20, 8, 2048, 2048), 0, 0, {}},
        {"4 bits, one byte of a 3 x 3", concat(header(0x20, 4, 3, 3), {0x5A}), 3, 1, {5, 10, 0}},
        {"4 bits, 640 x 400 claimed by a header alone", header(0x20, 4, 640, 400), 0, 0, {}},
        {"4 bits, higher than a cel may be", concat(header(0x20, 4, 2, 401), {0x11}), 0, 0, {}},
    };
    for (const Case& c : cases) {
        const auto cel = read_set_cel(c.file);
        if (c.width == 0) {
            EXPECT_FALSE(cel) << c.what;
            continue;
        }
        ASSERT_TRUE(cel) << c.what;
        EXPECT_FALSE(cel->image.complete) << c.what;
        EXPECT_EQ(cel->image.width, c.width) << c.what;
        EXPECT_EQ(cel->image.height, c.height) << c.what;
        EXPECT_EQ(cel->image.pixels, c.pixels) << c.what;
    }

    EXPECT_FALSE(read_set_cel(header(0x20, 8, 0, 2)));
    EXPECT_FALSE(read_set_cel(header(0x20, 8, 2049, 1)));
    EXPECT_FALSE(read_set_cel(header(0x20, 2, 2, 1)));
    // An old cel is known only by its exact length. With one of its two pixel bytes missing it is
    // not recognised, so it is refused rather than cut short.
    EXPECT_FALSE(read_set_cel(Bytes{3, 0, 1, 0, 0x5A}));
}

}  // namespace
}  // namespace pela
