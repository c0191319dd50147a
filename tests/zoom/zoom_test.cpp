/*
 * Checks fill_zoom_cell() against a model of the whole plane memory: each case fills the pages
 * with junk, copies them, fills one cell, then compares page 0 with values worked out from the
 * copy and page 1 with the copy itself.
 */
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "support/fresh_machine.h"
#include "zoom/zoom_mode.h"

namespace pela {
namespace {

using ZoomTest = testing::FreshMachine;

// A cell is one nibble of each plane byte on its four rows: the other nibble,
// the rows above and below and the other page keep their junk.
TEST_F(ZoomTest, FillZoomCellWritesOneNibblePerPlaneAndRow) {
    const struct {
        int x;
        int color;
    } cases[] = {{0, 5}, {4, 10}, {8, 15}, {252, 0}, {636, 9}, {124, 6}};
    for (const auto& c : cases) {
        // The junk changes with byte index and plane, so a write in the wrong place shows up.
        for (auto& page : machine.pages)
            for (int p = 0; p < kPlaneCount; ++p)
                for (int i = 0; i < kPlaneBytes; ++i)
                    page.planes[p][i] = static_cast<std::uint8_t>(0x5A ^ (i * 7 + p));
        const auto before = machine.pages;
        select_pages(0, 0);
        fill_zoom_cell(static_cast<std::int16_t>(c.x), 100, 103,
                       static_cast<std::int16_t>(c.color));

        const int column = c.x / 8;
        // For x 124 the column is 15 and 124 % 8 is 4, so the cell is the low nibble, 0x0F.
        const std::uint8_t mask = c.x % 8 < 4 ? 0xF0 : 0x0F;
        for (int p = 0; p < kPlaneCount; ++p)
            for (int i = 0; i < kPlaneBytes; ++i) {
                const int row = i / kBytesPerRow;
                const bool in_cell = i % kBytesPerRow == column && row >= 100 && row <= 103;
                const std::uint8_t old = before[0].planes[p][i];
                // Bit p of the colour sets or clears the nibble in plane p: colour 5 sets planes 0
                // and 2 and clears 1 and 3.
                const std::uint8_t want = !in_cell ? old
                                          : ((c.color >> p) & 1)
                                              ? static_cast<std::uint8_t>(old | mask)
                                              : static_cast<std::uint8_t>(old & ~mask);
                ASSERT_EQ(machine.pages[0].planes[p][i], want)
                    << "x=" << c.x << " color=" << c.color << " plane=" << p << " byte=" << i;
            }
        EXPECT_EQ(machine.pages[1].planes, before[1].planes) << "x=" << c.x;
    }
}

}  // namespace
}  // namespace pela
