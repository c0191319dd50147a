/*
 * Checks the cel encoder and reader against bytes written out by hand, then against each other.
 * cel_header, old_cel, concat and first_bytes build files independently of the encoder, so a
 * layout mistake made alike in writing and reading is still caught. The reader's answer has
 * several parts: a status, the layout it recognised, the header fields and the image, whose
 * `complete` flag tells a short file from a whole one. The status tables fix which fault is
 * reported when a file has more than one.
 */
#include "formats/cel_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pela {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Eight bytes of magic, kind and depth are followed by four 16-bit fields with the low byte first,
// and zeros fill up to 32 bytes. 640 is 0x0280 and is stored as 80 02. Values must lie between 0
// and 65535.
Bytes cel_header(int width, int height, int kind = 0x20, int bits = 4, int x_offset = 0,
                 int y_offset = 0) {
    Bytes h = {
        0x4B, 0x69, 0x53, 0x53, static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(bits),
        0,    0};
    for (int v : {width, height, x_offset, y_offset}) {
        h.push_back(static_cast<std::uint8_t>(v & 0xFF));
        h.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    h.resize(32, 0);
    return h;
}

Bytes first_bytes(Bytes bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The left pixel takes the high nibble: 5 and 10 make 0x5A, and 15 stands alone as 0xF0 with
// padding 0. Each row starts on a new byte, so the second gives 0x03 and 0xC0.
TEST(CelFormat, ThreePixelWideCelIsWrittenByteForByte) {
    // Colours that differ in every plane, so swapped nibbles show.
    const std::uint8_t pixels[] = {5, 10, 15,  //
                                   0, 3,  12};
    const Bytes expected = concat(cel_header(3, 2), {0x5A, 0xF0, 0x03, 0xC0});
    EXPECT_EQ(encode_cel(3, 2, pixels), expected);
}

TEST(CelFormat, HeaderHoldsMagicKindBitsAndLittleEndianSize) {
    const auto header = encode_cel_header(640, 400);
    const Bytes expected = cel_header(640, 400);
    EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
    // These literal bytes do not depend on cel_header, so an error shared by the helper and the
    // encoder cannot hide.
    EXPECT_EQ(header[8], 0x80);
    EXPECT_EQ(header[9], 0x02);
    EXPECT_EQ(header[10], 0x90);
    EXPECT_EQ(header[11], 0x01);
}

TEST(CelFormat, RoundTripKeepsEveryPixelForOddAndEvenWidths) {
    struct Case {
        int width, height;
    };
    // Widths 1, 3, 7 and 639 end their rows on a half-used byte, and 639 x 1 takes 320 bytes. 640
    // x 400 is the largest size read_cel accepts.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 5}, {7, 3}, {640, 400}, {639, 1}, {1, 400}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height);
        // Steps of 7 modulo 16 pass through all colours in 16 pixels, so neighbours differ and a
        // swap of nibbles shows.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>((i * 7 + 3) % 16);
        const Bytes file = encode_cel(c.width, c.height, pixels);
        ASSERT_EQ(file.size(), 32u + static_cast<std::size_t>(c.height) * ((c.width + 1) / 2))
            << c.width << "x" << c.height;
        const CelReadResult read = read_cel(file);
        ASSERT_EQ(read.status, CelStatus::Ok) << c.width << "x" << c.height;
        EXPECT_TRUE(read.image.complete);
        EXPECT_EQ(read.image.width, c.width);
        EXPECT_EQ(read.image.height, c.height);
        EXPECT_EQ(read.image.pixels, pixels) << c.width << "x" << c.height;
    }
}

// The offsets are written by the encoder itself, never patched in after.
TEST(CelFormat, PlacedCelKeepsItsOffsetsInTheHeader) {
    // 0x1234 has two different bytes, so writing the offset in the wrong byte order would show;
    // 400 needs both bytes as well.
    const PlacedCel placed{{3, 1, {1, 2, 3}, true}, 0x1234, 400};
    const Bytes file = encode_placed_cel(placed);
    EXPECT_EQ(file, concat(cel_header(3, 1, 0x20, 4, 0x1234, 400), {0x12, 0x30}));
    EXPECT_EQ(file, encode_cel(3, 1, placed.image.pixels, 0x1234, 400));
}

TEST(CelFormat, WholeScreenCelHas128032Bytes) {
    const std::vector<std::uint8_t> pixels(640 * 400, 9);
    // 640 / 2 * 400 = 128000 bytes of pixels, plus the 32-byte header.
    EXPECT_EQ(encode_cel(640, 400, pixels).size(), 128032u);
    EXPECT_EQ(kCelMaxFileBytes, 128032u);
}

TEST(CelFormat, OddWidthPaddingNibbleIsNotAPixel) {
    // A writer that puts junk in the padding nibble must not shift the next row.
    const Bytes file = concat(cel_header(3, 2), {0x12, 0x3F, 0x45, 0x6F});
    const CelReadResult read = read_cel(file);
    ASSERT_EQ(read.status, CelStatus::Ok);
    EXPECT_EQ(read.image.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(CelFormat, OffsetsOfAnotherProgramAreReadButDoNotMatter) {
    const Bytes file = concat(cel_header(2, 1, 0x20, 4, 123, 45), {0x78});
    const CelReadResult read = read_cel(file);
    ASSERT_EQ(read.status, CelStatus::Ok);
    EXPECT_EQ(read.header.x_offset, 123);
    EXPECT_EQ(read.header.y_offset, 45);
    EXPECT_EQ(read.image.pixels, (std::vector<std::uint8_t>{7, 8}));
}

TEST(CelFormat, RefusalsInTheOrderTheLoaderChecks) {
    const Bytes kcf = {0x4B, 0x69, 0x53, 0x53, 0x10, 12, 0, 0, 16, 0, 10, 0};
    struct Case {
        const char* what;
        Bytes file;
        CelStatus status;
    };
    // The format is judged first, then too large, then empty; the row with 8 bits and width 40000
    // fixes the first step. 40000 is above 32767, so the width must be read as unsigned to count
    // as too large. The old cel needs 4 + 2 * 2 = 8 bytes and has 9. The last row has no pixel
    // data at all and is still Ok, as missing pixels are no reason to refuse.
    const Case cases[] = {
        {"empty file", {}, CelStatus::NotKissFormat},
        {"old headerless cel with a byte too many",
         {3, 0, 2, 0, 0x12, 0x30, 0x45, 0x60, 0},
         CelStatus::NotKissFormat},
        {"8 bits a pixel", concat(cel_header(2, 2, 0x20, 8), Bytes(4, 1)),
         CelStatus::NotKissFormat},
        {"8 bits and too wide: format first", cel_header(40000, 2, 0x20, 8),
         CelStatus::NotKissFormat},
        {"palette file", concat(kcf, Bytes(340, 0)), CelStatus::NotKissFormat},
        {"magic in lower case", concat({'k', 'i', 's', 's', 0x20, 4}, Bytes(26, 0)),
         CelStatus::NotKissFormat},
        {"header cut short", first_bytes(cel_header(2, 2), 20), CelStatus::NotKissFormat},
        {"width 40000", cel_header(40000, 1), CelStatus::TooLarge},
        {"width 641", cel_header(641, 1), CelStatus::TooLarge},
        {"height 401", cel_header(1, 401), CelStatus::TooLarge},
        {"width 0", cel_header(0, 5), CelStatus::Empty},
        {"height 0", cel_header(5, 0), CelStatus::Empty},
        {"width 640 height 400", cel_header(640, 400), CelStatus::Ok},
    };
    for (const Case& c : cases) EXPECT_EQ(read_cel(c.file).status, c.status) << c.what;
}

TEST(CelFormat, MessagesAreTheOnesTheScreenShows) {
    EXPECT_STREQ(cel_status_message(CelStatus::NotKissFormat), "NOT KISS/GS format");
    EXPECT_STREQ(cel_status_message(CelStatus::TooLarge), "too LARGE");
    EXPECT_STREQ(cel_status_message(CelStatus::Empty), "too SMALL");
}

TEST(CelFormat, ShortFileKeepsWhatItHoldsAndTheRestIsTransparent) {
    // 4 x 3 announces 6 bytes; the file holds 3: the first row and half the second.
    const Bytes file = concat(cel_header(4, 3), {0x12, 0x34, 0x56});
    const CelReadResult read = read_cel(file);
    ASSERT_EQ(read.status, CelStatus::Ok);
    EXPECT_FALSE(read.image.complete);
    // The half-present second row keeps its pixels 5 and 6; the other six pixels are filled with
    // colour 0.
    EXPECT_EQ(read.image.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
}

// No magic, depth or offsets: two 16-bit sizes, low byte first, and the rows right after them.
Bytes old_cel(int width, int height, const Bytes& rows) {
    Bytes file = {static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
                  static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8)};
    return concat(file, rows);
}

TEST(CelFormat, OldHeaderlessCelIsReadWithItsSizeAndNoOffsets) {
    // Junk in the padding nibble, distinct colours so a swap or a shifted row shows.
    const CelReadResult read = read_cel(old_cel(3, 2, {0x5A, 0xFF, 0x03, 0xC7}));
    ASSERT_EQ(read.status, CelStatus::Ok);
    EXPECT_EQ(read.layout, CelLayout::Old);
    EXPECT_EQ(read.header.width, 3);
    EXPECT_EQ(read.header.height, 2);
    EXPECT_EQ(read.header.x_offset, 0);
    EXPECT_TRUE(read.image.complete);
    EXPECT_EQ(read.image.pixels, (std::vector<std::uint8_t>{5, 10, 15, 0, 3, 12}));
    // The same pixels encoded again come back in the KiSS/GS layout, so the encoder does not write
    // the old one.
    EXPECT_EQ(read_cel(encode_cel(3, 2, read.image.pixels)).layout, CelLayout::KissGs);
}

TEST(CelFormat, OldCelIsKnownByItsExactLengthAndSizesInRange) {
    struct Case {
        const char* what;
        Bytes file;
        CelStatus status;
    };
    // Without a magic, the length is what identifies an old cel: 4 + height * ((width + 1) / 2)
    // bytes, so 4 x 2 needs 8. The rows with a size of 0, 641 or 401 have exactly the length their
    // sizes ask for, which leaves the range check as the reason for refusing them.
    const Case cases[] = {
        {"1 x 1", old_cel(1, 1, {0x70}), CelStatus::Ok},
        {"640 x 400", old_cel(640, 400, Bytes(128000, 0x11)), CelStatus::Ok},
        {"one byte short", old_cel(4, 2, {1, 2, 3}), CelStatus::NotKissFormat},
        {"one byte too many", old_cel(4, 2, {1, 2, 3, 4, 5}), CelStatus::NotKissFormat},
        {"width 0", old_cel(0, 2, {}), CelStatus::NotKissFormat},
        {"height 0", old_cel(2, 0, {}), CelStatus::NotKissFormat},
        {"width 641", old_cel(641, 1, Bytes(321, 0)), CelStatus::NotKissFormat},
        {"height 401", old_cel(1, 401, Bytes(401, 0)), CelStatus::NotKissFormat},
        {"only the sizes", old_cel(2, 2, {}), CelStatus::NotKissFormat},
        {"three bytes", {1, 0, 1}, CelStatus::NotKissFormat},
        // 'K' 'i' as a width is far too wide, so a KiSS/GS file never passes for an old cel.
        {"KiSS/GS header of the old length", first_bytes(cel_header(8, 8, 0x20, 8), 32),
         CelStatus::NotKissFormat},
    };
    for (const Case& c : cases) {
        const CelReadResult read = read_cel(c.file);
        EXPECT_EQ(read.status, c.status) << c.what;
        // The layout is checked for accepted files alone; for a refused one the table expects
        // nothing about it.
        if (read.status == CelStatus::Ok) {
            EXPECT_EQ(read.layout, CelLayout::Old) << c.what;
        }
    }
}

}  // namespace
}  // namespace pela
