/*
 * Checks how a cel that was loaded, moved and saved again keeps its position on the doll. The
 * record holds the offsets from the file and the screen position where the cel was put down; a
 * save under the same directory and name adds the distance moved to those offsets, and any other
 * save gets 0, 0. The first tests pass a record directly to offsets_for_save, while the last goes
 * through the one kept in editor.loaded_cel: remember, save, then forget.
 */
#include "kissfiles/loaded_cel.h"

#include <gtest/gtest.h>

#include <vector>

#include "kissfiles/cel_file.h"
#include "raster/primitives.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

// HAT.CEL, 47 x 44 at 29, 22 on the doll, put down at screen (100, 50).
LoadedCel hat_at_100_50() {
    // The record needs no width or height, because only the top left corner enters the
    // calculation.
    LoadedCel loaded;
    set_field(loaded.name, "HAT.CEL");
    set_field(loaded.file_dir, "/home/doll/set");
    loaded.x_offset = 29;
    loaded.y_offset = 22;
    loaded.placed_x = 100;
    loaded.placed_y = 50;
    return loaded;
}

TEST(LoadedCelTest, SavedBackUnderItsOwnNameKeepsItsPlaceOnTheDoll) {
    struct Case {
        const char* what;
        const char* directory;
        const char* name;
        int left, top;
        CelOffsets expected;
    };
    // The new offset is the old one plus the move, held at 0 or above for each axis separately.
    // Moved to (103, 45): 29 + 3 = 32 and 22 - 5 = 17. Moved to (70, 51): 29 - 30 = -1 becomes 0,
    // while 22 + 1 = 23 stands.
    const Case cases[] = {
        {"the same place", "/home/doll/set", "HAT.CEL", 100, 50, {29, 22}},
        {"moved right and up", "/home/doll/set", "HAT.CEL", 103, 45, {32, 17}},
        {"moved left past the doll's edge", "/home/doll/set", "HAT.CEL", 60, 20, {0, 0}},
        {"clamped in x only", "/home/doll/set", "HAT.CEL", 70, 51, {0, 23}},
        {"the same directory spelt otherwise", "\\home\\doll\\set\\", "HAT.CEL", 100, 50, {29, 22}},
        {"another name", "/home/doll/set", "CAP.CEL", 100, 50, {0, 0}},
        {"another directory", "/home/doll/other", "HAT.CEL", 100, 50, {0, 0}},
    };
    const LoadedCel loaded = hat_at_100_50();
    for (const Case& c : cases) {
        const CelOffsets got = offsets_for_save(loaded, c.directory, c.name, c.left, c.top);
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
    }
}

TEST(LoadedCelTest, NothingLoadedGivesOffsetsZero) {
    // An empty record must not count as a match, even when the directory being saved to is empty
    // as well.
    EXPECT_EQ(offsets_for_save(LoadedCel{}, "", ".CEL", 0, 0), CelOffsets{});
    EXPECT_EQ(offsets_for_save(LoadedCel{}, "/home/doll/set", "HAT.CEL", 5, 5), CelOffsets{});
}

TEST(LoadedCelTest, OffsetsStayWithinTheHeaderField) {
    LoadedCel loaded = hat_at_100_50();
    // 65530 + 600 = 66130 does not fit the two-byte header field, so the result stops at 65535
    // instead of wrapping to 594.
    loaded.x_offset = 65530;
    loaded.placed_x = 0;
    EXPECT_EQ(offsets_for_save(loaded, "/home/doll/set", "HAT.CEL", 600, 50).x, 65535);
}

using LoadedCelPictureTest = testing::FreshMachine;

// The record CEL LOAD keeps, and the file CEL SAVE makes of it: only the
// offset bytes differ from a save at 0, 0.
TEST_F(LoadedCelPictureTest, RecordFollowsTheLoadAndOnlyTheOffsetBytesChange) {
    // saved_cel_offsets takes no directory argument, so the editor's own directory is set first
    // and the record is made with the same one.
    set_field(editor.file_dir, "/home/doll/set/");
    CelHeader header;
    header.width = 47;
    header.height = 44;
    header.x_offset = 29;
    header.y_offset = 22;
    remember_loaded_cel(editor.file_dir, "HAT.CEL", header, 100, 50);
    EXPECT_STREQ(editor.loaded_cel.name, "HAT.CEL");
    // The cut starts two pixels right of where the cel was put down: 29 + 2 = 31.
    EXPECT_EQ(saved_cel_offsets("HAT.CEL", 102, 50), (CelOffsets{31, 22}));

    fill_box(100, 50, 146, 93, 7);
    const std::vector<std::uint8_t> plain = cel_from_picture(102, 50, 146, 93);
    std::vector<std::uint8_t> placed =
        cel_from_picture(102, 50, 146, 93, saved_cel_offsets("HAT.CEL", 102, 50));
    ASSERT_EQ(placed.size(), plain.size());
    // Each offset is stored low byte first: x in bytes 12 and 13, y in 14 and 15.
    EXPECT_EQ(placed[12], 31);
    EXPECT_EQ(placed[13], 0);
    EXPECT_EQ(placed[14], 22);
    EXPECT_EQ(placed[15], 0);
    // With the four offset bytes cleared, the rest of the header and all the pixels can be
    // compared in one step.
    for (int i = 12; i < 16; ++i) placed[i] = 0;
    EXPECT_EQ(placed, plain);
    const CelReadResult back = read_cel(cel_from_picture(102, 50, 146, 93, {31, 22}));
    EXPECT_EQ(back.header.x_offset, 31);
    EXPECT_EQ(back.header.y_offset, 22);

    // The same name and place now give zero offsets, since the record that matched them is gone.
    forget_loaded_cel();
    EXPECT_EQ(saved_cel_offsets("HAT.CEL", 102, 50), CelOffsets{});
}

}  // namespace
}  // namespace pela
