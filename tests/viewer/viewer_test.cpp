/*
 * Drives the picture viewer through a scripted backend whose poll() plays the user: it raises the
 * close request while the picture is up, types the answer to the question and, after a no, leaves
 * with ESC. view_doll_set() blocks, so the input has to come from inside poll(); what it sees is
 * kept in the backend's public fields and checked once the call returns. The fixture's close
 * handler turns a yes into an exception.
 */
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "platform/mouse.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "support/fresh_machine.h"
#include "ui/confirm.h"

namespace pela {
namespace {

// Asks the host window to close once the viewer shows its picture, answers
// the question with `answer`, then leaves the viewer with ESC.
class CloseWindowBackend : public QuietBackend {
  public:
    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        // The count grows only in polls that find the picture up, since && stops before the
        // increment otherwise.
        if (phase_ == 0 && machine.true_color_shown && ++polls_ == 1000) {  // in the viewer's loop
            shown_set = viewer_shown_set();
            machine.close_requested = true;
            phase_ = 1;
        } else if (phase_ == 1 && machine.text.text_from(0, 1).starts_with("よろしいですか") &&
                   ++polls_ > 1005) {  // once the question reads the keys
            // polls_ stood at 1000 when this phase began, so the sixth poll that finds the
            // question (1006) is the first to answer.
            question_over_picture = machine.true_color_shown && machine.graphics_shown;
            type_bytes(std::string(1, answer));
            phase_ = 2;
        } else if (phase_ == 2 && machine.true_color_shown && machine.graphics_shown) {
            picture_back = viewer_shown_set() == shown_set;
            press_key(key::Esc);
            phase_ = 3;
        } else if (phase_ == 3 && ++held_ == 200) {  // long enough for the viewer to see
            release_key(key::Esc);
        }
    }
    char answer = 'n';
    // Starts at a value neither test expects, so a script that never ran cannot pass for set 0.
    int shown_set = -2;
    bool question_over_picture = true;
    bool picture_back = false;

  private:
    int phase_ = 0;
    int polls_ = 0;
    int held_ = 0;
};

struct QuitAnswered {};

class ViewerTest : public testing::FreshMachineOn<CloseWindowBackend> {
  protected:
    void SetUp() override {
        FreshMachineOn::SetUp();
        machine.close_handler = [] {
            if (ask_close_question()) throw QuitAnswered{};
        };
    }
};

TEST_F(ViewerTest, ClosingTheWindowAsksAtOnceAndNoStaysInTheViewer) {
    graphics_init();
    mouse_init();
    view_doll_set("/nonexistent/KISS.CNF");
    EXPECT_EQ(backend.shown_set, 0);
    EXPECT_FALSE(backend.question_over_picture) << "the question has a text screen of its own";
    EXPECT_TRUE(backend.picture_back);
    EXPECT_FALSE(machine.close_requested);
    EXPECT_FALSE(machine.true_color_shown);
    EXPECT_EQ(viewer_shown_set(), -1);
    EXPECT_EQ(machine.text.row_text(23), std::string(80, ' '));
}

TEST_F(ViewerTest, YesToClosingTheWindowEndsTheProgramFromTheViewer) {
    graphics_init();
    mouse_init();
    backend.answer = 'y';
    EXPECT_THROW(view_doll_set("/nonexistent/KISS.CNF"), QuitAnswered);
}

}  // namespace
}  // namespace pela
