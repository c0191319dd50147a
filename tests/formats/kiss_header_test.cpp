/*
 * Checks the header shared by palettes and cels, and the two tests of shape for old files that
 * have none. encode_kiss_header and read_kiss_header are held against the same literal bytes, so a
 * mistake made alike in both would not go unseen. The reader returns nothing when the magic or the
 * length is wrong, but accepts a header with reserved bytes in use and reports them through
 * reserved_clean. old_cel_size and old_palette_groups judge a file without a header by its length.
 */
#include "formats/kiss_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace pela {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes header(int kind, int bits, int a, int b, int c = 0, int d = 0) {
    const auto h =
        encode_kiss_header(static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(bits),
                           {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                            static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(d)});
    return Bytes(h.begin(), h.end());
}

Bytes with(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

TEST(KissHeader, WrittenLittleEndianAfterTheMagic) {
    // The four words take bytes 8 to 15, low byte first: 640 is 0x0280 and becomes 80 02, 400 is
    // 0x0190 and becomes 90 01. Bytes 6, 7 and 16 to 31 are reserved and written as zero.
    const Bytes expected = {'K',  'i',  'S',  'S',  0x20, 4, 0, 0, 0x80, 0x02, 0x90,
                            0x01, 0x34, 0x12, 0xFF, 0xFF, 0, 0, 0, 0,    0,    0,
                            0,    0,    0,    0,    0,    0, 0, 0, 0,    0};
    EXPECT_EQ(header(0x20, 4, 640, 400, 0x1234, 0xFFFF), expected);
    const auto read = read_kiss_header(expected);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, 0x20);
    EXPECT_EQ(read->bits, 4);
    EXPECT_EQ(read->words, (std::array<std::uint16_t, 4>{640, 400, 0x1234, 0xFFFF}));
    EXPECT_TRUE(read->reserved_clean);
}

TEST(KissHeader, MalformedHeaders) {
    const Bytes good = header(0x10, 12, 16, 10);
    struct Case {
        const char* what;
        Bytes file;
        bool read;
        bool reserved_clean;
    };
    // All 32 bytes must be there, so 31 are refused, while bytes after the header are no concern
    // of the reader. The reserved rows touch both ends of each reserved range.
    const Case cases[] = {
        {"empty", {}, false, true},
        {"the magic alone", {'K', 'i', 'S', 'S'}, false, true},
        {"one byte short", Bytes(good.begin(), good.end() - 1), false, true},
        {"magic in lower case", with(good, 0, 'k'), false, true},
        {"magic's last letter", with(good, 3, 's'), false, true},
        {"reserved byte 6", with(good, 6, 1), true, false},
        {"reserved byte 7", with(good, 7, 0x80), true, false},
        {"reserved byte 16", with(good, 16, 1), true, false},
        {"reserved byte 31", with(good, 31, 1), true, false},
        {"bytes after the header",
         [&] {
             Bytes longer = good;
             longer.push_back(0xFF);
             return longer;
         }(),
         true, true},
    };
    for (const Case& c : cases) {
        const auto read = read_kiss_header(c.file);
        EXPECT_EQ(read.has_value(), c.read) << c.what;
        // A refused file has no reserved_clean to compare, so the value in those rows does not
        // matter.
        if (read) {
            EXPECT_EQ(read->reserved_clean, c.reserved_clean) << c.what;
        }
    }
    EXPECT_TRUE(has_kiss_magic(Bytes{'K', 'i', 'S', 'S'}));
    EXPECT_FALSE(has_kiss_magic(Bytes{'K', 'i', 'S'}));
}

// The geometry alone: whether a length is what the two words announce.
TEST(KissHeader, OldCelIsKnownByItsExactLength) {
    struct Case {
        const char* what;
        Bytes file;
        int width;  // 0: not an old cel
        int height;
    };
    // Two little-endian sizes take four bytes, then each row of 4-bit pixels is rounded up to
    // whole bytes. 3 x 2 needs 4 + 2 * 2 = 8 bytes; packing the six pixels without a break would
    // give 7, the length refused below as a byte short.
    const Case cases[] = {
        {"3 x 2", {3, 0, 2, 0, 1, 2, 3, 4}, 3, 2},
        {"1 x 1", {1, 0, 1, 0, 0x50}, 1, 1},
        {"a byte too many", {3, 0, 2, 0, 1, 2, 3, 4, 5}, 0, 0},
        {"a byte short", {3, 0, 2, 0, 1, 2, 3}, 0, 0},
        {"width 0", {0, 0, 2, 0}, 0, 0},
        {"height 0", {2, 0, 0, 0}, 0, 0},
        {"the sizes cut short", {1, 0, 1}, 0, 0},
        {"empty", {}, 0, 0},
        // Larger than the screen is still an old cel's geometry: the loader
        // refuses it, the report tells what is wrong with it.
        {"641 x 1",
         [] {
             // 0x0281 is 641, and a row of 641 pixels takes 321 bytes, the last one half used.
             Bytes file = {0x81, 0x02, 1, 0};
             file.resize(4 + 321, 0);
             return file;
         }(),
         641, 1},
    };
    for (const Case& c : cases) {
        const auto size = old_cel_size(c.file);
        EXPECT_EQ(size.has_value(), c.width > 0) << c.what;
        if (size) {
            EXPECT_EQ(size->width, c.width) << c.what;
            EXPECT_EQ(size->height, c.height) << c.what;
        }
    }
}

TEST(KissHeader, OldPaletteIsWholeGroupsOneToTen) {
    // The length must be a multiple of 32 from 32 to 320. 352 is a multiple too, but would be
    // eleven groups; 0 stands for no old palette.
    const std::pair<std::size_t, int> cases[] = {{0, 0},  {31, 0},   {32, 1},  {33, 0},
                                                 {64, 2}, {320, 10}, {352, 0}, {319, 0}};
    for (const auto& [length, groups] : cases)
        EXPECT_EQ(old_palette_groups(Bytes(length, 0x11)), groups) << length << " bytes";
}

}  // namespace
}  // namespace pela
