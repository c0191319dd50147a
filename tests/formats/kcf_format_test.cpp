/*
 * Checks the palette codec in both directions: encode_kcf turns groups of 4-bit levels into a
 * file, and read_kcf lays a file over the palettes passed to it. Whatever the file does not hold
 * keeps its earlier level, so most reads here start from a known background that would show a
 * stray or missing write. Two layouts are read: one with a 32-byte KiSS header, and an old one
 * without a header that is known by its length. The helpers build headers and files byte by byte,
 * so that the expected bytes do not come from the encoder under test.
 */
#include "formats/kcf_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace pela {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The two counts follow the first eight bytes, low byte first: 256 colours become 00 01. The rest
// up to byte 32 is zero, and the caller appends the entries.
Bytes kcf_header(int colors, int groups, int bits = 12, int kind = 0x10) {
    Bytes h = {
        0x4B, 0x69, 0x53, 0x53, static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(bits),
        0,    0};
    for (int v : {colors, groups}) {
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

// Levels that differ in every group, colour and channel.
PaletteGroups distinct_levels() {
    // The factors of g and c are odd and so share no divisor with 16. Within a channel no level
    // repeats among the 16 colours of a group, nor among the groups at one colour. Group 2 colour
    // 3 has R 5, G 22 % 16 = 6 and B 26 % 16 = 10. A swapped channel or a wrong offset therefore
    // shows up.
    PaletteGroups groups{};
    for (int g = 0; g < kPaletteGroups; ++g)
        for (int c = 0; c < 16; ++c) {
            groups[g].r[c] = static_cast<std::int16_t>((g + c) % 16);
            groups[g].g[c] = static_cast<std::int16_t>((g * 3 + c * 5 + 1) % 16);
            groups[g].b[c] = static_cast<std::int16_t>((15 - c + g * 7) % 16);
        }
    return groups;
}

PaletteGroups all_levels(int level) {
    PaletteGroups groups{};
    for (PaletteGroup& group : groups) {
        group.r.fill(static_cast<std::int16_t>(level));
        group.g.fill(static_cast<std::int16_t>(level));
        group.b.fill(static_cast<std::int16_t>(level));
    }
    return groups;
}

TEST(KcfFormat, FileIs352BytesWithItsHeaderAndEntriesGroupByGroup) {
    PaletteGroups groups = all_levels(0);
    groups[0].r[1] = 15;
    groups[0].g[1] = 8;
    groups[0].b[1] = 3;
    // An entry is two bytes, red and blue sharing the first and green in the second, at offset 32
    // + 2 * (16 * group + colour). Group 9 colour 15 thus starts at 32 + 2 * 159 = 350.
    groups[9].r[15] = 1;
    groups[9].g[15] = 2;
    groups[9].b[15] = 4;
    const auto file = encode_kcf(groups);
    const Bytes header(file.begin(), file.begin() + 32);
    EXPECT_EQ(header, kcf_header(16, 10));
    // Group 0 colour 1: R 15, G 8, B 3 is F3 08.
    EXPECT_EQ(file[32 + 2], 0xF3);
    EXPECT_EQ(file[32 + 3], 0x08);
    // Group 9 colour 15 is the last entry.
    EXPECT_EQ(file[350], 0x14);
    EXPECT_EQ(file[351], 0x02);
    EXPECT_EQ(file.size(), 352u);
}

// A file of fewer groups has its count in the header, not patched in after.
TEST(KcfFormat, FewerGroupsMakeAShorterFileThatChangesOnlyThose) {
    const PaletteGroups groups = distinct_levels();
    for (int count : {1, 3, 10}) {
        const auto file = encode_kcf(groups, count);
        // A group takes 16 entries of two bytes, so 1, 3 and 10 groups make files of 64, 128 and
        // 352 bytes.
        ASSERT_EQ(file.size(), 32u + 32u * count) << count;
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), kcf_header(16, count)) << count;
        // The sevens mark what the file must leave alone: a group from count on has to come back
        // as all sevens, which no group of distinct_levels is.
        const KcfReadResult read = read_kcf(file, all_levels(7));
        ASSERT_EQ(read.status, KcfStatus::Ok) << count;
        for (int g = 0; g < kPaletteGroups; ++g)
            EXPECT_EQ(read.palettes[g], g < count ? groups[g] : all_levels(7)[g]) << count;
    }
    EXPECT_EQ(encode_one_group_palette(groups[0]), encode_kcf(groups, 1));
}

TEST(KcfFormat, RoundTripKeepsAllTenBySixteenByThreeLevels) {
    const PaletteGroups groups = distinct_levels();
    const auto file = encode_kcf(groups);
    // Reading over other levels than the ones encoded keeps a group that was never filled from
    // passing.
    const KcfReadResult read = read_kcf(file, all_levels(7));
    ASSERT_EQ(read.status, KcfStatus::Ok);
    EXPECT_EQ(read.palettes, groups);
}

TEST(KcfFormat, RefusalsInTheOrderTheLoaderChecks) {
    // Appends entry bytes to a header. The caller names the amount, so a file can hold less or
    // more than its header announces.
    auto sized = [](Bytes header, std::size_t entry_bytes) {
        header.resize(header.size() + entry_bytes, 0x11);
        return header;
    };
    const Bytes cel = {0x4B, 0x69, 0x53, 0x53, 0x20, 4, 0, 0, 2, 0, 2, 0};
    struct Case {
        const char* what;
        Bytes file;
        KcfStatus status;
    };
    // Several rows break more than one rule, and the status shows which check comes first: format,
    // then colours, then groups, then length. 65535 groups with no entries is TooManyPalettes, not
    // TooShort. Ten groups announced with nine held makes 32 + 288 = 320 bytes, the length of an
    // old ten-group palette, but the KiSS header keeps it from being read as one. Bytes beyond the
    // announced entries do no harm.
    const Case cases[] = {
        {"empty file", {}, KcfStatus::NotKissFormat},
        {"cel file", sized(cel, 60), KcfStatus::NotKissFormat},
        {"kind 0x20 with palette counts", sized(kcf_header(16, 10, 12, 0x20), 320),
         KcfStatus::NotKissFormat},
        {"header cut short", first_bytes(kcf_header(16, 10), 12), KcfStatus::NotKissFormat},
        {"24-bit palette", sized(kcf_header(16, 10, 24), 480), KcfStatus::TooManyColors},
        {"24 bits and 11 groups: colours first", sized(kcf_header(16, 11, 24), 0),
         KcfStatus::TooManyColors},
        {"256 colours a group", sized(kcf_header(256, 1), 512), KcfStatus::TooManyColors},
        {"17 colours a group", sized(kcf_header(17, 1), 34), KcfStatus::TooManyColors},
        {"11 groups", sized(kcf_header(16, 11), 352), KcfStatus::TooManyPalettes},
        {"65535 groups", sized(kcf_header(16, 0xFFFF), 0), KcfStatus::TooManyPalettes},
        {"10 groups announced, 9 held", sized(kcf_header(16, 10), 288), KcfStatus::TooShort},
        {"last byte missing", sized(kcf_header(16, 1), 31), KcfStatus::TooShort},
        {"exactly one group", sized(kcf_header(16, 1), 32), KcfStatus::Ok},
        {"trailing bytes after ten groups", sized(kcf_header(16, 10), 400), KcfStatus::Ok},
    };
    const PaletteGroups before = distinct_levels();
    for (const Case& c : cases) {
        const KcfReadResult read = read_kcf(c.file, before);
        EXPECT_EQ(read.status, c.status) << c.what;
    }
    EXPECT_STREQ(kcf_status_message(KcfStatus::NotKissFormat), "NOT KISS/GS format");
    EXPECT_STREQ(kcf_status_message(KcfStatus::TooManyColors), "too MANY COLOR");
    EXPECT_STREQ(kcf_status_message(KcfStatus::TooManyPalettes), "too MANY PALETS");
}

TEST(KcfFormat, GroupsBeyondTheFileKeepTheirLevels) {
    Bytes file = kcf_header(16, 1);
    for (int c = 0; c < 16; ++c) {
        // Colour 3 gives 3C, that is R 3 and B 12, followed by 01 for its green.
        file.push_back(static_cast<std::uint8_t>(c << 4 | (15 - c)));  // R c, B 15 - c
        file.push_back(static_cast<std::uint8_t>(c / 2));
    }
    const PaletteGroups before = distinct_levels();
    const KcfReadResult read = read_kcf(file, before);
    ASSERT_EQ(read.status, KcfStatus::Ok);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(read.palettes[0].r[c], c) << "colour " << c;
        EXPECT_EQ(read.palettes[0].g[c], c / 2) << "colour " << c;
        EXPECT_EQ(read.palettes[0].b[c], 15 - c) << "colour " << c;
    }
    for (int g = 1; g < kPaletteGroups; ++g)
        EXPECT_EQ(read.palettes[g], before[g]) << "group " << g;
}

TEST(KcfFormat, HighNibbleOfTheGreenByteIsIgnored) {
    auto file = encode_kcf(all_levels(5));
    // Offset 33 is the green byte of the first entry, and steps of two stay on green bytes. The
    // red and blue byte 55 is left alone, so those levels must still be 5.
    for (std::size_t i = 33; i < file.size(); i += 2)
        file[i] = static_cast<std::uint8_t>(0xA0 | 0x06);
    const KcfReadResult read = read_kcf(file, all_levels(0));
    ASSERT_EQ(read.status, KcfStatus::Ok);
    for (const PaletteGroup& group : read.palettes) {
        for (int c = 0; c < 16; ++c) {
            EXPECT_EQ(group.g[c], 6);
            EXPECT_EQ(group.r[c], 5);
            EXPECT_EQ(group.b[c], 5);
        }
    }
}

TEST(KcfFormat, FewerColorsAGroupChangeOnlyThoseColors) {
    // 2 groups of 4 colours: 8 entries, laid out 4 to a group.
    Bytes file = kcf_header(4, 2);
    // The green byte is the entry's own index, which tells where each entry ends up.
    for (int i = 0; i < 8; ++i) {
        file.push_back(0xFF);
        file.push_back(static_cast<std::uint8_t>(i));
    }
    const PaletteGroups before = all_levels(1);
    const KcfReadResult read = read_kcf(file, before);
    ASSERT_EQ(read.status, KcfStatus::Ok);
    for (int g = 0; g < 2; ++g) {
        for (int c = 0; c < 16; ++c) {
            // Entries are packed by the file's own count of four, so entry 4 is colour 0 of group
            // 1, not colour 4 of group 0. Colours 4 to 15 keep the 1 they had before.
            const int expected_green = c < 4 ? g * 4 + c : 1;
            EXPECT_EQ(read.palettes[g].g[c], expected_green) << "group " << g << " colour " << c;
            EXPECT_EQ(read.palettes[g].r[c], c < 4 ? 15 : 1) << "group " << g << " colour " << c;
        }
    }
    EXPECT_EQ(read.palettes[2], before[2]);
}

// Old palettes have no header: groups of 16 two-byte entries.
Bytes old_kcf(int groups, std::uint8_t fill) {
    Bytes file;
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < 16; ++c) {
            // With group 0 the first byte is 0F, so these files cannot begin with the magic. The
            // fill goes into the high nibble of the green byte, where it must not change the
            // level.
            file.push_back(static_cast<std::uint8_t>(((g + c) % 16) << 4 | (15 - c)));
            file.push_back(static_cast<std::uint8_t>(fill | (c % 16)));
        }
    return file;
}

TEST(KcfFormat, OldHeaderlessPaletteReplacesTheGroupsItHolds) {
    const PaletteGroups before = distinct_levels();
    // A set high nibble in the green byte is not a level.
    const KcfReadResult read = read_kcf(old_kcf(3, 0xA0), before);
    ASSERT_EQ(read.status, KcfStatus::Ok);
    EXPECT_EQ(read.layout, KcfLayout::Old);
    EXPECT_EQ(read.groups, 3);
    for (int g = 0; g < 3; ++g)
        for (int c = 0; c < 16; ++c) {
            EXPECT_EQ(read.palettes[g].r[c], (g + c) % 16) << g << "/" << c;
            EXPECT_EQ(read.palettes[g].g[c], c) << g << "/" << c;
            EXPECT_EQ(read.palettes[g].b[c], 15 - c) << g << "/" << c;
        }
    // Three groups make 96 bytes, so groups 3 to 9 have nothing in the file and keep their levels.
    for (int g = 3; g < kPaletteGroups; ++g) {
        EXPECT_EQ(read.palettes[g].r, before[g].r) << "group " << g;
        EXPECT_EQ(read.palettes[g].g, before[g].g) << "group " << g;
        EXPECT_EQ(read.palettes[g].b, before[g].b) << "group " << g;
    }
}

TEST(KcfFormat, OldPaletteIsKnownByWholeGroupsOneToTen) {
    struct Case {
        const char* what;
        Bytes file;
        KcfStatus status;
        int groups;
    };
    // By length alone these 64 bytes would pass for two old groups. The magic has to rule that out
    // before the length is considered.
    Bytes cel_like = kcf_header(16, 1, 4, 0x20);  // a KiSS/GS cel header, 64 bytes in all
    cel_like.resize(64, 0);
    // An old palette is 32 bytes a group, one to ten groups. Eleven would be 352 bytes, which is
    // also the length of a header with ten groups.
    const Case cases[] = {
        {"one group", old_kcf(1, 0), KcfStatus::Ok, 1},
        {"ten groups", old_kcf(10, 0), KcfStatus::Ok, 10},
        {"eleven groups", old_kcf(11, 0), KcfStatus::NotKissFormat, 0},
        {"half a group", first_bytes(old_kcf(1, 0), 16), KcfStatus::NotKissFormat, 0},
        {"a group and a byte", first_bytes(old_kcf(2, 0), 33), KcfStatus::NotKissFormat, 0},
        {"a KiSS/GS cel of a whole group's length", cel_like, KcfStatus::NotKissFormat, 0},
    };
    for (const Case& c : cases) {
        const KcfReadResult read = read_kcf(c.file, distinct_levels());
        EXPECT_EQ(read.status, c.status) << c.what;
        // Layout and group count are compared for accepted files only; the 0 in the refused rows
        // is never looked at.
        if (c.status == KcfStatus::Ok) {
            EXPECT_EQ(read.layout, KcfLayout::Old) << c.what;
            EXPECT_EQ(read.groups, c.groups) << c.what;
        }
    }
}

}  // namespace
}  // namespace pela
