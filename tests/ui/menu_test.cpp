/*
 * Runs the pull-down menu, the command bar and the pen menu on a virtual clock, with no real
 * input. A test fills backend.steps with pointer moves, key presses and looks at the screen, then
 * calls a menu function that blocks; as it polls, the steps that have come due run inside that
 * call. The labels found in reverse are compared with the expected ones after the menu has
 * returned.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/key_codes.h"
#include "platform/mouse.h"
#include "platform/virtual_machine.h"
#include "shell/command_menu.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"
#include "ui/pull_down_menu.h"

namespace pela {
namespace {

// A backend that runs timed steps on the virtual clock as the program polls:
// input changes and looks at the screen at chosen instants.
class TimedBackend : public QuietBackend {
  public:
    // Steps run in list order and nothing sorts them, so at_ms must not decrease: a late step
    // holds back the ones after it.
    struct Step {
        std::uint64_t at_ms;
        std::function<void()> run;
    };

    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        while (next < steps.size() && clock_us >= steps[next].at_ms * 1000) steps[next++].run();
        // After 60 seconds of virtual time a menu that is still polling fails the test instead of
        // hanging it.
        if (clock_us > 60'000'000) throw std::runtime_error("the menu never returned");
    }

    std::vector<Step> steps;
    std::size_t next = 0;
};

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_machine(&backend);
        reset_editor_state();
        mouse_init();
        editor.info_col = 56;
        editor.idle = 1;
    }
    void TearDown() override {
        machine.backend = nullptr;
        reset_machine();
        reset_editor_state();
    }

    // Which of the n labels at (column, first_row + k) are shown in reverse.
    static std::vector<int> highlighted(int column, int first_row, int n, int step_columns) {
        std::vector<int> found;
        for (int k = 0; k < n; ++k) {
            // With step_columns 0 the labels stand one below the other; otherwise they lie side by
            // side on one row, so with 8 label 3 is read at column 24. Only a label's first cell
            // is examined.
            const int col = column + k * step_columns, row = first_row + (step_columns ? 0 : k);
            if (machine.text.at(col, row).reverse) found.push_back(k);
        }
        return found;
    }

    TimedBackend backend;
};

constexpr std::array<const char*, 7> kLabels = {"  PSET  ", "  LINE  ", "  BOX   ", "BOXFILL ",
                                                " CIRCLE ", " PAINT  ", "  COPY  "};

TEST_F(MenuTest, PullDownHighlightFollowsPointerAndKeysWithWrapAround) {
    std::vector<std::vector<int>> seen;
    std::vector<std::pair<int, int>> pointer;
    auto look = [&] {
        seen.push_back(highlighted(0, 1, 7, 0));
        pointer.push_back({machine.mouse.x, machine.mouse.y});
    };
    backend.steps = {
        {150, look},
        {160, [] { move_mouse_to(32, 64); }},
        {200, look},
        {210, [] { move_mouse_to(32, 16); }},
        {250, [] { press_key(key::Up); }},
        {300, [] { release_key(key::Up); }},
        {400, look},
        {410, [] { press_key(key::Down); }},
        {460, [] { release_key(key::Down); }},
        {560, look},
        {600, [] { press_key(key::Return); }},
    };
    const int chosen = run_pull_down(PullDownMenu{0, 32, kLabels});
    EXPECT_EQ(chosen, 0);
    // A text row is 16 pixels high and the labels start at row 1, so y = 64 is row 4, label 3. Up
    // from label 0 wraps to label 6 at y = 112, and Down from there wraps back to y = 16.
    const std::vector<std::vector<int>> expected = {{0}, {3}, {6}, {0}};
    EXPECT_EQ(seen, expected);
    const std::vector<std::pair<int, int>> expected_pointer = {
        {32, 16}, {32, 64}, {32, 112}, {32, 16}};
    EXPECT_EQ(pointer, expected_pointer);
    EXPECT_EQ(machine.mouse.range_x1, 32);
    EXPECT_EQ(machine.mouse.range_x2, 32);
    EXPECT_EQ(machine.mouse.range_y2, 16 * 7 + 15);
}

TEST_F(MenuTest, BarHighlightsTheItemUnderThePointerAndCancelRestoresThePointer) {
    machine.mouse.x = 321;
    machine.mouse.y = 123;
    editor.tool = 2;
    std::vector<std::vector<int>> seen;
    auto look = [&] { seen.push_back(highlighted(0, 0, 8, 8)); };
    backend.steps = {
        {100, look},
        {110, [] { move_mouse_to(300, 50); }},
        {150, look},
        {160, [] { press_key(key::Left); }},
        {200, [] { release_key(key::Left); }},
        {400, look},
        {410, [] { set_mouse_buttons(false, true); }},
        {450, [] { set_mouse_buttons(false, false); }},
    };
    EXPECT_EQ(command_menu(), 1);
    // A bar item is 8 columns or 64 pixels wide, so x = 300 lies in item 300 / 64 = 4, and Left
    // goes to item 3. The first look finds item 0 although the pointer stood at 321, which is in
    // item 5: the bar does not open at the pointer's old place.
    const std::vector<std::vector<int>> expected = {{0}, {4}, {3}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(machine.mouse.x, 321);
    EXPECT_EQ(machine.mouse.y, 123);
    EXPECT_EQ(machine.mouse.range_x2, 639);
    EXPECT_EQ(machine.mouse.range_y2, 399);
    EXPECT_EQ(editor.idle, 1);
    EXPECT_EQ(editor.tool, 2);
    EXPECT_TRUE(machine.graphics_shown);
}

TEST_F(MenuTest, PenChoiceSetsTheToolAndCancelKeepsIt) {
    struct Case {
        const char* name;
        int key_to_end;  // RETURN chooses, ESC cancels
        std::int16_t tool_after;
    };
    const Case cases[] = {{"RETURN on BOXFILL", key::Return, 3}, {"ESC", key::Esc, 5}};
    for (const Case& c : cases) {
        SetUp();
        backend.clock_us = 0;
        // The backend is kept between the cases, so its clock and index go back by hand. With next
        // still at 3, no step of the second case would run.
        backend.next = 0;
        editor.tool = 5;
        const int end_key = c.key_to_end;
        backend.steps = {
            {200, [] { move_mouse_to(32, 64); }},
            {300, [end_key] { press_key(end_key); }},
            {350, [end_key] { release_key(end_key); }},
        };
        pen_menu();
        EXPECT_EQ(editor.tool, c.tool_after) << c.name;
    }
}

}  // namespace
}  // namespace pela
