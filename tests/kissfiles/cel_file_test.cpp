/*
 * Draws known pixels into the editor's picture and checks both directions of the cel code: a
 * rectangle cut out by cel_from_picture must give exact file bytes, and a cel put down by
 * stamp_cel must change exact pixels. The picture and the editor's protect flags are shared state
 * that the FreshMachine fixture supplies. One test joins the two directions through read_cel, so
 * packing and unpacking are checked against each other.
 */
#include "kissfiles/cel_file.h"

#include <vector>

#include "raster/primitives.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

using CelPictureTest = testing::FreshMachine;

CelImage image_of(int width, int height, std::vector<std::uint8_t> pixels) {
    CelImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return image;
}

TEST_F(CelPictureTest, RectangleOfThePictureIsPackedTwoPixelsAByte) {
    // The filler would show up as 9s in the packed bytes if the cut reached one row or column too
    // far.
    fill_box(0, 0, 639, 399, 9);  // junk around the rectangle
    const std::uint8_t colors[] = {5, 10, 0, 15, 3, 12};
    for (int i = 0; i < 6; ++i)
        put_pixel(static_cast<std::int16_t>(100 + i % 3), static_cast<std::int16_t>(50 + i / 3),
                  colors[i]);
    // Both corners are inclusive: 100 to 102 by 50 to 51 is 3 x 2 pixels.
    const std::vector<std::uint8_t> file = cel_from_picture(100, 50, 102, 51);
    ASSERT_EQ(file.size(), 36u);
    // After the 32-byte header each row starts on a new byte, left pixel in the high half. Row
    // one, 5 10 0, gives 5A 00; row two, 15 3 12, gives F3 C0, the spare low half being zero.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 32, file.end()),
              (std::vector<std::uint8_t>{0x5A, 0x00, 0xF3, 0xC0}));
    EXPECT_EQ(file[8], 3);
    EXPECT_EQ(file[10], 2);
}

TEST_F(CelPictureTest, ColorZeroShowsThePictureAndProtectedColorsAreReplaced) {
    fill_box(10, 10, 13, 11, 6);
    put_pixel(13, 11, 4);
    editor.protect[6] = 1;
    editor.protect[4] = 1;
    // 4 x 2: a colour-0 hole in each row.
    stamp_cel(image_of(4, 2,
                       {1, 0, 2, 3,  //
                        0, 5, 5, 7}),
              10, 10);
    // The 6s are the picture seen through the two holes. The protected 4 at (13, 11) lies under
    // the cel's 7 and is still replaced.
    const int expected[2][4] = {{1, 6, 2, 3}, {6, 5, 5, 7}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(
                get_pixel(static_cast<std::int16_t>(10 + x), static_cast<std::int16_t>(10 + y)),
                expected[y][x])
                << "x=" << x << " y=" << y;
    EXPECT_EQ(get_pixel(14, 10), 0) << "nothing right of the cel";
    // Stamping over protected colours must leave the user's protect flags as they were.
    EXPECT_EQ(editor.protect[6], 1);
    EXPECT_EQ(editor.protect[4], 1);
    EXPECT_EQ(editor.protect[0], 0);
}

TEST_F(CelPictureTest, SavedRectangleLoadsBackTheSamePixels) {
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            put_pixel(static_cast<std::int16_t>(200 + x), static_cast<std::int16_t>(300 + y),
                      static_cast<std::int16_t>((x * 3 + y * 5) % 16));
    const std::vector<std::uint8_t> file = cel_from_picture(200, 300, 206, 304);
    const CelReadResult cel = read_cel(file);
    ASSERT_EQ(cel.status, CelStatus::Ok);
    fill_box(0, 0, 639, 399, 0);
    // 633 + 7 = 640 and 395 + 5 = 400, so the cel touches the right and bottom edges. The picture
    // was cleared first, so matching pixels can only come from the stamp.
    stamp_cel(cel.image, 633, 395);  // the last place a 7 x 5 cel fits
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(
                get_pixel(static_cast<std::int16_t>(633 + x), static_cast<std::int16_t>(395 + y)),
                (x * 3 + y * 5) % 16)
                << "x=" << x << " y=" << y;
}

TEST_F(CelPictureTest, WholeScreenCelCoversEveryPixel) {
    std::vector<std::uint8_t> pixels(640 * 400);
    // Colours run from 1 to 15 and skip 0, since a 0 would be a hole and prove nothing about
    // coverage.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(1 + i % 15);
    stamp_cel(image_of(640, 400, pixels), 0, 0);
    EXPECT_EQ(get_pixel(0, 0), 1);
    EXPECT_EQ(get_pixel(639, 399), 1 + (640 * 400 - 1) % 15);
    EXPECT_EQ(cel_from_picture(0, 0, 639, 399), encode_cel(640, 400, pixels));
}

}  // namespace
}  // namespace pela
