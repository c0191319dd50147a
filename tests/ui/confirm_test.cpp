#include "ui/confirm.h"

#include <string>

#include "platform/key_codes.h"
#include "platform/mouse.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "shell/main_loop.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

TEST(DecodeYesNo, KeysAndButtonsWithNoWinningATie) {
    struct Case {
        std::uint8_t key;
        bool left, right;
        int answer;
    };
    const Case cases[] = {
        {0, false, false, -1},   {'Y', false, false, 1},   {'y', false, false, 1},
        {0xDD, false, false, 1}, {'N', false, false, 0},   {'n', false, false, 0},
        {0xD0, false, false, 0}, {0, true, false, 1},      {0, false, true, 0},
        {0, true, true, 0},      {'y', false, true, 0},    {'n', true, false, 0},
        {'x', false, false, -1}, {0xB0, false, false, -1}, {'Y' + 0x80, false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_yes_no(c.key, c.left, c.right), c.answer)
            << "key=" << int(c.key) << " left=" << c.left << " right=" << c.right;
}

// Requests a window close on the first poll, answers the question with a typed
// byte once it is shown, and (after a "no") ends the main loop with CTRL+ESC
// once the picture is back.
class CloseRequestBackend : public QuietBackend {
  public:
    explicit CloseRequestBackend(std::uint8_t answer) : answer_(answer) {}

    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        switch (phase_) {
            case 0:
                machine.close_requested = true;
                phase_ = 1;
                break;
            case 1:
                if (machine.text.text_from(0, 1).starts_with("よろしいですか(y/n)?") &&
                    ++polls_ > 5) {
                    question_seen = machine.text.text_from(0, 0);
                    graphics_during_question = machine.graphics_shown;
                    type_bytes(std::string(1, static_cast<char>(answer_)));
                    phase_ = 2;
                }
                break;
            case 2:
                if (machine.graphics_shown && editor.idle == 1) {
                    picture_came_back = true;
                    press_key(key::Ctrl);
                    press_key(key::Esc);
                    phase_ = 3;
                }
                break;
            default:
                break;
        }
    }

    std::string question_seen;
    bool graphics_during_question = true;
    bool picture_came_back = false;

  private:
    std::uint8_t answer_;
    int phase_ = 0;
    int polls_ = 0;
};

class CloseRequestTest : public ::testing::TestWithParam<char> {
  protected:
    void TearDown() override {
        machine.backend = nullptr;
        reset_machine();
        reset_editor_state();
    }
};

TEST_P(CloseRequestTest, AsksTheQuitQuestionAndEndsOnlyOnYes) {
    const char answer = GetParam();
    CloseRequestBackend backend(static_cast<std::uint8_t>(answer));
    reset_machine(&backend);
    reset_editor_state();
    graphics_init();
    mouse_init();
    show_graphics(1);
    editor.idle = 1;
    editor.info_col = 56;
    editor.info_attr = 7;
    editor.tool = 7;  // no tool handler: the loop only answers the request and the keys
    mouse_set_pos(300, 200);

    EXPECT_EQ(main_loop(), 0);
    EXPECT_EQ(backend.question_seen.rfind("PELA.EXEを終了します。", 0), 0u)
        << backend.question_seen;
    EXPECT_FALSE(backend.graphics_during_question);
    EXPECT_FALSE(machine.close_requested);
    const bool yes = answer == 'y';
    EXPECT_EQ(backend.picture_came_back, !yes);
    if (!yes) {
        EXPECT_EQ(machine.mouse.x, 300);
        EXPECT_EQ(machine.mouse.y, 200);
        EXPECT_EQ(machine.text.text_from(56, 0).substr(0, 6), "X=300 ");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseRequestTest, ::testing::Values('y', 'n'));

}  // namespace
}  // namespace pela
