/*
 * Feeds small CNF texts to read_cnf and checks the Cnf that comes back: field size, palette files,
 * cels, sets and problems. The reader does not stop at a bad line but notes the problem with its
 * line number and goes on, so the tests look at what was read as well as what was reported. The
 * last two tests hand a text, its parsed Cnf and an edited copy of the sets to rewrite_cnf_sets,
 * then read the result again to see that the new positions survive.
 */
#include "formats/cnf.h"

#include <gtest/gtest.h>

#include <string>

namespace pela {
namespace {

// A hand-written CNF as old sets have them: DOS line ends, comments, FKiSS,
// a set list continued on following lines.
const char kDoll[] =
    "; a doll\r\n"
    "=512K\r\n"
    "(640,400)\r\n"
    "[3\r\n"
    "%body.kcf\r\n"
    "%CLOTHES.KCF ; the second palette\r\n"
    ";@EventHandler\r\n"
    ";@ press(#1) unmap(#2)\r\n"
    "#0 body.cel ; the body\r\n"
    "#1.50 skirt.cel *1 :0 1 2\r\n"
    "#2.3 hat.cel *1 :3\r\n"
    "#1 skirt2.cel :012\r\n"
    "\r\n"
    "$0 10,20 30,-5\r\n"
    "  * ; hat not shown\r\n"
    "$2 100,200 * 7,8\r\n";

TEST(Cnf, ReadsEveryKindOfLine) {
    const Cnf cnf = read_cnf(kDoll);
    // Indexing problems[0] does no harm on an empty list: gtest evaluates the streamed message
    // only when the check fails.
    EXPECT_TRUE(cnf.problems.empty()) << cnf.problems[0].line << ": " << cnf.problems[0].what;
    EXPECT_EQ(cnf.width, 640);
    EXPECT_EQ(cnf.height, 400);
    EXPECT_EQ(cnf.border, 3);
    EXPECT_EQ(cnf.palette_files, (std::vector<std::string>{"body.kcf", "CLOTHES.KCF"}));
    EXPECT_EQ(cnf.line_end, "\r\n");
    ASSERT_EQ(cnf.cels.size(), 4u);
    struct Expected {
        int object, fix, palette;
        // Bit n stands for set n, so the ten sets 0 to 9 take the low ten bits.
        std::uint16_t sets;
        const char* file;
        int line;
    };
    // Lines count from 1, comments and blank lines included, which puts body.cel on 9. `#1.50` is
    // object 1 with fix 50, and `:0 1 2` gives 1 + 2 + 4 = 0x007. `:012` gives the same mask,
    // because each digit is a set of its own.
    const Expected expected[] = {{0, 0, 0, 0x3FF, "body.cel", 9},
                                 {1, 50, 1, 0x007, "skirt.cel", 10},
                                 {2, 3, 1, 0x008, "hat.cel", 11},
                                 {1, 0, 0, 0x007, "skirt2.cel", 12}};
    for (int i = 0; i < 4; ++i) {
        const CnfCel& cel = cnf.cels[i];
        EXPECT_EQ(cel.object, expected[i].object) << i;
        EXPECT_EQ(cel.fix, expected[i].fix) << i;
        EXPECT_EQ(cel.palette_file, expected[i].palette) << i;
        EXPECT_EQ(cel.sets, expected[i].sets) << i;
        EXPECT_EQ(cel.file, expected[i].file) << i;
        EXPECT_EQ(cel.line, expected[i].line) << i;
    }
    // Two of the four cels share object 1, which leaves three objects.
    EXPECT_EQ(cnf.object_count, 3);
    EXPECT_TRUE(cnf.sets[0].given);
    EXPECT_EQ(cnf.sets[0].palette_group, 0);
    // The indented line continues the list, so its `*` is the third entry and belongs to object 2.
    // The raw list keeps it as nullopt; only position() turns it into the origin.
    EXPECT_EQ(cnf.sets[0].positions, (std::vector<std::optional<CnfPosition>>{
                                         CnfPosition{10, 20}, CnfPosition{30, -5}, std::nullopt}));
    // Sets are stored in the order of their `$` lines. The second line, `$2`, lands at index 1,
    // and its number is the palette group.
    EXPECT_EQ(cnf.sets[1].palette_group, 2);
    EXPECT_EQ(cnf.sets[1].position(2), (CnfPosition{7, 8}));
    EXPECT_EQ(cnf.sets[1].position(1), (CnfPosition{0, 0})) << "a `*` stands at the origin";
    EXPECT_FALSE(cnf.sets[1].position(3)) << "beyond the list: not shown";
    EXPECT_FALSE(cnf.sets[2].given);
}

// No `:` at all: every set; a `:` with no set number after it: none (such a
// cel is shown only by FKiSS); several lists add up.
TEST(Cnf, TheSetListOfACelLine) {
    struct Case {
        const char* line;
        std::uint16_t sets;
    };
    // Each digit sets its own bit: `:0 9` gives 1 + 512 = 0x201, and the two lists `:1 :3` give 2
    // + 8 = 0x00A.
    const Case cases[] = {
        {"#0 a.cel\n", 0x3FF},       {"#0 a.cel *1\n", 0x3FF},
        {"#0 a.cel :\n", 0x000},     {"#0 a.cel : ; the alternative face\n", 0x000},
        {"#0 a.cel *1 :\n", 0x000},  {"#0 a.cel :0 9\n", 0x201},
        {"#0 a.cel : 0 2\n", 0x005}, {"#0 a.cel :1 :3\n", 0x00A},
    };
    for (const Case& c : cases) {
        const Cnf cnf = read_cnf(c.line);
        ASSERT_EQ(cnf.cels.size(), 1u) << c.line;
        EXPECT_EQ(cnf.cels[0].sets, c.sets) << c.line;
        EXPECT_TRUE(cnf.problems.empty()) << c.line;
    }
}

TEST(Cnf, DefaultsWhenTheFileSaysNothing) {
    const Cnf cnf = read_cnf("");
    EXPECT_EQ(cnf.width, 448);
    EXPECT_EQ(cnf.height, 320);
    EXPECT_TRUE(cnf.cels.empty());
    EXPECT_TRUE(cnf.problems.empty());
    EXPECT_EQ(read_cnf("#0 a.cel\n").line_end, "\n");
}

TEST(Cnf, UnreadableLinesAreReportedWithTheirNumbersAndSkipped) {
    struct Case {
        const char* what;
        std::string text;
        int line;  // 0: no problem
    };
    // A broken line must yield exactly one problem, and its neighbours none. The eleventh `$` is
    // refused although its group number is valid, since the limit is on the count of sets. The NUL
    // case passes its length, as a std::string made from the bare literal would end at the NUL.
    const Case cases[] = {
        {"unknown first character", "#0 a.cel\nhello\n", 2},
        {"field without a height", "(640)\n", 1},
        {"field of width 0", "(0,400)\n", 1},
        {"field too large", "(99999,400)\n", 1},
        {"border not a number", "[x\n", 1},
        {"border above 255", "[256\n", 1},
        {"palette file without a name", "% \n", 1},
        {"cel without an object number", "#a.cel\n", 1},
        {"object number too large", "#1024 a.cel\n", 1},
        {"cel without a file name", "#3\n", 1},
        {"palette number not a number", "#1 a.cel *x\n", 1},
        {"a set with a broken position", "$0 1,2 3,4;\n$0 4,\n", 2},
        {"a set with a letter", "$0 1,2\n x\n", 2},
        {"a set group that is no number", "$x 1,2\n", 1},
        {"an eleventh set", "$0\n$1\n$2\n$3\n$4\n$5\n$6\n$7\n$8\n$9\n$0\n", 11},
        {"indented text with no set open", "  oops\n", 1},
        {"indented comment with no set open", "  ; fine\n", 0},
        {"a number with too many digits", "$0 1234567,1\n", 1},
        {"a DOS end mark ends the text", "#0 a.cel\n\x1A garbage\n", 0},
        {"memory line", "=640K\n", 0},
        {"NUL bytes", std::string("#0 a\0.cel\n", 10), 0},
    };
    for (const Case& c : cases) {
        const Cnf cnf = read_cnf(c.text);
        if (c.line == 0) {
            EXPECT_TRUE(cnf.problems.empty()) << c.what;
        } else {
            ASSERT_EQ(cnf.problems.size(), 1u) << c.what;
            EXPECT_EQ(cnf.problems[0].line, c.line) << c.what;
        }
    }
}

TEST(Cnf, ALineAfterABrokenOneIsStillRead) {
    const Cnf cnf = read_cnf("#0 a.cel\n#zz b.cel\n#1 c.cel\n$0 1,1 2,2\n");
    // The broken line leaves no gap in cels, so c.cel moves up to index 1. Positions go by object
    // number instead, and entry 1 belongs to object 1.
    ASSERT_EQ(cnf.cels.size(), 2u);
    EXPECT_EQ(cnf.cels[1].file, "c.cel");
    EXPECT_EQ(cnf.sets[0].position(1), (CnfPosition{2, 2}));
}

TEST(Cnf, RewriteChangesOnlyTheSetsThatMoved) {
    const Cnf cnf = read_cnf(kDoll);
    std::array<CnfSet, kCnfSets> sets = cnf.sets;
    EXPECT_EQ(rewrite_cnf_sets(kDoll, cnf, sets), kDoll);

    sets[0].positions[1] = CnfPosition{31, 0};
    const std::string text = rewrite_cnf_sets(kDoll, cnf, sets);
    const std::string doll = kDoll;
    // The changed set is written on one line, without the comment of its old continuation line.
    // The bytes before `$0` and from `$2` on stay as they were.
    const std::string expected =
        doll.substr(0, doll.find("$0")) + "$0 10,20 31,0 *\r\n" + doll.substr(doll.find("$2"));
    EXPECT_EQ(text, expected);
    const Cnf again = read_cnf(text);
    EXPECT_EQ(again.sets[0].positions, sets[0].positions);
    EXPECT_EQ(again.sets[1].positions, sets[1].positions);
}

TEST(Cnf, RewriteWrapsLongSetsAndKeepsTheComment) {
    std::string text = "#0 a.cel\n$1";
    for (int i = 0; i < 30; ++i) text += " 100,100";
    text += " ; all of them\n";
    const Cnf cnf = read_cnf(text);
    std::array<CnfSet, kCnfSets> sets = cnf.sets;
    sets[0].positions[29] = CnfPosition{-1, 2};
    const std::string rewritten = rewrite_cnf_sets(text, cnf, sets);
    std::size_t start = 0;
    int lines = 0;
    while (start < rewritten.size()) {
        // This walk needs a line feed at the very end: without one find returns npos, and end + 1
        // wraps round to 0.
        const std::size_t end = rewritten.find('\n', start);
        EXPECT_LE(end - start, 80u) << rewritten;
        if (lines > 1) {
            EXPECT_EQ(rewritten[start], ' ') << rewritten;
        }
        start = end + 1;
        ++lines;
    }
    EXPECT_GT(lines, 3);
    EXPECT_NE(rewritten.find("-1,2 ; all of them\n"), std::string::npos) << rewritten;
    const Cnf again = read_cnf(rewritten);
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.sets[0].positions, sets[0].positions);
    EXPECT_EQ(again.sets[0].palette_group, 1);
}

}  // namespace
}  // namespace pela
