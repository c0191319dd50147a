/*
 * Checks how the path of the COPY work file is built, then runs the COPY tool through whole
 * gestures with the file intact or damaged. tool_copy does not return until the gesture is over,
 * so the user's input has to be scheduled beforehand. Each poll by the tool moves the clock of
 * TimelineBackend and plays the actions that have come due. The file is written once the source is
 * chosen and read when the copy is placed; the tests step in between these two moments.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/virtual_machine.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"
#include "tools/tools.h"

namespace pela {
namespace {

namespace fs = std::filesystem;

class CopyWorkFileTest : public testing::FreshMachine {};

TEST_F(CopyWorkFileTest, PathFollowsTheDirectoryRule) {
    struct Case {
        const char* work_dir;
        const char* path;
    };
    const Case cases[] = {
        {"", "PELACOPY.TMP"},
        {"/tmp", "/tmp/PELACOPY.TMP"},
        {"/tmp/", "/tmp/PELACOPY.TMP"},
        {"A:\\WORK", "A:/WORK/PELACOPY.TMP"},
        {"A:\\WORK\\", "A:/WORK/PELACOPY.TMP"},
        {"dir\\sub/x", "dir/sub/x/PELACOPY.TMP"},
    };
    for (const Case& c : cases) {
        set_field(editor.work_dir, c.work_dir);
        EXPECT_EQ(copy_work_file_path(), c.path) << "work_dir \"" << c.work_dir << "\"";
    }
}

// A clock that moves one step a poll and plays the user's input at given
// virtual instants.
class TimelineBackend : public QuietBackend {
  public:
    // Lets one backend serve several runs. The index must go back to 0 together with the list, or
    // new events would be passed over.
    void restart() {
        clock_us = 0;
        output.clear();
        events_.clear();
        next_ = 0;
    }
    // Events must be added in rising order of time: poll looks only at the next one, so a late
    // event placed first would hold back all behind it.
    void at_ms(std::uint64_t ms, std::function<void()> action) {
        events_.push_back({ms * 1000, std::move(action)});
    }
    // The base call moves the clock, so it comes before the comparison with the events. Several
    // events may fall due in one poll and then run in order. The index moves on before the action
    // runs, so an action that polls in turn does not start itself again.
    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        while (next_ < events_.size() && clock_us >= events_[next_].at_us) events_[next_++].act();
        // A tool that never returns would hang the test; after 20 s of virtual time the exception
        // breaks out of its loop.
        if (clock_us > 20'000'000) throw std::runtime_error("COPY did not come back");
    }

  private:
    struct Event {
        std::uint64_t at_us;
        std::function<void()> act;
    };
    std::vector<Event> events_;
    std::size_t next_ = 0;
};

// COPY driven through a whole gesture: source (10, 10)-(20, 20) chosen by two
// clicks, the frame moved to (30, 30) and clicked there, then ESC.
class CopyToolTest : public testing::FreshMachine {
  protected:
    // The base SetUp attaches its own backend, so the machine is reset a second time to attach the
    // timeline. The pattern is drawn after that reset, and before_ is taken last.
    void SetUp() override {
        FreshMachine::SetUp();
        timeline_.restart();
        reset_machine(&timeline_);
        char pattern[] = "/tmp/pela-copy-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        set_field(editor.work_dir, dir_.c_str());
        function_key_line(0);
        mouse_init();
        mouse_cursor(1);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::int16_t>((x * 3 + y) % 16));
        before_ = pixels();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        FreshMachine::TearDown();
    }

    // Row by row, 60 values each, so pixel (x, y) is at index y * 60 + x.
    static std::vector<int> pixels() {
        std::vector<int> out;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                out.push_back(
                    get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
        return out;
    }

    // The button stays down for 40 ms. The position is captured by value because the action runs
    // after this function has returned.
    void click_at_ms(std::uint64_t ms, int x, int y) {
        timeline_.at_ms(ms, [x, y] {
            move_mouse_to(x, y);
            set_mouse_buttons(true, false);
        });
        timeline_.at_ms(ms + 40, [] { set_mouse_buttons(false, false); });
    }

    // Plays the gesture with `between` run after the source is committed,
    // and gives the bottom text row as it read 1.5 s in.
    std::string run_copy(const std::function<void()>& between) {
        std::string bottom_row;
        timeline_.at_ms(10, [] { move_mouse_to(10, 10); });
        click_at_ms(20, 10, 10);
        timeline_.at_ms(100, [] { move_mouse_to(20, 20); });
        click_at_ms(150, 20, 20);
        // Source committed at 150 ms, placing click at 400 ms: 300 ms lies between them, when the
        // work file should exist. Capturing by reference works because the actions run inside
        // tool_copy, while these locals still exist.
        timeline_.at_ms(300, [&] {
            between();
            move_mouse_to(30, 30);
        });
        click_at_ms(400, 30, 30);
        timeline_.at_ms(1500, [&] { bottom_row = machine.text.row_text(24); });
        timeline_.at_ms(3000, [] { press_key(0x00); });  // ESC
        tool_copy();
        return bottom_row;
    }

    std::string copy_file() const { return dir_ + "/PELACOPY.TMP"; }

    TimelineBackend timeline_;
    std::string dir_;
    std::vector<int> before_;
};

TEST_F(CopyToolTest, APlacedCopyReadsTheWorkFileBack) {
    bool file_there = false;
    // Corners 10 and 20 both belong to the source, so it is 11 by 11 pixels, and 121 bytes means
    // one byte a pixel.
    const std::string row = run_copy([&] { file_there = fs::file_size(copy_file()) == 121; });
    EXPECT_TRUE(file_there);
    for (int dy = 0; dy <= 10; ++dy)
        for (int dx = 0; dx <= 10; ++dx)
            ASSERT_EQ(
                get_pixel(static_cast<std::int16_t>(30 + dx), static_cast<std::int16_t>(30 + dy)),
                before_[(10 + dy) * 60 + 10 + dx])
                << dx << "," << dy;
    EXPECT_EQ(row.find("作業用ファイルエラー"), std::string::npos);
    EXPECT_FALSE(fs::exists(copy_file()));
}

// The first two cases stop the file from being created; the last two spoil it after the source was
// saved. All must end alike: message, one beep, picture unchanged, mouse back to its full range.
TEST_F(CopyToolTest, AWorkFileThatFailsAbandonsTheCopyWithAMessage) {
    struct Case {
        const char* name;
        // `before` runs ahead of the tool, `between` while it waits for the placing click.
        std::function<void(const std::string&dir, const std::string&file)> before, between;
    };
    const auto nothing = [](const std::string&, const std::string&) {};
    const Case cases[] = {
        {"cannot be created",
         [](const std::string& dir, const std::string&) {
             set_field(editor.work_dir, (dir + "/missing").c_str());
         },
         nothing},
        {"a directory in its place",
         [](const std::string&, const std::string& file) { fs::create_directory(file); }, nothing},
        {"removed before placing", nothing,
         [](const std::string&, const std::string& file) { fs::remove(file); }},
        {"cut short before placing", nothing,
         [](const std::string&, const std::string& file) {
             // 120 bytes, one fewer than the 121 of the source, so even the smallest shortfall has
             // to be noticed.
             std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(120, '\x05');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand so that each case has a new directory, timeline and picture. It must
        // precede `before`, which may replace the work_dir set here.
        SetUp();
        c.before(dir_, copy_file());
        const int beeps = machine.beep_count;
        const std::string row = run_copy([&] { c.between(dir_, copy_file()); });
        EXPECT_NE(row.find("作業用ファイルエラー"), std::string::npos) << "row 24: " << row;
        EXPECT_EQ(machine.beep_count, beeps + 1);
        // The message was seen while the tool ran; once it has returned, the row must be blank
        // again.
        EXPECT_EQ(machine.text.row_text(24).find_first_not_of(' '), std::string::npos);
        EXPECT_EQ(pixels(), before_) << "the picture is as it was";
        // Asks for a regular file because in one case a directory of that name is there on
        // purpose.
        EXPECT_FALSE(fs::is_regular_file(copy_file())) << "no work file left";
        EXPECT_EQ(timeline_.output, "") << "the program goes on";
        EXPECT_TRUE(machine.mouse.visible());
        EXPECT_EQ(machine.mouse.show_level, 0);
        EXPECT_EQ(machine.mouse.range_x2, 639);
        EXPECT_EQ(machine.mouse.range_y2, 399);
        TearDown();
    }
}

}  // namespace
}  // namespace pela
