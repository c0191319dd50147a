#include "image/cel_png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <string>
#include <vector>

#include "formats/kcf_format.h"
#include "image/test_png.h"

namespace pela {
namespace {

using test_png::write;

PaletteGroup distinct_group() {
    PaletteGroup group;
    for (int c = 0; c < 16; ++c) {
        group.r[c] = static_cast<std::int16_t>(c);
        group.g[c] = static_cast<std::int16_t>(15 - c);
        group.b[c] = static_cast<std::int16_t>((c * 7) % 16);
    }
    return group;
}

struct RoundTripCase {
    const char* label;
    int width;
    int height;
    int x_offset;
    int y_offset;
};

// A cel file, to PNG and back to a cel file, byte for byte, and the colours
// of the group come back as the same levels.
TEST(PngConvertTest, CelsGoToPngAndBackUnchanged) {
    const RoundTripCase cases[] = {
        {"one pixel", 1, 1, 0, 0},        {"odd width, every colour", 17, 3, 0, 0},
        {"offsets kept", 6, 4, 10, 5},    {"largest offsets", 2, 2, 65535, 65535},
        {"whole screen", 640, 400, 0, 0},
    };
    const PaletteGroup group = distinct_group();
    for (const auto& c : cases) {
        PlacedCel cel;
        cel.image.width = c.width;
        cel.image.height = c.height;
        for (int i = 0; i < c.width * c.height; ++i)
            cel.image.pixels.push_back(static_cast<std::uint8_t>((i * 5 + i / c.width) % 16));
        cel.x_offset = c.x_offset;
        cel.y_offset = c.y_offset;
        const auto file = encode_placed_cel(cel);
        const CelReadResult read = read_cel(file);
        ASSERT_EQ(read.status, CelStatus::Ok) << c.label;

        const auto png =
            cel_to_png({read.image, read.header.x_offset, read.header.y_offset}, group);
        ASSERT_FALSE(png.empty()) << c.label;
        const PngToCelResult back = png_to_cel(png);
        ASSERT_TRUE(back.ok) << c.label << ": " << back.message;
        EXPECT_EQ(encode_placed_cel(back.cel), file) << c.label;
        EXPECT_EQ(back.colors, group) << c.label;
    }
}

TEST(PngConvertTest, LevelIsTheNearestOfSixteen) {
    const std::array<std::pair<int, int>, 7> cases = {
        {{0, 0}, {8, 0}, {9, 1}, {17, 1}, {128, 8}, {246, 14}, {255, 15}}};
    for (const auto& [value, level] : cases)
        EXPECT_EQ(level_of_channel(value), level) << "value " << value;
}

// A palette PNG whose transparent entry is not entry 0: the two trade places.
TEST(PngConvertTest, PalettePngTransparentEntryBecomesColorZero) {
    const std::vector<png_color> palette = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {255, 255, 255}};
    const std::vector<png_byte> alpha = {255, 255, 255, 0};
    const std::vector<std::uint8_t> pixels = {0, 1, 2, 3, 4, 3};
    const auto result = png_to_cel(write(3, 2, PNG_COLOR_TYPE_PALETTE, pixels, palette, alpha));
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.cel.image.pixels, (std::vector<std::uint8_t>{3, 1, 2, 0, 4, 0}));
    EXPECT_EQ(result.color_count, 5);
    EXPECT_EQ(result.colors.r[3], 15);  // red moved to entry 3
    EXPECT_EQ(result.colors.b[2], 15);
    EXPECT_EQ(result.colors.r[4], 15);
    EXPECT_EQ(result.colors.g[4], 15);
}

// A 256-entry palette of which few are used: those are numbered in palette
// order after a transparent colour 0 added, since none is transparent.
TEST(PngConvertTest, LargePaletteWithFewColorsIsRenumbered) {
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<png_byte>(i), 0, static_cast<png_byte>(255 - i)};
    const std::vector<std::uint8_t> pixels = {200, 7, 9, 7};
    const auto result = png_to_cel(write(2, 2, PNG_COLOR_TYPE_PALETTE, pixels, palette));
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.cel.image.pixels, (std::vector<std::uint8_t>{3, 1, 2, 1}));
    EXPECT_EQ(result.color_count, 4);
    EXPECT_EQ(result.colors.r[3], level_of_channel(200));
}

TEST(PngConvertTest, TrueColorPngIsNumberedInOrderOfAppearance) {
    // RGBA: a transparent pixel anywhere makes colour 0.
    const std::vector<std::uint8_t> rgba = {
        255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 0, 0, 0, 255, 255,
    };
    const auto with_alpha = png_to_cel(write(3, 2, PNG_COLOR_TYPE_RGBA, rgba));
    ASSERT_TRUE(with_alpha.ok) << with_alpha.message;
    EXPECT_EQ(with_alpha.cel.image.pixels, (std::vector<std::uint8_t>{1, 0, 2, 1, 0, 3}));
    EXPECT_EQ(with_alpha.color_count, 4);

    // RGB without transparency: every colour kept, from colour 1.
    const std::vector<std::uint8_t> rgb = {50, 60, 70, 1, 2, 3, 50, 60, 70, 1, 2, 3};
    const auto opaque = png_to_cel(write(2, 2, PNG_COLOR_TYPE_RGB, rgb));
    ASSERT_TRUE(opaque.ok) << opaque.message;
    EXPECT_EQ(opaque.cel.image.pixels, (std::vector<std::uint8_t>{1, 2, 1, 2}));
    EXPECT_EQ(opaque.colors.r[1], level_of_channel(50));
}

// Malformed and hostile PNGs: refused with the reason, and never by asking
// for the memory a length field claims (the limits are libpng's own errors).
TEST(PngConvertTest, RefusesWhatCannotBeACel) {
    const auto good = write(1, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3});
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + good.size() - 20);
    const auto huge_text = test_png::with_claimed_chunk("tEXt", 0x7fffffff, 10);
    ASSERT_EQ(huge_text.size(), 51u);
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 17; ++i)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 15), 0, 0,
                                 static_cast<std::uint8_t>(i ? 255 : 0)});
    const auto sixteen_and_transparent = write(17, 1, PNG_COLOR_TYPE_RGBA, rgba);
    struct Case {
        const char* label;
        std::vector<std::uint8_t> png;
        const char* message;
    } cases[] = {
        {"17 colours", test_png::distinct_colors(17), "too many colours"},
        {"16 colours and a transparent one", sixteen_and_transparent, "too many colours"},
        {"wider than 640", write(641, 1, PNG_COLOR_TYPE_GRAY, std::vector<std::uint8_t>(641)),
         "too large: 641 x 1"},
        {"higher than 400", write(1, 401, PNG_COLOR_TYPE_GRAY, std::vector<std::uint8_t>(401)),
         "too large"},
        {"header claims 2^31 - 1 pixels a row", test_png::with_header_size(0x7fffffff, 1),
         "too large: 2147483647 x 1"},
        {"tEXt chunk claims 2 GB", huge_text, "too large"},
        {"iCCP chunk claims 9 MB", test_png::with_claimed_chunk("iCCP", 9u << 20, 4), "too large"},
        {"cut short", cut, "broken PNG"},
        {"only the signature", std::vector<std::uint8_t>(good.begin(), good.begin() + 8),
         "broken PNG"},
        {"not a PNG", {'K', 'i', 'S', 'S', 0x20, 4}, "not a PNG"},
    };
    for (const auto& c : cases) {
        const auto result = png_to_cel(c.png);
        EXPECT_FALSE(result.ok) << c.label;
        EXPECT_NE(result.message.find(c.message), std::string::npos)
            << c.label << ": " << result.message;
    }
}

// An opaque PNG keeps every visible colour when it has at most 15 (colour 0
// added as the transparent one); with 16 its first becomes colour 0 and the
// note says which.
TEST(PngConvertTest, OpaquePngKeepsItsVisibleColors) {
    std::vector<png_color> sixteen(16);
    for (int i = 0; i < 16; ++i) sixteen[i] = {static_cast<png_byte>(i * 17), 0x22, 0x33};
    std::vector<std::uint8_t> all_sixteen(16), fifteen_of_sixteen(15);
    for (int i = 0; i < 16; ++i) all_sixteen[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 15; ++i) fifteen_of_sixteen[i] = static_cast<std::uint8_t>(i + 1);
    struct Case {
        const char* label;
        std::vector<std::uint8_t> png;
        std::vector<std::uint8_t> first;  // the cel's first pixels
        std::uint8_t last;                // and its last
        int color_count;
        const char* note;  // a piece of the note, or "" for none
    } cases[] = {
        {"solid red 4 x 4",
         write(4, 4, PNG_COLOR_TYPE_RGB,
               [] {
                   std::vector<std::uint8_t> red;
                   for (int i = 0; i < 16; ++i) red.insert(red.end(), {255, 0, 0});
                   return red;
               }()),
         {1, 1, 1},
         1,
         2,
         ""},
        {"15 true colours", test_png::distinct_colors(15), {1, 2, 3}, 15, 16, ""},
        {"16 true colours", test_png::distinct_colors(16), {0, 1, 2}, 15, 16, "#000000"},
        {"grey", write(2, 1, PNG_COLOR_TYPE_GRAY, {0, 255}), {1}, 2, 3, ""},
        {"3-entry palette",
         write(3, 1, PNG_COLOR_TYPE_PALETTE, {2, 0, 1}, {sixteen.begin(), sixteen.begin() + 3}),
         {3, 1},
         2,
         4,
         ""},
        {"16 entries, all used",
         write(16, 1, PNG_COLOR_TYPE_PALETTE, all_sixteen, sixteen),
         {0, 1, 2},
         15,
         16,
         "palette entry 0"},
        {"16 entries, 15 used",
         write(15, 1, PNG_COLOR_TYPE_PALETTE, fifteen_of_sixteen, sixteen),
         {1, 2, 3},
         15,
         16,
         ""},
    };
    for (const auto& c : cases) {
        const auto result = png_to_cel(c.png);
        ASSERT_TRUE(result.ok) << c.label << ": " << result.message;
        const auto& pixels = result.cel.image.pixels;
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), pixels.begin())) << c.label;
        EXPECT_EQ(pixels.back(), c.last) << c.label;
        EXPECT_EQ(result.color_count, c.color_count) << c.label;
        if (std::string(c.note).empty())
            EXPECT_EQ(result.note, "") << c.label;
        else
            EXPECT_NE(result.note.find(c.note), std::string::npos)
                << c.label << ": " << result.note;
    }
    // The solid red one: colour 1 is red, colour 0 the added black.
    const auto red = png_to_cel(cases[0].png);
    EXPECT_EQ(red.colors.r[1], 15);
    EXPECT_EQ(red.colors.r[0], 0);
}

// An 8-bit cel becomes an indexed PNG of 256 entries, entry 0 transparent,
// in the palette file's colours; back through from-png its used colours come
// back in palette order.
TEST(PngConvertTest, EightBitCelGoesToA256EntryPng) {
    PlacedCel cel;
    cel.image.width = 3;
    cel.image.height = 1;
    cel.image.pixels = {0, 200, 7};
    cel.x_offset = 4;
    std::vector<std::uint32_t> colors(256);
    for (int c = 0; c < 256; ++c) colors[c] = static_cast<std::uint32_t>(c) << 16;
    const auto png = indexed_cel_to_png(cel, 8, colors);
    ASSERT_FALSE(png.empty());
    const auto back = png_to_cel(png);
    ASSERT_TRUE(back.ok) << back.message;
    EXPECT_EQ(back.cel.image.pixels, (std::vector<std::uint8_t>{0, 2, 1}));
    EXPECT_EQ(back.colors.r[2], level_of_channel(200));
    EXPECT_EQ(back.cel.x_offset, 4);
}

// A 32-bit cel: blue, green, red, alpha premultiplied, to straight RGBA; a
// short file's missing pixels are transparent; other depths are no 32-bit cel.
TEST(PngConvertTest, TrueColorCelIsReadAsStraightRgba) {
    std::vector<std::uint8_t> file(32, 0);
    const char head[] = {'K', 'i', 'S', 'S', 0x20, 32};
    std::copy(head, head + 6, file.begin());
    file[8] = 3;   // width
    file[10] = 1;  // height
    file[12] = 7;  // x offset
    // Opaque blue; half-transparent red premultiplied (128 x 128 / 255 = 64);
    // the third pixel missing.
    file.insert(file.end(), {255, 0, 0, 255, 0, 0, 64, 128});
    const auto cel = read_true_color_cel(file);
    ASSERT_TRUE(cel.has_value());
    EXPECT_EQ(cel->x_offset, 7);
    EXPECT_FALSE(cel->complete);
    EXPECT_EQ(cel->rgba, (std::vector<std::uint8_t>{0, 0, 255, 255, 128, 0, 0, 128, 0, 0, 0, 0}));
    EXPECT_FALSE(true_color_cel_to_png(*cel).empty());

    auto eight = file;
    eight[5] = 8;
    EXPECT_FALSE(read_true_color_cel(eight).has_value());
    auto huge = file;
    huge[9] = 0x10;  // 4099 wide
    EXPECT_FALSE(read_true_color_cel(huge).has_value());
}

TEST(PngConvertTest, OneGroupPaletteChangesGroupZeroOnly) {
    const PaletteGroup colors = distinct_group();
    PaletteGroups current;
    current.fill(default_palette);
    const KcfReadResult read = read_kcf(encode_one_group_palette(colors), current);
    ASSERT_EQ(read.status, KcfStatus::Ok);
    EXPECT_EQ(read.groups, 1);
    EXPECT_EQ(read.palettes[0], colors);
    EXPECT_EQ(read.palettes[1], default_palette);
}

}  // namespace
}  // namespace pela
