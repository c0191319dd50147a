#include "formats/set_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "viewer/doll_set.h"

namespace pela {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes header(int kind, int bits, int a, int b, int c = 0, int d = 0) {
    Bytes h = {
        0x4B, 0x69, 0x53, 0x53, static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(bits),
        0,    0};
    for (int v : {a, b, c, d}) {
        h.push_back(static_cast<std::uint8_t>(v & 0xFF));
        h.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    h.resize(32, 0);
    return h;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SetFiles, PalettesOfEveryKindTheViewerDraws) {
    {
        const auto p = read_set_palette(concat(header(0x10, 12, 2, 1), {0xF3, 0x08, 0x12, 0x0F}));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->colors, 2);
        EXPECT_EQ(p->color(0, 0), 0xFF8833u);
        EXPECT_EQ(p->color(0, 1), 0x11FF22u);
        EXPECT_EQ(p->color(7, 1), 0x11FF22u) << "a group the file lacks is group 0";
        EXPECT_EQ(p->color(0, 2), 0u) << "a colour the file lacks is black";
    }
    {
        Bytes entries(256 * 3 * 2, 0);
        entries[256 * 3 + 255 * 3] = 0x12;
        entries[256 * 3 + 255 * 3 + 1] = 0x34;
        entries[256 * 3 + 255 * 3 + 2] = 0x56;
        const auto p = read_set_palette(concat(header(0x10, 24, 256, 2), entries));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->groups, 2);
        EXPECT_EQ(p->color(1, 255), 0x123456u);
    }
    {
        Bytes old(64, 0);
        old[32] = 0xA5;
        old[33] = 0xF7;  // the high nibble of the green byte is no level
        const auto p = read_set_palette(old);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->groups, 2);
        EXPECT_EQ(p->color(1, 0), 0xAA7755u);
    }
    const Bytes refused[] = {
        {},
        Bytes(33, 0),
        Bytes(352, 0),
        header(0x20, 4, 16, 1),
        header(0x10, 8, 16, 1),
        header(0x10, 12, 0, 1),
        header(0x10, 12, 257, 1),
        header(0x10, 12, 16, 0),
        Bytes{0x4B, 0x69, 0x53, 0x53, 0x10, 12, 0, 0, 16, 0},
    };
    for (std::size_t i = 0; i < std::size(refused); ++i)
        EXPECT_FALSE(read_set_palette(refused[i])) << "refused case " << i;
}

TEST(SetFiles, CelsOfFourAndEightBitsWithOffsets) {
    const auto four = read_set_cel(concat(header(0x20, 4, 3, 1, 7, 9), {0x5A, 0xF0}));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->bits, 4);
    EXPECT_EQ(four->x_offset, 7);
    EXPECT_EQ(four->y_offset, 9);
    EXPECT_EQ(four->image.pixels, (Bytes{5, 10, 15}));

    const auto eight = read_set_cel(concat(header(0x20, 8, 3, 1, 1, 2), {200, 0, 17}));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->bits, 8);
    EXPECT_EQ(eight->x_offset, 1);
    EXPECT_EQ(eight->image.pixels, (Bytes{200, 0, 17}));
    EXPECT_TRUE(eight->image.complete);

    const auto old = read_set_cel(Bytes{3, 0, 1, 0, 0x5A, 0xF0});
    ASSERT_TRUE(old);
    EXPECT_EQ(old->x_offset, 0);
    EXPECT_EQ(old->image.pixels, (Bytes{5, 10, 15}));
}

// A header may claim more than its file holds: the cel keeps the rows its
// data reaches, the last filled up with transparent pixels, and never takes
// more memory than its data could fill; a header alone is refused.
TEST(SetFiles, CelsCutShortTakeOnlyWhatTheirDataHolds) {
    struct Case {
        const char* what;
        Bytes file;
        int width, height;  // 0 x 0: refused
        Bytes pixels;
    };
    const Case cases[] = {
        {"8 bits, one byte of two rows", concat(header(0x20, 8, 2, 2), {9}), 2, 1, {9, 0}},
        {"8 bits, a row and a half", concat(header(0x20, 8, 2, 3), {1, 2, 3}), 2, 2, {1, 2, 3, 0}},
        {"8 bits, 2048 x 2048 claimed by a header alone", header(0x20, 8, 2048, 2048), 0, 0, {}},
        {"4 bits, one byte of a 3 x 3", concat(header(0x20, 4, 3, 3), {0x5A}), 3, 1, {5, 10, 0}},
        {"4 bits, 640 x 400 claimed by a header alone", header(0x20, 4, 640, 400), 0, 0, {}},
        {"4 bits, higher than a cel may be", concat(header(0x20, 4, 2, 401), {0x11}), 0, 0, {}},
    };
    for (const Case& c : cases) {
        const auto cel = read_set_cel(c.file);
        if (c.width == 0) {
            EXPECT_FALSE(cel) << c.what;
            continue;
        }
        ASSERT_TRUE(cel) << c.what;
        EXPECT_FALSE(cel->image.complete) << c.what;
        EXPECT_EQ(cel->image.width, c.width) << c.what;
        EXPECT_EQ(cel->image.height, c.height) << c.what;
        EXPECT_EQ(cel->image.pixels, c.pixels) << c.what;
    }

    EXPECT_FALSE(read_set_cel(header(0x20, 8, 0, 2)));
    EXPECT_FALSE(read_set_cel(header(0x20, 8, 2049, 1)));
    EXPECT_FALSE(read_set_cel(header(0x20, 2, 2, 1)));
    EXPECT_FALSE(read_set_cel(Bytes{3, 0, 1, 0, 0x5A}));
}

TEST(SetFiles, LoadingASetFindsFilesIgnoringCaseAndNeverLeavesItsDirectory) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "pela_doll_load";
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    auto write = [&](const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    write(dir / "doll.cnf",
          "%Pal.KCF\n%nopal.kcf\n#0 BODY.cel\n#1 ../secret.cel\n#2 sub/x.cel\n#3 junk.cel\n"
          "#4 body.CEL\n#5 gone.cel\n$0 0,0 0,0 0,0 0,0 0,0 0,0\n");
    write(dir / "pal.kcf", std::string(32, '\x11'));
    write(dir / "body.cel", std::string("\x02\x00\x01\x00\x12", 5));
    write(dir / "junk.cel", "not a cel");
    write(dir / "secret.cel", std::string("\x02\x00\x01\x00\x12", 5));
    write(dir / "sub" / "x.cel", std::string("\x02\x00\x01\x00\x12", 5));

    EXPECT_FALSE(load_doll_set((dir / "none.cnf").string()));
    write(dir / "huge.cnf", std::string(kCnfMaxBytes + 1, ';'));
    EXPECT_FALSE(load_doll_set((dir / "huge.cnf").string())) << "a save would cut it short";
    EXPECT_FALSE(load_doll_set(dir.string())) << "a directory";
    const std::optional<DollSet> doll = load_doll_set((dir / "doll.cnf").string());
    ASSERT_TRUE(doll);
    EXPECT_TRUE(doll->palettes[0]);
    EXPECT_FALSE(doll->palettes[1]);
    EXPECT_TRUE(doll->cels[0]);
    EXPECT_FALSE(doll->cels[1]);
    EXPECT_FALSE(doll->cels[2]);
    EXPECT_FALSE(doll->cels[3]);
    EXPECT_TRUE(doll->cels[4]);
    EXPECT_EQ(doll->missing,
              (std::vector<std::string>{"nopal.kcf", "../secret.cel", "sub/x.cel", "gone.cel"}));
    EXPECT_EQ(doll->unreadable, (std::vector<std::string>{"junk.cel"}));
    fs::remove_all(dir);
}

// A hostile set of 53 KB: one 32-byte cel whose header claims 2048 x 2048,
// named on 4096 cel lines. Each file is decoded once and shared by its
// lines, a claim is never allocated, and what a set may take is bounded:
// files past the bound are listed, not read.
TEST(SetFiles, ASetTakesBoundedMemoryWhateverItsCelsClaim) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "pela_doll_hostile";
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](const fs::path& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    };
    std::string cnf = "%p.kcf\n";
    for (int i = 0; i < 4096; ++i) cnf += "#" + std::to_string(i % 1024) + " claim.cel\n";
    write(dir / "hostile.cnf", Bytes(cnf.begin(), cnf.end()));
    write(dir / "p.kcf", Bytes(32, 0x11));
    write(dir / "claim.cel", header(0x20, 8, 2048, 2048));
    const std::optional<DollSet> hostile = load_doll_set((dir / "hostile.cnf").string());
    ASSERT_TRUE(hostile);
    ASSERT_EQ(hostile->cels.size(), 4096u);
    EXPECT_FALSE(hostile->cels[0]);
    EXPECT_EQ(hostile->unreadable, (std::vector<std::string>{"claim.cel"}));

    // Lines naming one file (in any case) share one decoded cel.
    write(dir / "a.cel", concat(header(0x20, 8, 10, 10), Bytes(100, 1)));
    write(dir / "b.cel", concat(header(0x20, 8, 10, 10), Bytes(100, 2)));
    write(dir / "c.cel", concat(header(0x20, 8, 10, 10), Bytes(100, 3)));
    write(dir / "shared.cnf", Bytes{'#', '0', ' ', 'a', '.', 'c', 'e', 'l', '\n', '#', '1', ' ',
                                    'A', '.', 'C', 'E', 'L', '\n'});
    const std::optional<DollSet> shared = load_doll_set((dir / "shared.cnf").string());
    ASSERT_TRUE(shared && shared->cels[0]);
    EXPECT_EQ(shared->cels[0].get(), shared->cels[1].get());

    // 250 bytes of decoded cels: a and b (200) are read, c would pass the bound.
    const std::string three = "#0 a.cel\n#1 b.cel\n#2 c.cel\n#3 a.cel\n";
    write(dir / "three.cnf", Bytes(three.begin(), three.end()));
    const auto bytes_bound = load_doll_set((dir / "three.cnf").string(), {250, 1000});
    ASSERT_TRUE(bytes_bound);
    EXPECT_TRUE(bytes_bound->cels[0] && bytes_bound->cels[1] && bytes_bound->cels[3]);
    EXPECT_FALSE(bytes_bound->cels[2]);
    EXPECT_EQ(bytes_bound->over_limit, (std::vector<std::string>{"c.cel"}));
    // 350 pixels of cel lines: the fourth line, a shared file, passes the bound.
    const auto lines_bound = load_doll_set((dir / "three.cnf").string(), {1000, 350});
    ASSERT_TRUE(lines_bound);
    EXPECT_TRUE(lines_bound->cels[2]);
    EXPECT_FALSE(lines_bound->cels[3]);
    EXPECT_EQ(lines_bound->over_limit, (std::vector<std::string>{"a.cel"}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pela
