/*
 * Drives the help viewer with scripted mouse buttons and a quiet backend, then reads the virtual
 * text screen to see what was shown. The machine and editor state are shared, so a test installs
 * its backend with reset_machine and takes it out again before that local object dies.
 */
#include <string>

#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"
#include "ui/help_viewer.h"

namespace pela {
namespace {

// Holds the given buttons for a while from the first poll, then lets go.
class ButtonsBackend : public QuietBackend {
  public:
    ButtonsBackend(bool left, bool right) : left_(left), right_(right) {}
    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        ++polls_;
        // Polls 1 to 49 report the chosen buttons as held and poll 50 onwards as up, so a wait for
        // a press and then a release can end.
        set_mouse_buttons(polls_ < 50 && left_, polls_ < 50 && right_);
    }

  private:
    bool left_, right_;
    int polls_ = 0;
};

class HelpTest : public ::testing::Test {
  protected:
    void TearDown() override {
        machine.backend = nullptr;
        reset_machine();
        reset_editor_state();
    }
};

TEST_F(HelpTest, BothButtonsCountAsTheLeftOne) {
    const struct {
        bool left, right;
        int result;
    } cases[] = {{true, false, 1}, {false, true, 0}, {true, true, 1}};
    for (const auto& c : cases) {
        ButtonsBackend backend(c.left, c.right);
        reset_machine(&backend);
        mouse_init();
        EXPECT_EQ(help_wait_click(), c.result) << "left=" << c.left << " right=" << c.right;
        EXPECT_FALSE(machine.mouse.left || machine.mouse.right) << "returns only after the release";
        // rfind with position 0 matches only at the start of the string, so the result 0 means the
        // row begins with this prompt.
        EXPECT_EQ(machine.text.text_from(0, 23).rfind(
                      "左クリック:次ページ     右クリック:ヘルプを終わる", 0),
                  0u);
        machine.backend = nullptr;
    }
}

TEST_F(HelpTest, PageHeaderClearsThePlaneAndPrintsTheTitleInCyan) {
    QuietBackend backend;
    reset_machine(&backend);
    for (int n = 1; n <= kHelpPages; ++n) {
        locate(10, 10);
        // Nine characters stand here before each header, so nine blanks afterwards show the old
        // text is gone.
        put_string("left over");
        help_page_header(n);
        const std::string title = "PELA.EXE 説明  (" + std::to_string(n) + ")";
        EXPECT_EQ(machine.text.text_from(0, 0).rfind(title, 0), 0u) << machine.text.text_from(0, 0);
        EXPECT_EQ(machine.text.at(0, 0).color, TextCyan);
        EXPECT_EQ(machine.text.text_from(10, 10).substr(0, 9), "         ") << "page " << n;
        EXPECT_EQ(machine.text.cursor_row, 1);
        EXPECT_STRNE(help_page_text(n), "");
    }
    machine.backend = nullptr;
}

}  // namespace
}  // namespace pela
