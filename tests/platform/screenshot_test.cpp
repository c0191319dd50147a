/*
 * Checks how screenshots are named and saved, using real files in a temporary directory made for
 * each test. The naming test fills the directory with occupied names and asks for the next one.
 * The saving tests pass a whole frame to save_screenshot and compare the path, the error text and
 * the bytes on disk with what they expect. An empty error text means that the picture was saved.
 */
#include "platform/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/compositor.h"
#include "platform/host_files.h"

namespace pela {
namespace {

class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/pela-screenshot-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    // The content "taken" lets a later check prove that an existing file was left alone. The
    // temporary stream closes the file at the end of the statement.
    void touch(const std::string& name) { std::ofstream(dir + "/" + name) << "taken"; }

    std::string dir;
};

// The first free number, whatever the case of the names already there.
TEST_F(ScreenshotTest, TakesTheFirstFreeName) {
    struct Case {
        std::vector<std::string> present;
        const char* next;
    } cases[] = {
        {{}, "PELA0001.PNG"},
        {{"PELA0001.PNG"}, "PELA0002.PNG"},
        {{"pela0002.png"}, "PELA0001.PNG"},
        {{"pela0001.png", "PELA0002.PNG", "PELA0004.PNG"}, "PELA0003.PNG"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty directory. The star stands outside the quotes so that the
        // shell expands it.
        std::system(("rm -f '" + dir + "'/*").c_str());
        for (const auto& name : c.present) touch(name);
        // With 1, 2 and 4 present the gap at 3 is used, not the number after the highest.
        EXPECT_EQ(next_screenshot_name(dir).value_or("none"), c.next) << c.present.size();
    }
}

TEST_F(ScreenshotTest, SavesAFramePngAndNeverOverwrites) {
    std::vector<std::uint32_t> frame(kFramePixels, 0x00FF8800u);
    touch("PELA0001.PNG");
    const ScreenshotResult saved = save_screenshot(dir, frame.data());
    ASSERT_EQ(saved.error, "");
    EXPECT_EQ(saved.path, dir + "/PELA0002.PNG");
    const auto png = read_file(saved.path, 1 << 20);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(*png, encode_frame_png(frame.data()));
    // The file that held number 1 still has its old content, so the save moved on to number 2
    // without touching it.
    std::ifstream old(dir + "/PELA0001.PNG");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "taken");
}

TEST_F(ScreenshotTest, AnUnwritableDirectoryIsTold) {
    std::vector<std::uint32_t> frame(kFramePixels, 0);
    // The directory was never made, so the save fails even for a user whom permission bits would
    // not stop.
    const ScreenshotResult saved = save_screenshot(dir + "/missing", frame.data());
    EXPECT_NE(saved.error, "");
    // The file it tried, for the notice that says why it was not saved.
    EXPECT_EQ(saved.path, dir + "/missing/PELA0001.PNG");
}

}  // namespace
}  // namespace pela
