#include "viewer/doll_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "support/scratch_directory.h"

namespace pela {
namespace {

// A palette whose colour c of group g is 0x00GGCC00 + file, so every pixel
// tells which file, group and colour drew it.
SetPalette marked_palette(int file, int groups) {
    SetPalette palette;
    palette.colors = 16;
    palette.groups = groups;
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < 16; ++c)
            palette.rgb.push_back(static_cast<std::uint32_t>(g << 16 | c << 8 | file));
    return palette;
}

std::uint32_t mark(int file, int group, int color) {
    return static_cast<std::uint32_t>(group << 16 | color << 8 | file);
}

// A width x height cel of one colour with a transparent top-left pixel.
SetCel block(int width, int height, std::uint8_t color, int x_offset = 0, int y_offset = 0) {
    SetCel cel;
    cel.image.width = width;
    cel.image.height = height;
    cel.image.pixels.assign(static_cast<std::size_t>(width) * height, color);
    cel.image.pixels[0] = 0;
    cel.x_offset = x_offset;
    cel.y_offset = y_offset;
    return cel;
}

// Object 0: two cels (A on top of B); object 1 with palette file 1, fixed
// twice, at the origin in set 1 (`*`); object 2 only in set 1; object 3 in no
// set. Set 0 in group 0, set 1 in group 3, set 2 with a list that stops
// before object 1.
const char kCnf[] =
    "(20,10)\n"
    "[5\n"
    "%a.kcf\n"
    "%b.kcf\n"
    "#0 a.cel\n"
    "#0 b.cel\n"
    "#1.2 c.cel *1\n"
    "#2 d.cel :1\n"
    "#3 e.cel :\n"
    "$0 2,1 10,5 0,0 4,4\n"
    "$3 0,0 * 15,0 4,4\n"
    "$0 5,5\n";

DollSet doll() {
    return make_doll_set(kCnf, {marked_palette(0, 10), marked_palette(1, 1)},
                         {block(3, 3, 1, 1, 1), block(5, 2, 2), block(4, 4, 3, 2, 0),
                          block(2, 2, 4), block(2, 2, 6)});
}

std::uint32_t pixel(const std::vector<std::uint32_t>& field, int x, int y) {
    return field[static_cast<std::size_t>(y) * 20 + x];
}

TEST(DollSet, DrawsLayersAtPositionsPlusOffsetsInTheSetsGroup) {
    const DollSet d = doll();
    std::vector<std::uint32_t> field(20 * 10, 0xDEADBEEF);
    render_set(d, 0, field.data());
    struct Case {
        const char* what;
        int x, y;
        std::uint32_t color;
    };
    const Case cases[] = {
        {"background: colour 0 of file 0", 0, 0, mark(0, 0, 0)},
        {"A's transparent corner at its offset shows B beneath", 3, 2, mark(0, 0, 2)},
        {"B's transparent corner shows the background", 2, 1, mark(0, 0, 0)},
        {"A on top of B", 4, 2, mark(0, 0, 1)},
        {"B beyond A", 6, 1, mark(0, 0, 2)},
        {"A's last pixel", 5, 4, mark(0, 0, 1)},
        {"beyond A", 6, 4, mark(0, 0, 0)},
        {"C with palette file 1 at (10 + 2, 5)", 13, 6, mark(1, 0, 3)},
        {"C's top-left transparent", 12, 5, mark(0, 0, 0)},
        {"C cut at the field's edge", 15, 8, mark(1, 0, 3)},
        {"D is not in set 0", 1, 1, mark(0, 0, 0)},
        {"E (after a `:` without sets) is in none", 5, 5, mark(0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(pixel(field, c.x, c.y), c.color) << c.what;
}

TEST(DollSet, OtherSetHasItsGroupItsPositionsAndFallsBackToGroupZero) {
    const DollSet d = doll();
    std::vector<std::uint32_t> field(20 * 10);
    render_set(d, 1, field.data());
    EXPECT_EQ(pixel(field, 19, 9), mark(0, 3, 0)) << "background in group 3";
    EXPECT_EQ(pixel(field, 2, 2), mark(0, 3, 1)) << "A at (0, 0) + (1, 1)";
    EXPECT_EQ(pixel(field, 16, 1), mark(0, 3, 4)) << "D at (15, 0)";
    EXPECT_EQ(pixel(field, 12, 6), mark(0, 3, 0)) << "object 1 not at its set 0 place";
    // Object 1 has a `*`: it stands at the origin (C's offsets 2, 0), drawn
    // with its palette file of one group, which serves every group with its group 0.
    EXPECT_EQ(pixel(field, 5, 0), mark(1, 0, 3));
    EXPECT_EQ(pixel(field, 5, 5), mark(0, 3, 0)) << "E is in no set";
    EXPECT_EQ(border_color(d, 1), mark(0, 3, 5));
    EXPECT_EQ(border_color(d, 0), mark(0, 0, 5));

    // Set 2's list stops after object 0: the others are not shown.
    render_set(d, 2, field.data());
    EXPECT_EQ(pixel(field, 7, 6), mark(0, 0, 1)) << "A at (5, 5) + (1, 1)";
    EXPECT_EQ(pixel(field, 5, 0), mark(0, 0, 0));
    EXPECT_EQ(pixel(field, 13, 6), mark(0, 0, 0));
}

TEST(DollSet, MissingFilesAndACelWithoutPaletteDrawWhatTheyCan) {
    DollSet d = make_doll_set(kCnf, {std::nullopt, marked_palette(1, 1)},
                              {std::nullopt, block(5, 2, 2), block(4, 4, 3)});
    std::vector<std::uint32_t> field(20 * 10, 0xDEADBEEF);
    render_set(d, 0, field.data());
    EXPECT_EQ(pixel(field, 0, 0), 0u) << "no palette file 0: black";
    EXPECT_EQ(pixel(field, 11, 6), mark(1, 0, 3));
    EXPECT_EQ(border_color(d, 0), 0u);
}

TEST(DollSet, EightBitCelTakesItsColorsFromAllOfA256ColorPalette) {
    SetPalette palette;
    palette.colors = 256;
    palette.groups = 1;
    for (int c = 0; c < 256; ++c) palette.rgb.push_back(static_cast<std::uint32_t>(c * 0x010101));
    SetCel cel = block(2, 1, 200);
    cel.bits = 8;
    const DollSet d = make_doll_set("(20,10)\n%a.kcf\n#0 a.cel\n$0 4,4\n", {palette}, {cel});
    std::vector<std::uint32_t> field(20 * 10);
    render_set(d, 0, field.data());
    EXPECT_EQ(pixel(field, 4, 4), 0u) << "index 0 is transparent";
    EXPECT_EQ(pixel(field, 5, 4), 0xC8C8C8u);
}

TEST(DollSet, HitTestFindsTheTopmostVisiblePixel) {
    const DollSet d = doll();
    struct Case {
        int set, x, y;
        std::optional<int> object;
    };
    const Case cases[] = {
        {0, 3, 2, 0},
        {0, 2, 1, std::nullopt},
        {0, 2, 2, 0},
        {0, 13, 6, 1},
        {0, 12, 5, std::nullopt},
        {0, 1, 1, std::nullopt},
        {1, 16, 1, 2},
        {1, 13, 6, std::nullopt},
        {0, -1, 0, std::nullopt},
        {0, 20, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object_at(d, c.set, c.x, c.y), c.object) << c.set << " " << c.x << "," << c.y;
}

TEST(DollSet, FixedObjectMovesAfterItsFixIsClickedAway) {
    DollSet d = doll();
    EXPECT_TRUE(click_object(d, 0));
    EXPECT_FALSE(click_object(d, 1));
    EXPECT_FALSE(click_object(d, 1));
    EXPECT_TRUE(click_object(d, 1));
    EXPECT_FALSE(click_object(d, 7));

    move_object(d, 0, 0, 3, -1);
    EXPECT_EQ(d.sets[0].position(0), (CnfPosition{5, 0}));
    EXPECT_EQ(d.sets[1].position(0), (CnfPosition{0, 0})) << "other sets keep their place";
    // D (2 x 2 at 15, 0 in set 1) stops at the field's edges (20 x 10).
    move_object(d, 1, 2, 100, -100);
    EXPECT_EQ(d.sets[1].position(2), (CnfPosition{18, 0})) << "kept in the field";
    move_object(d, 1, 2, -100, 100);
    EXPECT_EQ(d.sets[1].position(2), (CnfPosition{0, 8}));
    // An object that stands outside already may come back, not go further.
    d.sets[1].positions[2] = CnfPosition{30, -5};
    move_object(d, 1, 2, 4, -4);
    EXPECT_EQ(d.sets[1].position(2), (CnfPosition{30, -5}));
    move_object(d, 1, 2, -4, 4);
    EXPECT_EQ(d.sets[1].position(2), (CnfPosition{26, -1}));
    EXPECT_FALSE(positions_moved(doll()));
    EXPECT_TRUE(positions_moved(d));
    // An object at the origin for want of a place keeps its `*` until it
    // moves, then has a place of its own; one beyond its set's list stays unshown.
    move_object(d, 1, 1, 0, -1);
    EXPECT_FALSE(d.sets[1].positions[1]) << "nowhere to go past the top edge";
    move_object(d, 1, 1, 1, 1);
    EXPECT_EQ(d.sets[1].position(1), (CnfPosition{1, 1}));
    move_object(d, 2, 1, 1, 1);
    EXPECT_FALSE(d.sets[2].position(1));
    const std::string saved = doll_set_cnf_with_positions(d);
    EXPECT_NE(saved.find("$0 5,0 10,5 0,0 4,4\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("$3 0,0 1,1 26,-1 4,4\n"), std::string::npos) << saved;

    // Back where the file has it: nothing is unsaved, though the `*` is now 0,0.
    DollSet back = doll();
    move_object(back, 1, 1, 3, 0);
    move_object(back, 1, 1, -3, 0);
    EXPECT_FALSE(positions_moved(back));
}

// An 8-bit cel file of width x height pixels of colour 1.
void write_cel(const std::string& path, int width, int height) {
    std::string bytes = "KiSS";
    bytes += '\x20';
    bytes += '\x08';
    bytes += std::string(2, '\0');
    for (const int value : {width, height, 0, 0}) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    }
    bytes += std::string(16, '\0');
    bytes += std::string(static_cast<std::size_t>(width) * height, '\x01');
    std::ofstream(path, std::ios::binary) << bytes;
}

bool over_limit(const DollSet& doll, const std::string& name) {
    return std::find(doll.over_limit.begin(), doll.over_limit.end(), name) != doll.over_limit.end();
}

using DollSetFiles = testing::ScratchDirectory;

// A cel read again when the viewer comes back counts against the set's
// bounds as at the first read: its old share given back, the new one counted.
TEST_F(DollSetFiles, CelsReadAgainStayWithinTheSetsLimits) {
    std::ofstream(dir + "/S.CNF") << "(40,40)\n#0 a.cel\n#1 b.cel\n#1 b.cel\n$0 0,0 0,0\n";
    write_cel(dir + "/a.cel", 10, 10);  // 100 pixels
    write_cel(dir + "/b.cel", 5, 4);    // 20 pixels, on two lines
    DollSetLimits limits;
    limits.cel_bytes = 150;
    limits.line_pixels = 150;
    std::optional<DollSet> doll = load_doll_set(dir + "/S.CNF", limits);
    ASSERT_TRUE(doll);
    ASSERT_TRUE(doll->cels[0] && doll->cels[1] && doll->cels[2]);

    // a.cel grows beyond what the set may take: left out, noted.
    write_cel(dir + "/a.cel", 20, 10);  // 200 pixels
    EXPECT_EQ(reread_changed_cels(*doll), std::vector<std::string>{"a.cel"});
    EXPECT_FALSE(doll->cels[0]);
    EXPECT_TRUE(over_limit(*doll, "a.cel"));
    EXPECT_TRUE(doll->cels[1] && doll->cels[2]);

    // Unchanged since, it is not read again.
    EXPECT_TRUE(reread_changed_cels(*doll).empty());

    // b.cel grows: the file fits the cel bound (120 of 150) but only one of
    // its two lines fits the lines' bound.
    write_cel(dir + "/b.cel", 12, 10);  // 120 pixels
    EXPECT_EQ(reread_changed_cels(*doll), std::vector<std::string>{"b.cel"});
    EXPECT_TRUE(doll->cels[1]);
    EXPECT_FALSE(doll->cels[2]);
    EXPECT_TRUE(over_limit(*doll, "b.cel"));

    // Both shrink: everything fits again, and nothing is noted.
    write_cel(dir + "/a.cel", 5, 5);
    write_cel(dir + "/b.cel", 5, 5);
    EXPECT_EQ(reread_changed_cels(*doll).size(), 2u);
    EXPECT_TRUE(doll->cels[0] && doll->cels[1] && doll->cels[2]);
    EXPECT_TRUE(doll->over_limit.empty());
}

}  // namespace
}  // namespace pela
