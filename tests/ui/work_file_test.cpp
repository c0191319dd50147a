/*
 * Checks the file that keeps the picture under a pop-up: its path, its bytes, and what happens
 * when it cannot be written or read. Tests draw a small grid, call save_under, draw over it or
 * damage the file, and call restore_under with the same rectangle. The first fixture gives each
 * test a directory of its own and points editor.work_dir at it. The second also records the
 * console, so that the error message, beep and pause can be checked. A failed restore must still
 * bring the picture back, from a copy in memory.
 */
#include "ui/work_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text_output.h"
#include "platform/virtual_machine.h"
#include "support/fresh_machine.h"
#include "support/pixel_grid.h"

namespace pela {
namespace {

namespace fs = std::filesystem;

class WorkFileTest : public testing::FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/pela-work-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        set_field(editor.work_dir, dir_.c_str());
    }
    void TearDown() override {
        fs::remove_all(dir_);
        FreshMachine::TearDown();
    }

    std::vector<std::uint8_t> file_bytes() const {
        // A file that cannot be opened gives an empty vector, so a missing work file shows up as a
        // wrong size or content.
        std::ifstream in(dir_ + "/PELABUFF.TMP", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string dir_;
};

TEST_F(WorkFileTest, PathFollowsTheDirectoryRule) {
    // A separator is added only where the directory does not end in one, backslashes become
    // slashes, and spaces and letter case stay as they are.
    const struct {
        const char* work_dir;
        const char* path;
    } cases[] = {
        {"", "PELABUFF.TMP"},
        {"/tmp", "/tmp/PELABUFF.TMP"},
        {"/tmp/", "/tmp/PELABUFF.TMP"},
        {"C:\\TMP", "C:/TMP/PELABUFF.TMP"},
        {"A:\\WORK\\", "A:/WORK/PELABUFF.TMP"},
        {"/var/Mixed Case", "/var/Mixed Case/PELABUFF.TMP"},
    };
    for (const auto& c : cases) {
        set_field(editor.work_dir, c.work_dir);
        EXPECT_EQ(under_file_path(), c.path) << "work_dir=" << c.work_dir;
    }
}

TEST_F(WorkFileTest, HoldsOneByteAPixelRowsFromTheTopAndRestoresThem) {
    const testing::PixelGrid picture = {".123", "4567", "89AB", "CDEF", "F.5A"};
    testing::draw_grid(10, 20, picture);
    // Both corners belong to the rectangle: 10 to 13 is 4 columns and 20 to 24 is 5 rows, hence 20
    // bytes. A dot in the grid is colour 0.
    ASSERT_TRUE(save_under(10, 20, 13, 24));
    EXPECT_EQ(file_bytes(), (std::vector<std::uint8_t>{0,  1,  2,  3,  4,  5,  6,  7, 8, 9,
                                                       10, 11, 12, 13, 14, 15, 15, 0, 5, 10}));
    const struct stat info = [&] {
        // Zeroed first, so if stat fails the mode is 0 and the permission check below fails too.
        struct stat s {};
        ::stat(under_file_path().c_str(), &s);
        return s;
    }();
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Every pixel is overwritten, so the picture can match again only if restore_under really
    // draws it.
    testing::draw_grid(10, 20, {"5555", "5555", "5555", "5555", "5555"});
    EXPECT_TRUE(restore_under(10, 20, 13, 24));
    EXPECT_EQ(testing::read_grid(10, 20, 4, 5), picture);
    delete_under_file();
    EXPECT_FALSE(fs::exists(dir_ + "/PELABUFF.TMP"));
}

TEST_F(WorkFileTest, FileSizesOfThePopUps) {
    // The sizes follow from inclusive corners: 192 to 463 is 272 columns, times 48 rows gives
    // 13056 bytes, and times 80 rows gives 21760.
    const struct {
        int x1, y1, x2, y2;
        std::size_t bytes;
    } cases[] = {{192, 72, 463, 119, 13056}, {192, 112, 463, 191, 21760}};
    for (const auto& c : cases) {
        EXPECT_TRUE(save_under(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                               static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2)));
        EXPECT_EQ(file_bytes().size(), c.bytes);
    }
}

TEST_F(WorkFileTest, ReplacesAnOldFileOrALinkWithoutWritingThroughIt) {
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, dir_ + "/PELABUFF.TMP");
    testing::draw_grid(0, 0, {"12"});
    ASSERT_TRUE(save_under(0, 0, 1, 0));
    // file_bytes would follow a link and read its target, so the name itself has to be checked for
    // being a plain file first.
    EXPECT_FALSE(fs::is_symlink(dir_ + "/PELABUFF.TMP"));
    EXPECT_EQ(file_bytes(), (std::vector<std::uint8_t>{1, 2}));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

// A failing work file is told on the bottom text row with a beep and a
// pause, then the row is clear again; the program goes on.
class WorkFileFailureTest : public WorkFileTest {
  protected:
    void SetUp() override {
        WorkFileTest::SetUp();
        function_key_line(0);  // as the program runs: the bottom row is free
        machine.console_record = &sent_;
    }
    void TearDown() override {
        machine.console_record = nullptr;
        WorkFileTest::TearDown();
    }

    // Runs `action` and checks that it told the work-file error and did not
    // end the program.
    template <typename Action>
    void expect_message_from(const char* name, Action action) {
        // Earlier cases in the same test have left their message here; without clearing, it would
        // count for this one as well.
        sent_.clear();
        const int beeps = machine.beep_count;
        const std::uint64_t start = backend.clock_us;
        EXPECT_NO_THROW(action()) << name;
        EXPECT_NE(sent_.find("作業用ファイルエラー"), std::string::npos) << name;
        // The message must not end its line: on the bottom row a line end could scroll the screen.
        EXPECT_EQ(sent_.find("作業用ファイルエラー\r\n"), std::string::npos) << name;
        EXPECT_EQ(machine.beep_count, beeps + 1) << name;
        // The clock counts microseconds, so 200 ticks of 10 ms are 2,000,000.
        EXPECT_GE(backend.clock_us - start, 2000000u) << name << ": 200 ticks to read it";
        EXPECT_EQ(machine.text.row_text(24).find_first_not_of(' '), std::string::npos)
            << name << ": the message row is clear again";
        EXPECT_EQ(backend.output, "") << name << ": nothing on standard output";
    }

    std::string sent_;
};

TEST_F(WorkFileFailureTest, SaveThatFailsLeavesNoFileAndThePictureAsItWas) {
    struct Case {
        const char* name;
        void (*prepare)(const std::string& dir);
    };
    const Case cases[] = {
        {"directory missing",
         [](const std::string& dir) { set_field(editor.work_dir, (dir + "/gone").c_str()); }},
        {"a directory named like the work file",
         [](const std::string& dir) { fs::create_directory(dir + "/PELABUFF.TMP"); }},
        {"disk full after 8 bytes",
         [](const std::string&) {
             ::signal(SIGXFSZ, SIG_IGN);
             // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
             // the test process. Only the soft limit drops to 8, half of the 16 bytes a 4 x 4 save
             // needs, so it can be raised again afterwards.
             rlimit limit{};
             ::getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 8;
             ::setrlimit(RLIMIT_FSIZE, &limit);
         }},
    };
    // Read before any case lowers it and put back right after each save, so that later file writes
    // are not cut at 8 bytes.
    rlimit original{};
    ::getrlimit(RLIMIT_FSIZE, &original);
    const testing::PixelGrid picture = {"1234", "5678", "9ABC", "DEF."};
    for (const Case& c : cases) {
        // The first case points work_dir at a directory that does not exist, so each case sets it
        // anew.
        set_field(editor.work_dir, dir_.c_str());
        testing::draw_grid(0, 0, picture);
        c.prepare(dir_);
        // Starts as the wrong answer: if the save throws and assigns nothing, the check for false
        // still fails.
        bool saved = true;
        expect_message_from(c.name, [&] { saved = save_under(0, 0, 3, 3); });
        ::setrlimit(RLIMIT_FSIZE, &original);
        EXPECT_FALSE(saved) << c.name;
        EXPECT_EQ(testing::read_grid(0, 0, 4, 4), picture) << c.name;
        // Asks for a regular file and not for mere existence, because in the second case the
        // directory of that name is still there.
        EXPECT_FALSE(fs::is_regular_file(dir_ + "/PELABUFF.TMP")) << c.name << ": no file left";
        // Takes away that directory for the next case; where nothing is left, remove just returns
        // false.
        fs::remove(dir_ + "/PELABUFF.TMP");
    }
    ::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(WorkFileFailureTest, RestoreFallsBackToTheMemoryCopyWhenTheFileWasChangedOrRemoved) {
    struct Case {
        const char* name;
        void (*spoil)(const std::string& path);
    };
    const Case cases[] = {
        {"removed", [](const std::string& path) { fs::remove(path); }},
        {"cut short",
         [](const std::string& path) {
             // The 4 x 4 picture needs 16 bytes, so 15 here and 17 in the next case miss by one on
             // either side. Colour 7 throughout would spoil the picture if these bytes were drawn.
             std::ofstream(path, std::ios::binary) << std::string(15, '\x07');
         }},
        {"grown",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << std::string(17, '\x07');
         }},
        {"emptied", [](const std::string& path) { std::ofstream(path, std::ios::binary); }},
        {"replaced by a directory",
         [](const std::string& path) {
             // The file has to go first, since a directory cannot be created over it.
             fs::remove(path);
             fs::create_directory(path);
         }},
        {"made unreadable", [](const std::string& path) { ::chmod(path.c_str(), 0); }},
    };
    const testing::PixelGrid picture = {"1234", "5678", "9ABC", "DEF."};
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        if (root && std::string(c.name) == "made unreadable") continue;  // root reads it anyway
        testing::draw_grid(0, 0, picture);
        ASSERT_TRUE(save_under(0, 0, 3, 3)) << c.name;
        testing::draw_grid(0, 0, {"5555", "5555", "5555", "5555"});  // the pop-up
        c.spoil(under_file_path());
        // False is expected even though the picture comes back: the result tells whether the file
        // was used, not whether the screen is right.
        bool restored = true;
        expect_message_from(c.name, [&] { restored = restore_under(0, 0, 3, 3); });
        EXPECT_FALSE(restored) << c.name;
        EXPECT_EQ(testing::read_grid(0, 0, 4, 4), picture) << c.name;
        EXPECT_FALSE(fs::is_regular_file(under_file_path())) << c.name << ": no file left";
        delete_under_file();
        // One case leaves a directory under this name, and the next save_under would fail on it.
        fs::remove(under_file_path());
    }
}

// The new bytes differ from the saved ones, but there are still 4 of them for 2 x 2 pixels, and
// the restore accepts them. None is zero, so writing them as a C string loses nothing.
TEST_F(WorkFileFailureTest, RestoreTakesTheFileAsWrittenAndSaysNothing) {
    testing::draw_grid(0, 0, {"12", "34"});
    ASSERT_TRUE(save_under(0, 0, 1, 1));
    // What the file holds wins over the memory copy while it is whole.
    std::ofstream(under_file_path(), std::ios::binary | std::ios::trunc) << "\x09\x0A\x0B\x0C";
    sent_.clear();
    EXPECT_TRUE(restore_under(0, 0, 1, 1));
    EXPECT_EQ(testing::read_grid(0, 0, 2, 2), (testing::PixelGrid{"9A", "BC"}));
    EXPECT_EQ(sent_.find("作業用ファイルエラー"), std::string::npos);
}

}  // namespace
}  // namespace pela
