/*
 * Checks that change tracking between frames marks enough of the screen to redraw, and in fixed
 * cases exactly the rows expected. The usual cycle is that remember() stores what the last frame
 * showed, a drawing, text or pointer call alters the machine, changed() compares the two, and
 * remember() then makes the new state the next baseline. Two tests also compose the marked parts
 * over an old frame and compare the result with a full compose. The last test covers PointerSeen,
 * which decides whether a frame gets the pointer when it was hidden again before the frame was
 * made.
 */
#include "platform/frame_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/compositor.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "raster/graphics.h"
#include "raster/primitives.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

// The rows marked, as runs "first-last" joined by commas ("" for none).
std::string runs(const ChangedRows& rows) {
    std::string text;
    for (int y = 0; y < kScreenHeight; ++y) {
        // A run starts at a marked row whose upper neighbour is unmarked, so the later rows of a
        // run are skipped here. Testing y > 0 first keeps row 0 from reading row -1.
        if (!rows.row[y] || (y > 0 && rows.row[y - 1])) continue;
        // Inclusive end of the run: marked rows 103 to 119 and 150 to 166 give "103-119,150-166".
        int end = y;
        while (end + 1 < kScreenHeight && rows.row[end + 1]) ++end;
        if (!text.empty()) text += ",";
        text += std::to_string(y) + "-" + std::to_string(end);
    }
    return text;
}

class FrameChangesTest : public testing::FreshMachine {
  protected:
    // Builds the baseline. mouse_init() leaves the pointer hidden, so the show has to come after
    // it, and remember() comes last, or the setup itself would count as a change in the first
    // comparison.
    void SetUp() override {
        FreshMachine::SetUp();
        ASSERT_EQ(graphics_init(), 1);
        text_cursor(0);
        mouse_init();
        mouse_cursor(1);
        move_mouse_to(100, 100);
        changes.remember(machine, true, machine.mouse.visible());
    }

    FrameChanges changes;
};

TEST_F(FrameChangesTest, OnlyTheRowsThatChangedAreMarked) {
    struct Case {
        const char* label;
        void (*change)();
        bool blink_on;
        const char* expected;
    };
    // Cases build on each other. The pointer covers 17 rows, so moving it from 100 to 103 marks
    // 100-116 and 103-119 as one run, while going on to 150 leaves two. Text row 2 covers pixel
    // rows 2 * 16 = 32 to 47, and the cursor takes the last two. The text layer is already off
    // when the phase turns.
    const Case cases[] = {
        {"nothing", [] {}, true, ""},
        {"the same text written again",
         [] {
             locate(0, 0);
             put_string(" ");
         },
         true, ""},
        {"a pixel", [] { put_pixel(5, 300, 3); }, true, "300-300"},
        {"a line across two rows", [] { draw_line(0, 10, 50, 11, 2); }, true, "10-11"},
        {"the pointer moves a little", [] { move_mouse_to(104, 103); }, true, "100-119"},
        {"the pointer moves down", [] { move_mouse_to(104, 150); }, true, "103-119,150-166"},
        {"the pointer is hidden", [] { mouse_cursor(0); }, true, "150-166"},
        {"a character",
         [] {
             locate(10, 2);
             put_string("A");
         },
         true, "32-47"},
        {"the cursor shown after the character", [] { text_cursor(1); }, true, "46-47"},
        {"a palette entry", [] { set_palette_entry(3, 1, 2, 3); }, true, "0-399"},
        {"the text layer off", [] { text_display(0); }, true, "0-399"},
        {"the blink phase turns, nothing blinks", [] {}, false, ""},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(runs(changes.changed(machine, c.blink_on, machine.mouse.visible())), c.expected)
            << c.label;
        // Must follow changed(), as it replaces the state that call compares with. Without it the
        // rows of one case would turn up again in the next.
        changes.remember(machine, c.blink_on, machine.mouse.visible());
    }
}

TEST_F(FrameChangesTest, BlinkingTextAndTheCursorChangeWithThePhase) {
    locate(0, 5);
    text_color(2, 7);  // blinking
    put_string("B");
    text_cursor(1);  // after it, on row 5
    changes.remember(machine, true, machine.mouse.visible());
    // Text row 5 is pixel rows 80 to 95, the cursor's lines included. What counts is the turn of
    // the phase: once the off phase is remembered, asking for it again marks nothing.
    EXPECT_EQ(runs(changes.changed(machine, false, machine.mouse.visible())), "80-95");
    changes.remember(machine, false, machine.mouse.visible());
    EXPECT_EQ(runs(changes.changed(machine, false, machine.mouse.visible())), "");
}

// After the first full compose, `shown` is updated from marked spans alone, so a pixel missed
// after one move stays stale and fails the comparison with `expected`.
TEST_F(FrameChangesTest, ComposingOnlyTheChangesGivesTheWholeNewFrame) {
    testing::fill_planes_with_junk(9);
    locate(0, 6);
    put_string("該当 ABC");
    std::vector<std::uint32_t> shown(kFramePixels), expected(kFramePixels);
    compose_frame(machine, shown.data());
    changes.remember(machine, true, machine.mouse.visible());
    // Moves across the text and the edges, and a change under the pointer.
    const int moves[][2] = {{120, 96}, {250, 90}, {633, 395}, {0, 0}, {1, 101}};
    for (const auto& move : moves) {
        move_mouse_to(move[0], move[1]);
        // Row 103 now changes for two reasons, the pointer and the pixel, and its single from-to
        // span has to cover both.
        if (move[0] == 1) put_pixel(3, 103, 7);
        const ChangedRows rows = changes.changed(machine, true, machine.mouse.visible());
        for (int y = 0; y < kScreenHeight; ++y)
            if (rows.row[y])
                compose_frame_rows(machine, shown.data(), y, y + 1, true, machine.mouse.visible(),
                                   rows.from[y], rows.to[y]);
        changes.remember(machine, true, machine.mouse.visible());
        compose_frame(machine, expected.data());
        for (int i = 0; i < kFramePixels; ++i)
            ASSERT_EQ(shown[i], expected[i])
                << "after the move to " << move[0] << ", " << move[1] << ": (" << i % kScreenWidth
                << ", " << i / kScreenWidth << ")";
    }
}

TEST_F(FrameChangesTest, ComposingOnlyTheChangedRectanglesGivesTheWholeNewFrame) {
    testing::fill_planes_with_junk(5);
    locate(0, 6);
    put_string("該当 ABC");
    locate(30, 10);
    text_color(2, 7);  // blinking
    put_string("BLINK");
    text_color(0, 7);
    std::vector<std::uint32_t> shown(kFramePixels), expected(kFramePixels);
    compose_frame(machine, shown.data());
    changes.remember(machine, true, machine.mouse.visible());
    struct Case {
        const char* label;
        void (*change)();
        bool blink_on;
    };
    // Cells are 8 by 16 pixels, so pixel (250, 165) lies in column 31, row 10, inside "BLINK",
    // which starts at column 30. The two wide characters take columns 0-1 and 2-3 of row 6: "A"
    // replaces the left half of the first, "Z" the right half of the second.
    const Case cases[] = {
        {"the pointer moves over the text", [] { move_mouse_to(20, 92); }, true},
        {"the pointer moves far", [] { move_mouse_to(600, 300); }, true},
        {"a character and the pointer",
         [] {
             locate(70, 18);
             put_string("Q");
             move_mouse_to(590, 310);
         },
         true},
        {"a wide character becomes a narrow one",
         [] {
             locate(0, 6);
             put_string("A");
         },
         true},
        {"a narrow character over a wide one's right half",
         [] {
             locate(3, 6);
             put_string("Z");
         },
         true},
        {"a pixel under the text", [] { put_pixel(250, 165, 9); }, true},
        {"a line and the pointer",
         [] {
             draw_line(100, 50, 400, 60, 4);
             move_mouse_to(639, 399);
         },
         true},
        {"the blink phase turns", [] {}, false},
        {"the cursor shows and moves",
         [] {
             text_cursor(1);
             locate(12, 3);
         },
         false},
        {"the pointer is hidden", [] { mouse_cursor(0); }, true},
        {"the pointer shows again", [] { mouse_cursor(1); }, true},
    };
    for (const Case& c : cases) {
        c.change();
        const ChangedRows rows = changes.changed(machine, c.blink_on, machine.mouse.visible());
        // Composed before `shown` is touched, which still holds the previous frame, so the pixels
        // where the two differ are exactly the ones that changed.
        compose_frame(machine, expected.data(), c.blink_on);
        // Every pixel that changed lies in a changed rectangle...
        for (int i = 0; i < kFramePixels; ++i) {
            const int x = i % kScreenWidth, y = i / kScreenWidth;
            if (shown[i] != expected[i]) {
                // `to` is exclusive. A rectangle may be larger than the change; a changed pixel
                // outside it is what fails.
                ASSERT_TRUE(rows.row[y] && x >= rows.from[y] && x < rows.to[y])
                    << c.label << ": (" << x << ", " << y << ") changed outside";
            }
        }
        // ...and composing those alone gives the new frame.
        for_each_rectangle(rows, [&](int first, int end, int from, int to) {
            compose_frame_rows(machine, shown.data(), first, end, c.blink_on,
                               machine.mouse.visible(), from, to);
        });
        changes.remember(machine, c.blink_on, machine.mouse.visible());
        for (int i = 0; i < kFramePixels; ++i)
            ASSERT_EQ(shown[i], expected[i])
                << c.label << ": (" << i % kScreenWidth << ", " << i / kScreenWidth << ")";
    }
}

TEST_F(FrameChangesTest, EverythingBeforeTheFirstFrameAndAfterForget) {
    // With no frame remembered there is nothing to compare with, so the full height is counted
    // although nothing was drawn. forget() brings a used object back to that state.
    FrameChanges fresh;
    EXPECT_EQ(fresh.changed(machine, true, machine.mouse.visible()).count, kScreenHeight);
    changes.forget();
    EXPECT_EQ(changes.changed(machine, true, machine.mouse.visible()).count, kScreenHeight);
}

TEST_F(FrameChangesTest, AFrameThatOnlyHidesOrShowsThePointerIsTold) {
    // The window holds such a frame back: a stroke hides the pointer on
    // every pass and shows it again at once.
    struct Case {
        const char* label;
        void (*change)();
        bool toggled_only;
    };
    // The order matters for pixel (5, 5): putting colour 0 is no change until the third case sets
    // it to 3. A pointer moved while hidden still counts as toggled, since neither frame shows it
    // in two places.
    const Case cases[] = {
        {"the pointer hidden", [] { mouse_cursor(0); }, true},
        {"hidden, and the same pixel put again",
         [] {
             put_pixel(5, 5, 0);
             mouse_cursor(0);
         },
         true},
        {"hidden, and a pixel drawn",
         [] {
             mouse_cursor(0);
             put_pixel(5, 5, 3);
         },
         false},
        {"hidden and shown again elsewhere",
         [] {
             mouse_cursor(0);
             move_mouse_to(140, 120);
             mouse_cursor(1);
         },
         false},
        {"moved while shown", [] { move_mouse_to(20, 30); }, false},
        {"hidden and moved, then shown where it now is",
         [] {
             mouse_cursor(0);
             move_mouse_to(60, 70);
         },
         true},
        {"nothing", [] {}, false},
    };
    for (const Case& c : cases) {
        c.change();
        const ChangedRows rows = changes.changed(machine, true, machine.mouse.visible());
        EXPECT_EQ(rows.pointer_toggled_only, c.toggled_only) << c.label;
        if (c.toggled_only) {
            // Shown again: only that, or nothing when it is where it was.
            changes.remember(machine, true, machine.mouse.visible());
            mouse_cursor(1);
            EXPECT_TRUE(
                changes.changed(machine, true, machine.mouse.visible()).pointer_toggled_only)
                << c.label;
        }
        // Puts the pointer back for the next case. Where it is already shown this extra show must
        // not add up, as one hide has to be enough to hide it again.
        mouse_cursor(1);
        changes.remember(machine, true, machine.mouse.visible());
    }
}

TEST_F(FrameChangesTest, ThePointerDrawnOrNotByTheWindow) {
    // Over the window's border the host cursor shows and the arrow is not drawn.
    EXPECT_EQ(runs(changes.changed(machine, true, false)), "100-116");
}

TEST_F(FrameChangesTest, ThePointerCountsAsShownWhenShownAtAnyMomentSinceTheLastFrame) {
    // A stroke hides the pointer around each pixel and shows it again: the
    // frame has it although it is hidden when the frame is made.
    mouse_init();  // hidden
    // frame_sent() starts a new interval, and shown() answers for the time since then, including
    // the moment the frame went out.
    PointerSeen seen;
    seen.frame_sent(machine.mouse);
    EXPECT_FALSE(seen.shown(machine.mouse)) << "hidden since the last frame";
    mouse_cursor(1);
    EXPECT_TRUE(seen.shown(machine.mouse)) << "shown now";
    seen.frame_sent(machine.mouse);
    mouse_cursor(0);
    EXPECT_TRUE(seen.shown(machine.mouse)) << "shown when the last frame went out";
    seen.frame_sent(machine.mouse);
    EXPECT_FALSE(seen.shown(machine.mouse)) << "kept hidden: the next frame has it no more";
    // The pointer is hidden at both ends of each interval here, so the brief show in between is
    // the sole reason for a true answer.
    for (int pass = 0; pass < 3; ++pass) {
        mouse_cursor(1);
        mouse_cursor(0);
        EXPECT_TRUE(seen.shown(machine.mouse)) << "shown between frames, pass " << pass;
        seen.frame_sent(machine.mouse);
    }
    mouse_cursor(0);  // two levels down: one show does not bring it back
    mouse_cursor(1);
    EXPECT_FALSE(seen.shown(machine.mouse)) << "a show that left it hidden";
}

}  // namespace
}  // namespace pela
