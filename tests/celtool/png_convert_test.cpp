/*
 * Checks the conversion between cels and PNGs in both directions, and the one-group palette file
 * that goes with a converted cel. PNG input is made in memory by write_png, so each test controls
 * the colour type, palette and alpha that png_to_cel sees. The tests pin how colours get their
 * numbers: a transparent colour becomes 0, small palettes keep their order apart from that swap,
 * large ones are renumbered by palette order, and true colour by first appearance. Refusals are
 * recognised by a piece of their message.
 */
#include "celtool/png_convert.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <string>
#include <vector>

#include "kissfiles/kcf_format.h"

namespace pela {
namespace {

// libpng calls this for each piece of output. The io pointer is the vector that write_png
// registered, which has to stay alive until writing ends.
void append_bytes(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// A PNG written the way other programs write them: libpng's own writer,
// 8-bit rows of `bytes_per_pixel` bytes.
std::vector<std::uint8_t> write_png(int width, int height, int color_type,
                                    const std::vector<std::uint8_t>& pixels,
                                    const std::vector<png_color>& palette = {},
                                    const std::vector<png_byte>& alpha = {}) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append_bytes, nullptr);
    png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A palette image needs its PLTE before the tRNS that refers to it. `alpha` may be shorter
    // than the palette: PNG treats the entries without a value as opaque.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    // The row length comes from the data, so callers need not state the bytes per pixel: 24 bytes
    // of RGBA in 2 rows give 12 a row. `pixels` must hold whole rows, and `height` must not be 0.
    const std::size_t row_bytes = pixels.size() / height;
    std::vector<png_bytep> rows(height);
    // The rows point into `pixels` without copying, so both vectors must outlive png_write_png.
    // The cast is there because libpng's row type is not const.
    for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels.data() + y * row_bytes);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Each channel runs through all 16 levels in its own order, as 7 and 16 share no factor; entry 3
// is (3, 12, 5). Swapped channels or entries therefore show up in a comparison.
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
    // 17 pixels give an odd row with a padding nibble and more pixels than there are colours.
    // 65535 is the most a 16-bit offset field holds, and 640 x 400 is the largest cel.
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
        // Steps of 5 modulo 16 visit every colour within 16 pixels of a row, and i / width shifts
        // each row by one more, so exchanged rows would not look alike.
        for (int i = 0; i < c.width * c.height; ++i)
            cel.image.pixels.push_back(static_cast<std::uint8_t>((i * 5 + i / c.width) % 16));
        cel.x_offset = c.x_offset;
        cel.y_offset = c.y_offset;
        const auto file = encode_placed_cel(cel);
        // The converter gets the cel as the loader returns it, not the fixture, so the trip starts
        // from real file content.
        const CelReadResult read = read_cel(file);
        ASSERT_EQ(read.status, CelStatus::Ok) << c.label;

        const auto png =
            cel_to_png({read.image, read.header.x_offset, read.header.y_offset}, group);
        ASSERT_FALSE(png.empty()) << c.label;
        const PngToCelResult back = png_to_cel(png);
        ASSERT_TRUE(back.ok) << c.label << ": " << back.message;
        EXPECT_EQ(encode_placed_cel(back.cel), file) << c.label;
        // The whole group is compared even for the one-pixel cel, so colours that no pixel uses
        // must survive the PNG as well.
        EXPECT_EQ(back.colors, group) << c.label;
    }
}

TEST(PngConvertTest, LevelIsTheNearestOfSixteen) {
    // Levels lie 17 apart, because 255 / 15 = 17. 8 is nearer to 0 and 9 nearer to 17; 128 / 17 is
    // about 7.5, just above the middle, so it becomes 8, while 246 / 17 is about 14.47 and stays
    // 14.
    const std::array<std::pair<int, int>, 7> cases = {
        {{0, 0}, {8, 0}, {9, 1}, {17, 1}, {128, 8}, {246, 14}, {255, 15}}};
    for (const auto& [value, level] : cases)
        EXPECT_EQ(level_of_channel(value), level) << "value " << value;
}

// A palette PNG whose transparent entry is not entry 0: the two trade places.
TEST(PngConvertTest, PalettePngTransparentEntryBecomesColorZero) {
    const std::vector<png_color> palette = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {255, 255, 255}};
    // Entry 3 is the transparent one, and entry 4 has no alpha value and so is opaque. Pixels 0 1
    // 2 3 4 3 become 3 1 2 0 4 0; entries 1, 2 and 4 keep their numbers.
    const std::vector<png_byte> alpha = {255, 255, 255, 0};
    const std::vector<std::uint8_t> pixels = {0, 1, 2, 3, 4, 3};
    const auto result = png_to_cel(write_png(3, 2, PNG_COLOR_TYPE_PALETTE, pixels, palette, alpha));
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.cel.image.pixels, (std::vector<std::uint8_t>{3, 1, 2, 0, 4, 0}));
    EXPECT_EQ(result.color_count, 5);
    EXPECT_EQ(result.colors.r[3], 15);  // red moved to entry 3
    EXPECT_EQ(result.colors.b[2], 15);
    EXPECT_EQ(result.colors.r[4], 15);
    EXPECT_EQ(result.colors.g[4], 15);
}

// A 256-entry palette of which few are used: those are numbered in palette
// order, the first used one as colour 0 when none is transparent.
TEST(PngConvertTest, LargePaletteWithFewColorsIsRenumbered) {
    std::vector<png_color> palette(256);
    // Red equals the entry's index, so a colour in the result tells which entry it came from.
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<png_byte>(i), 0, static_cast<png_byte>(255 - i)};
    // The used entries 7, 9 and 200 become colours 0, 1 and 2, although 200 is the first in the
    // picture.
    const std::vector<std::uint8_t> pixels = {200, 7, 9, 7};
    const auto result = png_to_cel(write_png(2, 2, PNG_COLOR_TYPE_PALETTE, pixels, palette));
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.cel.image.pixels, (std::vector<std::uint8_t>{2, 0, 1, 0}));
    EXPECT_EQ(result.color_count, 3);
    EXPECT_EQ(result.colors.r[2], level_of_channel(200));
}

TEST(PngConvertTest, TrueColorPngIsNumberedInOrderOfAppearance) {
    // RGBA: a transparent pixel anywhere makes colour 0.
    const std::vector<std::uint8_t> rgba = {
        255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 0, 0, 0, 255, 255,
    };
    const auto with_alpha = png_to_cel(write_png(3, 2, PNG_COLOR_TYPE_RGBA, rgba));
    ASSERT_TRUE(with_alpha.ok) << with_alpha.message;
    // The two transparent pixels differ in their RGB values, yet both become colour 0. Red, green
    // and blue then get 1, 2 and 3, which makes 4 colours with the transparent one counted.
    EXPECT_EQ(with_alpha.cel.image.pixels, (std::vector<std::uint8_t>{1, 0, 2, 1, 0, 3}));
    EXPECT_EQ(with_alpha.color_count, 4);

    // RGB without transparency: the first pixel's colour is colour 0.
    const std::vector<std::uint8_t> rgb = {50, 60, 70, 1, 2, 3, 50, 60, 70, 1, 2, 3};
    const auto opaque = png_to_cel(write_png(2, 2, PNG_COLOR_TYPE_RGB, rgb));
    ASSERT_TRUE(opaque.ok) << opaque.message;
    EXPECT_EQ(opaque.cel.image.pixels, (std::vector<std::uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(opaque.colors.r[0], level_of_channel(50));
}

TEST(PngConvertTest, RefusesWhatCannotBeACel) {
    std::vector<std::uint8_t> seventeen;
    // Only red differs, and 17 reds cannot fall on 17 different levels: 60 and 75 both become
    // level 4. The refusal shows that colours are counted at 8 bits, before they are reduced to
    // levels.
    for (int i = 0; i < 17; ++i)
        seventeen.insert(seventeen.end(), {static_cast<std::uint8_t>(i * 15), 0, 0});
    const auto good = write_png(1, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3});
    // The cut removes the 12-byte IEND chunk and the last 8 bytes of the image data chunk before
    // it.
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + good.size() - 20);
    struct Case {
        const char* label;
        std::vector<std::uint8_t> png;
        const char* message;
    } cases[] = {
        {"17 colours", write_png(17, 1, PNG_COLOR_TYPE_RGB, seventeen), "too many colours"},
        {"wider than 640", write_png(641, 1, PNG_COLOR_TYPE_GRAY, std::vector<std::uint8_t>(641)),
         "too large"},
        {"higher than 400", write_png(1, 401, PNG_COLOR_TYPE_GRAY, std::vector<std::uint8_t>(401)),
         "too large"},
        {"cut short", cut, "broken PNG"},
        {"not a PNG", {'K', 'i', 'S', 'S', 0x20, 4}, "not a PNG"},
    };
    for (const auto& c : cases) {
        const auto result = png_to_cel(c.png);
        EXPECT_FALSE(result.ok) << c.label;
        EXPECT_NE(result.message.find(c.message), std::string::npos)
            << c.label << ": " << result.message;
    }
}

TEST(PngConvertTest, OneGroupPaletteChangesGroupZeroOnly) {
    const PaletteGroup colors = distinct_group();
    PaletteGroups current;
    // Each group starts as the default palette, so a group that the one-group file does not bring
    // should come out of read_kcf still equal to it.
    current.fill(default_palette);
    const KcfReadResult read = read_kcf(encode_one_group_palette(colors), current);
    ASSERT_EQ(read.status, KcfStatus::Ok);
    EXPECT_EQ(read.groups, 1);
    EXPECT_EQ(read.palettes[0], colors);
    EXPECT_EQ(read.palettes[1], default_palette);
}

}  // namespace
}  // namespace pela
