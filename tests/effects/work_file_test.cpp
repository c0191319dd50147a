/*
 * Checks the work file that keeps the screen area under a pop-up: save_under writes the pixels,
 * restore_under draws them back and delete_under_file removes the file. Each test has its own
 * temporary directory, reached through the global editor.work_dir, from which under_file_path
 * builds the name. Failures of the file are expected to end the program, which shows here as a
 * ProgramExit exception carrying the status.
 */
#include "effects/work_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/pixel_grid.h"
#include "platform/program_exit.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

namespace fs = std::filesystem;

class WorkFileTest : public testing::FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/pela-work-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        set_field(editor.work_dir, dir_.c_str());
    }
    void TearDown() override {
        fs::remove_all(dir_);
        FreshMachine::TearDown();
    }

    // A missing file gives an empty vector, just as an empty file does.
    std::vector<std::uint8_t> file_bytes() const {
        std::ifstream in(dir_ + "/PELABUFF.TMP", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Runs `action` and gives the status of the shutdown it must end in.
    template <typename Action>
    int exit_status_of(Action action) {
        try {
            action();
        } catch (const ProgramExit& exit) {
            return exit.status;
        }
        return -1;
    }

    std::string dir_;
};

TEST_F(WorkFileTest, PathFollowsTheDirectoryRule) {
    // An empty directory gives a bare file name, relative to the current directory. Backslashes
    // turn into slashes, a separator at the end is not doubled, and letter case and spaces stay as
    // they are.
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
    // Both corners are included: columns 10 to 13 and rows 20 to 24 make 4 * 5 = 20 pixels, and as
    // many bytes.
    save_under(10, 20, 13, 24);
    EXPECT_EQ(file_bytes(), (std::vector<std::uint8_t>{0,  1,  2,  3,  4,  5,  6,  7, 8, 9,
                                                       10, 11, 12, 13, 14, 15, 15, 0, 5, 10}));
    const struct stat info = [&] {
        struct stat s {};
        ::stat(under_file_path().c_str(), &s);
        return s;
    }();
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Painting over the area first means that the picture found afterwards must have come from the
    // file.
    testing::draw_grid(10, 20, {"5555", "5555", "5555", "5555", "5555"});
    restore_under(10, 20, 13, 24);
    EXPECT_EQ(testing::read_grid(10, 20, 4, 5), picture);
    delete_under_file();
    EXPECT_FALSE(fs::exists(dir_ + "/PELABUFF.TMP"));
}

TEST_F(WorkFileTest, FileSizesOfThePopUps) {
    const struct {
        int x1, y1, x2, y2;
        std::size_t bytes;
    } cases[] = {{192, 72, 463, 119, 13056}, {192, 112, 463, 191, 21760}};
    for (const auto& c : cases) {
        save_under(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                   static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2));
        EXPECT_EQ(file_bytes().size(), c.bytes);
    }
}

TEST_F(WorkFileTest, ReplacesAnOldFileOrALinkWithoutWritingThroughIt) {
    const std::string victim = dir_ + "/victim";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link is made.
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, dir_ + "/PELABUFF.TMP");
    testing::draw_grid(0, 0, {"12"});
    save_under(0, 0, 1, 0);
    EXPECT_FALSE(fs::is_symlink(dir_ + "/PELABUFF.TMP"));
    EXPECT_EQ(file_bytes(), (std::vector<std::uint8_t>{1, 2}));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(WorkFileTest, AFileThatCannotBeUsedEndsTheProgramWithTheWorkFileMessage) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture and receive the directory as an
        // argument.
        void (*prepare)(const std::string& dir);
    };
    const Case cases[] = {
        {"directory missing at save",
         [](const std::string& dir) { set_field(editor.work_dir, (dir + "/gone").c_str()); }},
        {"file missing at restore", [](const std::string&) {}},
        {"file cut short before restore",
         [](const std::string& dir) {
             // A 4 x 4 area needs 16 bytes. This file has 3 and the next case 17, so a file that
             // is too long is refused as well.
             std::ofstream(dir + "/PELABUFF.TMP", std::ios::binary) << "\x01\x02\x03";
         }},
        {"file grown before restore",
         [](const std::string& dir) {
             std::ofstream(dir + "/PELABUFF.TMP", std::ios::binary) << std::string(17, '\x01');
         }},
    };
    for (const Case& c : cases) {
        reset_machine(&backend);
        backend.output.clear();
        // The directory has to be set before `prepare`, as the first case replaces it with one
        // that does not exist.
        set_field(editor.work_dir, dir_.c_str());
        fs::remove(dir_ + "/PELABUFF.TMP");
        testing::draw_grid(0, 0, {"3333", "3333", "3333", "3333"});
        c.prepare(dir_);
        // The case's name picks the call: a name containing "save" runs save_under, and the others
        // run restore_under. Renaming a case can change what it tests.
        const bool saving = std::string(c.name).find("save") != std::string::npos;
        const int status = exit_status_of([&] {
            if (saving)
                save_under(0, 0, 3, 3);
            else
                restore_under(0, 0, 3, 3);
        });
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(backend.output, "作業用ファイルエラー\n") << c.name;
        // The cut and the grown file were there before the call, so the failing restore has to
        // delete them.
        EXPECT_FALSE(fs::exists(dir_ + "/PELABUFF.TMP")) << c.name << ": no work file left";
    }
}

}  // namespace
}  // namespace pela
