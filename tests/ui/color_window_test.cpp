/*
 * Copies blocks of the screen out with get_block and back with put_block, and checks the image
 * layout, the restored planes and the refusals. Both work in whole byte columns of 8 pixels, and
 * both return 1 when done and 0 when they refuse. The image keeps its own size, so put_block needs
 * only a target corner.
 */
#include "ui/color_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/virtual_machine.h"
#include "raster/primitives.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

class BlockImageTest : public testing::FreshMachine {
  protected:
    // Each plane holds its own pattern: byte = plane * 64 + (offset mod 61).
    static void fill_planes() {
        // Rows are 80 bytes apart and 80 mod 61 is 19, so the byte below another differs from it.
        // The highest value is 3 * 64 + 60 = 252, so nothing wraps.
        for (int p = 0; p < kPlaneCount; ++p)
            for (int i = 0; i < kPlaneBytes; ++i)
                machine.plane(p)[i] = static_cast<std::uint8_t>(p * 64 + i % 61);
    }
};

// The header holds the first and last byte column, then the row count with its high byte first. x
// 17 to 23 lies in column 2 alone, so bytes 0 and 1 are both 2, and 300 rows give 1 and 44.
TEST_F(BlockImageTest, LayoutIsHeaderThenFourPlaneBytesPerColumn) {
    fill_planes();
    std::vector<std::uint8_t> image(4 + 4 * 2 * 300);
    // Corners in any order; x rounds down to whole byte columns.
    ASSERT_EQ(get_block(23, 299, 17, 0, image.data()), 1);
    EXPECT_EQ(image[0], 2);
    EXPECT_EQ(image[1], 2);
    EXPECT_EQ(image[2], 300 >> 8);
    EXPECT_EQ(image[3], 300 & 0xFF);
    EXPECT_EQ(image[4 + 0], machine.plane_read(0)[2]);
    EXPECT_EQ(image[4 + 1], machine.plane_read(1)[2]);
    EXPECT_EQ(image[4 + 2], machine.plane_read(2)[2]);
    EXPECT_EQ(image[4 + 3], machine.plane_read(3)[2]);
    EXPECT_EQ(image[4 + 4 * 299 + 3], machine.plane_read(3)[299 * 80 + 2]);

    ASSERT_EQ(get_block(0, 10, 15, 10, image.data()), 1);
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[1], 1);
    EXPECT_EQ(image[4 + 4 + 2], machine.plane_read(2)[10 * 80 + 1]);  // second column, G plane
}

TEST_F(BlockImageTest, PutBlockRestoresAllPlanesWithoutProtection) {
    fill_planes();
    const Plane before[4] = {machine.plane_read(0), machine.plane_read(1), machine.plane_read(2),
                             machine.plane_read(3)};
    // x 192 to 463 covers byte columns 24 to 57, which is 34, and y 88 to 119 is 32 rows.
    std::vector<std::uint8_t> image(4 + 4 * 34 * 32);
    ASSERT_EQ(get_block(192, 88, 463, 119, image.data()), 1);
    fill_box_bytes(192, 88, 463, 119, 15);
    // Colour 15 now fills the block and is protected; put_block must overwrite it all the same.
    editor.protect[15] = 1;
    ASSERT_EQ(put_block(199, 88, image.data()), 1);  // x 199 is byte column 24 as well
    for (int p = 0; p < kPlaneCount; ++p)
        EXPECT_TRUE(machine.plane_read(p) == before[p]) << "plane " << p;

    // Elsewhere: the top-left byte lands at (x / 8, y).
    ASSERT_EQ(put_block(0, 0, image.data()), 1);
    EXPECT_EQ(machine.plane_read(1)[0], before[1][88 * 80 + 24]);
    // The block's last byte: row 31 and column 33 here come from row 119 and column 57.
    EXPECT_EQ(machine.plane_read(3)[31 * 80 + 33], before[3][119 * 80 + 57]);
}

TEST_F(BlockImageTest, RefusesOffScreenCornersAndImagesThatDoNotFit) {
    std::vector<std::uint8_t> image(4 + 4 * 80 * 400, 0xAB);
    EXPECT_EQ(get_block(-1, 0, 10, 10, image.data()), 0);
    EXPECT_EQ(get_block(0, 0, 640, 10, image.data()), 0);
    EXPECT_EQ(get_block(0, 0, 10, 400, image.data()), 0);
    EXPECT_EQ(image[0], 0xAB);  // nothing copied

    // With 80 columns and 400 rows, a shift by one column or one row already runs off the page.
    ASSERT_EQ(get_block(0, 0, 639, 399, image.data()), 1);  // the whole page fits only at (0, 0)
    fill_box_bytes(0, 0, 639, 399, 6);
    EXPECT_EQ(put_block(640, 0, image.data()), 0);
    EXPECT_EQ(put_block(0, -1, image.data()), 0);
    EXPECT_EQ(put_block(8, 0, image.data()), 0);
    EXPECT_EQ(put_block(0, 1, image.data()), 0);
    // Still the fill colour, so the refused calls wrote nothing here.
    EXPECT_EQ(get_pixel(0, 0), 6);
    // x 7 still rounds down to column 0, so the full page fits and its empty pixels replace colour
    // 6.
    EXPECT_EQ(put_block(7, 0, image.data()), 1);
    EXPECT_EQ(get_pixel(639, 399), 0);
}

}  // namespace
}  // namespace pela
