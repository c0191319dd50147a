// Loading a doll set from its directory: the set's files found as DOS found
// them, and the memory a hostile set can take bounded.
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

TEST(DollSetLoading, LoadingASetFindsFilesIgnoringCaseAndNeverLeavesItsDirectory) {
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
TEST(DollSetLoading, ASetTakesBoundedMemoryWhateverItsCelsClaim) {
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
