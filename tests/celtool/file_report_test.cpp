/*
 * Checks what describe_kiss_file reports about a file given as a name and bytes in memory. Small
 * builders make cels and old cels, and `with`, `grown` and `cut` alter a copy, so a table row
 * shows just what is off about its file. The tests look at different parts of the same report:
 * kind, summary and problems first, then the verdict on cels, then the verdict and the refused
 * flag on PNGs. Most expected texts are fragments searched for in the report, but the cel verdicts
 * are compared whole.
 */
#include "celtool/file_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cel_format.h"
#include "formats/kcf_format.h"
#include "image/test_png.h"

namespace pela {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The sizes fill just the low byte of their header fields, so both must stay below 256. At 4 bits
// two pixels share a byte and an odd width rounds up: 3 x 2 takes 2 bytes a row, 4 in all after
// the 32-byte header.
Bytes kiss_cel(int width, int height, int bits, std::uint8_t fill) {
    Bytes file(32, 0);
    const char magic[] = {'K', 'i', 'S', 'S', 0x20};
    for (int i = 0; i < 5; ++i) file[i] = static_cast<std::uint8_t>(magic[i]);
    file[5] = static_cast<std::uint8_t>(bits);
    file[8] = static_cast<std::uint8_t>(width);
    file[10] = static_cast<std::uint8_t>(height);
    const int row = bits == 4 ? (width + 1) / 2 : width;
    file.insert(file.end(), static_cast<std::size_t>(row) * height, fill);
    return file;
}

// Two little-endian sizes, 4 bytes, then 4-bit rows: 5 x 3 gives 3 bytes a row and 13 in all. With
// an odd width the low nibble of `fill` lands in the padding, so 0x30 keeps that 0.
Bytes old_cel(int width, int height, std::uint8_t fill) {
    Bytes file = {static_cast<std::uint8_t>(width), 0, static_cast<std::uint8_t>(height), 0};
    file.insert(file.end(), static_cast<std::size_t>((width + 1) / 2) * height, fill);
    return file;
}

Bytes with(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

Bytes grown(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() + count, 0);
    return bytes;
}

// `count` must not exceed the file's size, since the unsigned subtraction would wrap to a huge
// length.
Bytes cut(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// An empty `problem` demands an empty problem list. Any other text demands exactly one problem
// containing it, so an extra complaint fails the row too.
struct Case {
    const char* label;
    const char* name;
    Bytes bytes;
    KissFileKind kind;
    const char* summary;  // a piece of the summary line
    const char* problem;  // a piece of the one problem expected, or "" for none
};

TEST(FileReportTest, TellsFormatSizeColorsAndProblems) {
    const PaletteGroups groups{};
    const auto kcf = encode_kcf(groups);
    const Bytes palette(kcf.begin(), kcf.end());
    // Byte 13 is the high byte of the x offset, so 0x03 there means 3 * 256 = 768. Going from 12
    // to 24 bits takes each of the 16 * 10 colours from 2 bytes to 3, hence 160 bytes more. Byte
    // 33 belongs to the first colour entry, which starts after the 32-byte header.
    const Case cases[] = {
        {"clean cel", "A.CEL", kiss_cel(4, 2, 4, 0x12), KissFileKind::KissCel,
         "4 x 2, offsets 0,0, colours used: 1 2", ""},
        {"cel cut short", "A.CEL", cut(kiss_cel(4, 2, 4, 0x12), 3), KissFileKind::KissCel, "4 x 2",
         "3 bytes short"},
        {"cel with a byte after its pixels", "A.CEL", grown(kiss_cel(2, 1, 4, 0x12), 1),
         KissFileKind::KissCel, "colours used: 1 2", "1 byte more than its pixels need"},
        {"junk in the padding nibble", "A.CEL", kiss_cel(3, 2, 4, 0x15), KissFileKind::KissCel,
         "3 x 2", "padding nibble is not 0 in 2 rows"},
        {"256-colour cel", "A.CEL", kiss_cel(2, 2, 8, 0xC8), KissFileKind::KissCel,
         "8 bits a pixel", "256 colours"},
        {"placed past the screen", "A.CEL", with(kiss_cel(2, 2, 4, 0x12), 13, 0x03),
         KissFileKind::KissCel, "offsets 768,0", "past the 640 x 400 screen"},
        {"reserved bytes used", "A.CEL", with(kiss_cel(2, 2, 4, 0x12), 20, 7),
         KissFileKind::KissCel, "2 x 2", "reserved header bytes"},
        {"old cel", "A.CEL", old_cel(5, 3, 0x30), KissFileKind::OldCel, "old cel (no header)", ""},
        {"palette", "A.KCF", palette, KissFileKind::KissPalette, "16 colours a group, 10 groups",
         ""},
        {"24-bit palette", "A.KCF", grown(with(palette, 5, 24), 160), KissFileKind::KissPalette,
         "24 bits", "24-bit colours"},
        {"palette with unused bits set", "A.KCF", with(palette, 33, 0xF0),
         KissFileKind::KissPalette, "12 bits", "unused bits are set in 1 colour entry"},
        {"old palette", "A.KCF", Bytes(64, 0x01), KissFileKind::OldPalette, "2 groups", ""},
        {"junk", "A.CEL", Bytes{1, 2, 3}, KissFileKind::Unknown, "not a cel", ""},
    };
    for (const auto& c : cases) {
        const FileReport report = describe_kiss_file(c.name, c.bytes);
        EXPECT_EQ(report.kind, c.kind) << c.label;
        EXPECT_NE(report.summary.find(c.summary), std::string::npos)
            << c.label << ": " << report.summary;
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(report.problems.empty()) << c.label << ": " << report.problems.front();
        } else {
            // Stops the test here, because problems[0] below must not be read from an empty list.
            ASSERT_EQ(report.problems.size(), 1u) << c.label;
            EXPECT_NE(report.problems[0].find(c.problem), std::string::npos)
                << c.label << ": " << report.problems[0];
        }
    }
}

// The last word comes from the program's own loaders.
TEST(FileReportTest, VerdictFollowsTheLoaders) {
    EXPECT_EQ(describe_kiss_file("A.CEL", kiss_cel(2, 2, 4, 0x12)).verdict, "CEL LOAD takes it");
    EXPECT_EQ(describe_kiss_file("A.CEL", kiss_cel(2, 2, 8, 0x12)).verdict,
              "CEL LOAD refuses it: NOT KISS/GS format; the viewer draws it and pela-cel to-png "
              "converts it");
    EXPECT_EQ(describe_kiss_file("A.CEL", kiss_cel(2, 2, 32, 0x12)).verdict,
              "CEL LOAD refuses it: NOT KISS/GS format; pela-cel to-png converts it");
    // 4 x 2 needs 4 bytes of pixels and 3 are left; a short cel is still taken.
    EXPECT_EQ(describe_kiss_file("A.CEL", cut(kiss_cel(4, 2, 4, 0x12), 1)).verdict,
              "CEL LOAD takes it, missing pixels transparent");
}

// A PNG's verdict is the converter's: what from-png refuses, info refuses
// with the same reason.
TEST(FileReportTest, PngVerdictIsTheConvertersOwn) {
    const auto good = test_png::write(2, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6});
    // 641 is one past the widest cel, 17 one past the colours it can hold. The last 20 bytes of a
    // PNG are its 12-byte IEND chunk and 8 bytes of the chunk before. 0x7fffffff is the largest
    // length PNG allows a chunk.
    const struct {
        const char* label;
        std::vector<std::uint8_t> png;
        const char* refusal;  // a piece of the verdict, or nullptr when it is taken
    } cases[] = {
        {"good", good, nullptr},
        {"641 wide", test_png::write(641, 1, PNG_COLOR_TYPE_GRAY, std::vector<std::uint8_t>(641)),
         "pela-cel from-png refuses it: too large: 641 x 1"},
        {"17 colours", test_png::distinct_colors(17), "refuses it: too many colours"},
        {"cut short", Bytes(good.begin(), good.end() - 20), "refuses it: broken PNG"},
        {"2 GB text chunk", test_png::with_claimed_chunk("tEXt", 0x7fffffff, 10),
         "refuses it: broken PNG"},
    };
    for (const auto& c : cases) {
        const FileReport report = describe_kiss_file("A.PNG", c.png);
        EXPECT_EQ(report.kind, KissFileKind::Png) << c.label;
        if (c.refusal == nullptr) {
            EXPECT_FALSE(report.refused) << c.label;
            // The size is that of `good`, the one row without a refusal; another accepted row
            // would need its own text.
            EXPECT_NE(report.summary.find("2 x 1 (pela-cel from-png makes a cel of it)"),
                      std::string::npos)
                << report.summary;
        } else {
            EXPECT_TRUE(report.refused) << c.label;
            EXPECT_EQ(report.summary.find("makes a cel"), std::string::npos) << c.label;
            EXPECT_NE(report.verdict.find(c.refusal), std::string::npos)
                << c.label << ": " << report.verdict;
        }
    }
    // 16 opaque colours: taken, and the colour made transparent is a problem to know of.
    const FileReport sixteen = describe_kiss_file("A.PNG", test_png::distinct_colors(16));
    EXPECT_FALSE(sixteen.refused);
    ASSERT_EQ(sixteen.problems.size(), 1u);
    EXPECT_NE(sixteen.problems[0].find("became colour 0"), std::string::npos);
}

}  // namespace
}  // namespace pela
