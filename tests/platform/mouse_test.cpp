/*
 * Checks the mouse functions against a simulated driver. A test picks the kind of driver installed
 * (0 for none, 1 or 2), calls mouse_init to have it found, moves the mouse or sets its buttons,
 * and reads the outcome through mouse_get or from the machine's own state. The range and button
 * tests run the same cases for both kinds, which must behave alike. Setting calls answer 1 when
 * accepted and 0 when refused.
 */
#include "platform/mouse.h"

#include "support/fresh_machine.h"

namespace pela {
namespace {

class MouseTest : public testing::FreshMachine {
  protected:
    // The kind has to be set before mouse_init, which is the call that looks for it. A failed
    // ASSERT here leaves only this helper, and the test goes on.
    void install(int kind) {
        machine.mouse.installed_kind = kind;
        ASSERT_EQ(mouse_init(), kind == 0 ? 0 : 1);
    }
};

TEST_F(MouseTest, InitFindsTheKindOfDriver) {
    const int kinds[] = {0, 1, 2};
    for (int kind : kinds) {
        machine.mouse.installed_kind = kind;
        EXPECT_EQ(mouse_init(), kind == 0 ? 0 : 1) << "kind " << kind;
        EXPECT_EQ(mouse_driver_kind(), kind) << "kind " << kind;
    }
}

TEST_F(MouseTest, RangeConfinesThePointerAndRefusesOutsideTheScreen) {
    struct Case {
        int x1, y1, x2, y2, result;
        int move_x, move_y, x, y;  // a move of the mouse after the call, and where it ends
    };
    // The screen is 640 by 400, so 639 and 399 are the last valid coordinates. With the corners
    // swapped, the rectangle is still x 100 to 200 and y 50 to 60, so a move to 639,0 ends at
    // 200,50. In the last case 640,400 is accepted as the first corner, though 640 or 400 is
    // refused in the second.
    const Case cases[] = {
        {0, 8, 511, 8, 1, 300, 200, 300, 8},  // the menu bar: one pixel row
        {0, 8, 511, 8, 1, 600, 0, 511, 8},
        {0, 0, 640, 399, 0, 639, 399, 639, 399},  // refused: the whole screen still
        {0, 0, 639, 400, 0, 639, 399, 639, 399},
        {-1, 0, 639, 399, 0, 0, 0, 0, 0},
        {0, -1, 639, 399, 0, 0, 0, 0, 0},
        {100, 50, 200, 60, 1, 0, 399, 100, 60},
        {200, 60, 100, 50, 1, 639, 0, 200, 50},  // corners in the wrong order are not checked
        {640, 400, 639, 399, 1, 0, 0, 639,
         399},  // a corner past the edge keeps the pointer on screen
    };
    for (const int kind : {1, 2}) {
        for (const Case& c : cases) {
            // Initialising again gives back the full range. Without it the refused cases would
            // still be confined to the one-row menu bar set before them.
            install(kind);
            EXPECT_EQ(
                mouse_set_range(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                                static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2)),
                c.result)
                << "kind " << kind << " range " << c.x1 << "," << c.y1 << "-" << c.x2 << ","
                << c.y2;
            move_mouse_to(c.move_x, c.move_y);
            EXPECT_EQ(mouse_get(MouseX), c.x)
                << "kind " << kind << " range " << c.x1 << "," << c.y1;
            EXPECT_EQ(mouse_get(MouseY), c.y)
                << "kind " << kind << " range " << c.x1 << "," << c.y1;
        }
    }
}

TEST_F(MouseTest, ANewRangeTakesThePointerInside) {
    install(1);
    mouse_set_pos(400, 300);
    mouse_set_range(0, 8, 511, 8);
    // The pointer moves as soon as the range is set, with no mouse movement needed. y goes from
    // 300 to 8, while 400 already lies within 0 to 511 and stays. The machine's own position is
    // read, so this does not depend on mouse_get doing the confining.
    EXPECT_EQ(machine.mouse.x, 400);
    EXPECT_EQ(machine.mouse.y, 8);
}

TEST_F(MouseTest, SetPosRefusesOutsideTheScreenAndKeepsInsideTheRange) {
    struct Case {
        int x, y, result, x_after, y_after;
    };
    const Case cases[] = {
        {639, 399, 1, 639, 399}, {0, 0, 1, 0, 0},    {640, 0, 0, 10, 20},
        {0, 400, 0, 10, 20},     {-1, 5, 0, 10, 20}, {5, -1, 0, 10, 20},
    };
    for (const Case& c : cases) {
        install(2);
        // Starting from 10,20 tells a refusal from a correction: a request for 640,0 must leave
        // 10,20 and not end at the nearest edge, 639,0.
        mouse_set_pos(10, 20);
        EXPECT_EQ(mouse_set_pos(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y)),
                  c.result)
            << c.x << "," << c.y;
        EXPECT_EQ(mouse_get(MouseX), c.x_after) << c.x << "," << c.y;
        EXPECT_EQ(mouse_get(MouseY), c.y_after) << c.x << "," << c.y;
    }
    mouse_set_range(100, 100, 200, 200);
    // This point is on the screen but outside the range, so it is moved to the nearest point
    // allowed: 639 becomes 200 and 0 becomes 100.
    mouse_set_pos(639, 0);
    EXPECT_EQ(mouse_get(MouseX), 200);
    EXPECT_EQ(mouse_get(MouseY), 100);
}

TEST_F(MouseTest, ButtonsOfBothKinds) {
    struct Case {
        bool left, right;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const int kind : {1, 2}) {
        install(kind);
        for (const Case& c : cases) {
            // All four combinations are tried, so a button that also showed up in the other's
            // query would be noticed.
            set_mouse_buttons(c.left, c.right);
            EXPECT_EQ(mouse_get(MouseLeft), c.left ? 1 : 0)
                << "kind " << kind << " left=" << c.left;
            EXPECT_EQ(mouse_get(MouseRight), c.right ? 1 : 0)
                << "kind " << kind << " right=" << c.right;
        }
    }
}

TEST_F(MouseTest, QueriesAndArgumentsOutsideTheirRangeAreRefused) {
    install(1);
    // With a position away from zero and both buttons down, a 0 from queries 0 and 5 means refusal
    // and not an idle mouse.
    move_mouse_to(33, 44);
    set_mouse_buttons(true, true);
    EXPECT_EQ(mouse_get(0), 0);
    EXPECT_EQ(mouse_get(5), 0);
    EXPECT_EQ(mouse_cursor(2), 0);
    EXPECT_EQ(mouse_cursor(-1), 0);
    EXPECT_FALSE(machine.mouse.visible());

    EXPECT_EQ(mouse_set_ratio(8, 8), 1);
    // Both ratios must be above zero. 32767, the largest 16-bit signed value, is still accepted
    // and is stored unchanged.
    EXPECT_EQ(mouse_set_ratio(0, 8), 0);
    EXPECT_EQ(mouse_set_ratio(8, 0), 0);
    EXPECT_EQ(mouse_set_ratio(-3, 8), 0);
    EXPECT_EQ(mouse_set_ratio(32767, 1), 1);
    EXPECT_EQ(machine.mouse.ratio_h, 32767);
    EXPECT_EQ(machine.mouse.ratio_v, 1);
}

TEST_F(MouseTest, ShowAndHideCountLikeADriver) {
    install(1);
    EXPECT_FALSE(machine.mouse.visible());
    // With 0 as the shown state and anything below it hidden, the count goes 0, 0, -1, -2, -1, 0
    // through this test. If the second show had raised it, the first hide would leave the pointer
    // visible.
    mouse_cursor(1);
    mouse_cursor(1);  // showing a shown pointer does not raise the count
    EXPECT_TRUE(machine.mouse.visible());
    mouse_cursor(0);
    EXPECT_FALSE(machine.mouse.visible());
    mouse_cursor(0);
    mouse_cursor(1);
    EXPECT_FALSE(machine.mouse.visible()) << "two hides need two shows";
    mouse_cursor(1);
    EXPECT_TRUE(machine.mouse.visible());
}

TEST_F(MouseTest, WithoutADriverEverythingGivesZero) {
    install(0);
    // The hardware moves and its buttons are down, so the zeros below come from the missing driver
    // and not from a mouse at rest.
    move_mouse_to(100, 100);
    set_mouse_buttons(true, true);
    EXPECT_EQ(mouse_cursor(1), 0);
    // The range and the ratio passed here are valid, so the absence of a driver is the reason they
    // are refused.
    EXPECT_EQ(mouse_set_range(0, 0, 639, 399), 0);
    EXPECT_EQ(mouse_set_ratio(8, 8), 0);
    EXPECT_EQ(mouse_set_pos(5, 5), 0);
    for (std::int16_t query = 1; query <= 4; ++query)
        EXPECT_EQ(mouse_get(query), 0) << "query " << query;
    EXPECT_EQ(mouse_driver_kind(), 0);
    EXPECT_EQ(mouse_software_reset(), 0);
    EXPECT_FALSE(machine.mouse.visible());
}

}  // namespace
}  // namespace pela
