#include "ui/confirm.h"

#include <string>

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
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

// Requests a window close once the program reads input at the place the
// test is about (in the middle of a line prompt, say), possibly three times
// in a row as quick clicks do, and answers the question with a typed byte
// once it is shown.
class CloseRequestBackend : public QuietBackend {
  public:
    explicit CloseRequestBackend(std::uint8_t answer) : answer_(answer) {}

    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        if (!armed) return;
        if (!asked_) {
            machine.close_requested = true;
            asked_ = true;
            return;
        }
        if (machine.text.text_from(0, 1).starts_with("よろしいですか(y/n)?")) {
            if (!shown_) {
                ++questions_seen;
                shown_ = true;
                question_seen = machine.text.text_from(0, 0);
                graphics_during_question = machine.graphics_shown;
            }
            if (extra_clicks_ > 0) {
                --extra_clicks_;
                machine.close_requested = true;  // more clicks on the close button meanwhile
                return;
            }
            if (!answered_ && ++polls_ > 5) {  // once the question reads the keys
                type_bytes(std::string(1, static_cast<char>(answer_)));
                answered_ = true;
            }
        } else if (answered_) {
            shown_ = false;
        }
    }

    bool armed = false;
    int questions_seen = 0;
    std::string question_seen;
    bool graphics_during_question = true;
    int extra_clicks_ = 2;

  private:
    std::uint8_t answer_;
    bool asked_ = false, shown_ = false, answered_ = false;
    int polls_ = 0;
};

struct QuitAnswered {};

class CloseRequestTest : public ::testing::TestWithParam<char> {
  protected:
    void TearDown() override {
        machine.backend = nullptr;
        reset_machine();
        reset_editor_state();
    }
};

// The request comes while the program waits in the middle of its own
// screen: a half-drawn text screen with the text cursor on, graphics shown,
// the pointer confined and hidden, typed bytes not read yet. On no, all of
// it is as it was, and the loop goes on.
TEST_P(CloseRequestTest, AsksAtOnceOnceAndNoGivesEverythingBack) {
    const char answer = GetParam();
    CloseRequestBackend backend(static_cast<std::uint8_t>(answer));
    reset_machine(&backend);
    reset_editor_state();
    graphics_init();
    mouse_init();
    show_graphics(1);
    machine.close_handler = [] {
        if (ask_close_question()) throw QuitAnswered{};
    };
    locate(10, 5);
    text_color(0, 4);
    put_string("A PROMPT:");
    text_cursor(1);
    mouse_set_range(100, 100, 200, 150);
    mouse_set_pos(150, 120);
    mouse_cursor(0);
    editor.idle = 1;
    type_bytes("ab");
    const TextPlane text_before = machine.text;
    const MouseHardware mouse_before = machine.mouse;

    backend.armed = true;
    bool quit = false;
    try {
        for (int i = 0; i < 50; ++i) key_group(0);  // a loop that reads keys
    } catch (const QuitAnswered&) {
        quit = true;
    }
    EXPECT_EQ(quit, answer == 'y');
    EXPECT_EQ(backend.questions_seen, 1) << "three clicks ask once";
    EXPECT_EQ(backend.question_seen.rfind("PELA.EXEを終了します。", 0), 0u)
        << backend.question_seen;
    EXPECT_FALSE(backend.graphics_during_question);
    EXPECT_FALSE(machine.close_requested);
    EXPECT_FALSE(machine.answering_close);
    if (quit) return;
    EXPECT_TRUE(machine.graphics_shown);
    EXPECT_TRUE(machine.text.cells == text_before.cells);
    EXPECT_EQ(machine.text.cursor_col, text_before.cursor_col);
    EXPECT_EQ(machine.text.cursor_row, text_before.cursor_row);
    EXPECT_TRUE(machine.text.cursor_visible);
    EXPECT_EQ(machine.console.color(), 4);
    EXPECT_EQ(machine.mouse.x, mouse_before.x);
    EXPECT_EQ(machine.mouse.y, mouse_before.y);
    EXPECT_EQ(machine.mouse.range_x2, 200);
    EXPECT_EQ(machine.mouse.show_level, mouse_before.show_level);
    EXPECT_EQ(editor.idle, 1);
    EXPECT_EQ(key_poll(), 'a') << "typed bytes the program had not read yet stay";
    EXPECT_EQ(key_poll(), 'b');
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseRequestTest, ::testing::Values('y', 'n'));

}  // namespace
}  // namespace pela
