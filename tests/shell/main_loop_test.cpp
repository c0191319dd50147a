/*
 * Runs the key, wait and timer routines against the virtual machine and checks what they leave in
 * the editor state and the hardware palette. The colour tests work in two steps: a table of raw
 * key-group bytes goes straight to decode_color_key, then ColorKeysTest holds down keys and calls
 * color_keys once. Both editor and machine are global, so anything a case changes must be put back
 * before the next one runs. The wait and timer tests measure time on the backend's microsecond
 * clock, where one tick is 10,000 us.
 */
#include <vector>

#include "platform/key_codes.h"
#include "platform/timer.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "support/fresh_machine.h"
#include "ui/loop_keys.h"

namespace pela {
namespace {

// A key counts when its bit is the only one set in its group byte; keys held in other groups do
// not cancel it. So 0x02 in group 0 gives colour 1, but 0x06 gives -1, because 1 and 2 share that
// byte. When several groups hold a lone colour key, the fixed test order decides: 0 comes before
// 1, 1 before 8, A before F and D before E.
TEST(DecodeColorKey, AKeyCountsOnlyAloneInItsGroup) {
    struct Case {
        std::uint8_t groups[6];
        // -1 stands for no colour; 0 is a real result, so the two must stay distinct.
        int color;
        const char* keys;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, -1, "nothing"},
        {{0, 0x04, 0, 0, 0, 0}, 0, "0"},
        {{0x02, 0, 0, 0, 0, 0}, 1, "1"},
        {{0x80, 0, 0, 0, 0, 0}, 7, "7"},
        {{0, 0x01, 0, 0, 0, 0}, 8, "8"},
        {{0, 0x02, 0, 0, 0, 0}, 9, "9"},
        {{0, 0, 0, 0x20, 0, 0}, 10, "A"},
        {{0, 0, 0, 0, 0, 0x20}, 11, "B"},
        {{0, 0, 0, 0, 0, 0x08}, 12, "C"},
        {{0, 0, 0, 0x80, 0, 0}, 13, "D"},
        {{0, 0, 0x04, 0, 0, 0}, 14, "E"},
        {{0, 0, 0, 0, 0x01, 0}, 15, "F"},
        {{0x06, 0, 0, 0, 0, 0}, -1, "1 and 2, one group"},
        {{0x03, 0, 0, 0, 0, 0}, -1, "ESC and 1, one group"},
        {{0, 0x03, 0, 0, 0, 0}, -1, "8 and 9, one group"},
        {{0, 0, 0, 0x30, 0, 0}, -1, "A and RETURN, one group"},
        {{0, 0, 0, 0, 0, 0x28}, -1, "B and C, one group"},
        {{0x02, 0x01, 0, 0, 0, 0}, 1, "1 and 8: the first in the test order"},
        {{0x02, 0x04, 0, 0, 0, 0}, 0, "1 and 0: 0 is tested first"},
        {{0x10, 0, 0x04, 0, 0, 0}, 4, "4 and E"},
        {{0, 0, 0, 0x20, 0x01, 0}, 10, "A and F"},
        {{0, 0, 0x04, 0x80, 0, 0}, 13, "D and E: D is tested first"},
        {{0, 0, 0x08, 0, 0, 0}, -1, "R: no colour"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_color_key(c.groups), c.color) << c.keys;
}

// Gives the palette groups and the hardware distinct contents, so a test can tell which group was
// loaded, or that none was.
class ColorKeysTest : public testing::FreshMachine {
  protected:
    // The base SetUp must come first: it resets the machine and the editor state, and would wipe
    // the values set below.
    void SetUp() override {
        FreshMachine::SetUp();
        // Groups whose colours differ from each other and from the hardware.
        for (int g = 0; g < kPaletteGroups; ++g)
            for (int c = 0; c < 16; ++c) {
                // Group 3, colour 2 becomes r 5, g 11, b 10. Red and blue add up to 15 in each
                // entry, so no entry can equal the 1, 1, 1 marker written to the hardware below.
                editor.palettes[g].r[c] = static_cast<std::int16_t>((g + c) % 16);
                editor.palettes[g].g[c] = static_cast<std::int16_t>((g * 3 + c) % 16);
                editor.palettes[g].b[c] = static_cast<std::int16_t>(15 - (g + c) % 16);
            }
        for (PaletteLevels& entry : machine.palette) entry = PaletteLevels{1, 1, 1};
        editor.draw_color = 15;
        editor.palette_group = 0;
        editor.idle = 1;
        editor.info_attr = 7;
        // The PALET text is read back at this column, so the Ctrl test depends on the 56 set here.
        editor.info_col = 56;
    }

    // All 16 entries must match in all three levels; a palette loaded only in part counts as not
    // shown.
    bool hardware_shows_group(int g) const {
        for (int c = 0; c < 16; ++c) {
            const PaletteLevels& entry = machine.palette[c];
            if (entry.r != editor.palettes[g].r[c] || entry.g != editor.palettes[g].g[c] ||
                entry.b != editor.palettes[g].b[c])
                return false;
        }
        return true;
    }
    // Looks for the marker from SetUp in each entry, so a single entry set to other levels makes
    // it false.
    bool hardware_untouched() const {
        for (const PaletteLevels& entry : machine.palette)
            if (!(entry == PaletteLevels{1, 1, 1})) return false;
        return true;
    }
};

// Two digits of one group leave the colour at 15, while 1 and 8 lie in different groups and give
// 1. Shift held with 3 still gives 3.
TEST_F(ColorKeysTest, WithoutCtrlAKeyChoosesTheDrawingColor) {
    struct Case {
        // Pressed in this order and held together; the list must not be empty, since its first
        // code labels the failures.
        std::vector<int> keys;
        int draw_color;
    };
    const Case cases[] = {
        {{key::Digit1 + 4}, 5},
        {{key::Digit0}, 0},
        {{key::A}, 10},
        {{key::F}, 15},
        {{key::Digit1, key::Digit1 + 1}, 15},
        {{key::Digit1, key::Digit1 + 7}, 1},
        {{key::Shift, key::Digit1 + 2}, 3},
    };
    for (const Case& c : cases) {
        // Keys stay down until released, so one case's keys would otherwise be read along with the
        // next one's.
        release_all_input();
        editor.draw_color = 15;
        for (int k : c.keys) press_key(k);
        color_keys();
        EXPECT_EQ(editor.draw_color, c.draw_color) << "first key code " << c.keys[0];
        EXPECT_EQ(editor.palette_group, 0) << "first key code " << c.keys[0];
        EXPECT_TRUE(hardware_untouched()) << "first key code " << c.keys[0];
    }
}

TEST_F(ColorKeysTest, CtrlWithADigitChangesTheGroupAndTheWholeHardwarePalette) {
    // Codes for 1 to 9 run on from Digit1, so Digit1 + 8 is the 9 key; 0 has a code of its own.
    const int digits[] = {key::Digit1 + 2, key::Digit1 + 8, key::Digit0, key::Digit1 + 6};
    const int groups[] = {3, 9, 0, 7};
    for (int i = 0; i < 4; ++i) {
        release_all_input();
        // Put the marker back each round, so that the palette found afterwards was loaded by this
        // round's call.
        for (PaletteLevels& entry : machine.palette) entry = PaletteLevels{1, 1, 1};
        press_key(key::Ctrl);
        press_key(digits[i]);
        color_keys();
        EXPECT_EQ(editor.palette_group, groups[i]);
        EXPECT_TRUE(hardware_shows_group(groups[i])) << "group " << groups[i];
        EXPECT_EQ(editor.draw_color, 15) << "group " << groups[i];
    }
    // The last round chose group 7, and its number is what the text still shows.
    EXPECT_EQ(machine.text.text_from(56, 1).substr(0, 7), "PALET=7");
}

// Letters decode to 10 to 15. With Ctrl held such a value must change neither the palette group
// nor the drawing colour.
TEST_F(ColorKeysTest, CtrlWithALetterChangesNothing) {
    const int letters[] = {key::A, key::B, key::C, key::D, key::E, key::F};
    for (int letter : letters) {
        release_all_input();
        press_key(key::Ctrl);
        press_key(letter);
        color_keys();
        EXPECT_EQ(editor.palette_group, 0) << "key code " << letter;
        EXPECT_EQ(editor.draw_color, 15) << "key code " << letter;
        EXPECT_TRUE(hardware_untouched()) << "key code " << letter;
    }
}

TEST_F(ColorKeysTest, TypedKeysAreThrownAway) {
    type_bytes("abc");
    color_keys();
    EXPECT_TRUE(machine.keyboard_buffer.empty());
}

using WaitTicksTest = testing::FreshMachine;

// One tick is 10,000 us, so 300 ticks must take 3,000,000 us, with less than 1,000 us to spare.
// Zero and negative counts, down to the lowest 16-bit value, must come back within one tick's
// time.
TEST_F(WaitTicksTest, WaitsItsTicksOnTheClockAndNothingForZeroOrLess) {
    struct Case {
        int ticks;
        std::uint64_t at_least_us, below_us;
    };
    const Case cases[] = {
        {0, 0, 10000},     {-1, 0, 10000},          {-32768, 0, 10000},
        {1, 10000, 11000}, {300, 3000000, 3001000},
    };
    for (const Case& c : cases) {
        type_bytes("typed during the wait");
        const std::uint64_t start = backend.clock_us;
        wait_ticks(static_cast<std::int16_t>(c.ticks));
        const std::uint64_t waited = backend.clock_us - start;
        EXPECT_GE(waited, c.at_least_us) << "ticks " << c.ticks;
        EXPECT_LT(waited, c.below_us) << "ticks " << c.ticks;
        EXPECT_FALSE(machine.timer_hooked) << "ticks " << c.ticks;
        // Only a real wait is required to empty the keyboard buffer; for zero or less the test
        // leaves its content open.
        if (c.ticks > 0) {
            EXPECT_TRUE(machine.keyboard_buffer.empty()) << "ticks " << c.ticks;
        }
    }
}

using TimerTest = testing::FreshMachine;

// The two stretches of 25,000 us are 2.5 ticks each and must add up to 5. A count restarted by the
// second enable would give 2, and one that dropped the half tick at that point would give 4.
TEST_F(TimerTest, EnableTwiceCountsOnceAndDisableWithoutEnableChangesNothing) {
    timer_init();
    timer_enable(0);
    EXPECT_FALSE(machine.timer_hooked);
    EXPECT_EQ(timer_ticks(), 0u);

    timer_reset();
    timer_enable(1);
    backend.clock_us += 25000;
    timer_enable(1);  // a second enable must not restart the count
    backend.clock_us += 25000;
    EXPECT_EQ(timer_ticks(), 5u);
    timer_enable(0);
    backend.clock_us += 100000;
    EXPECT_EQ(timer_ticks(), 5u) << "the count stands still while the timer is off";
    timer_reset();
    EXPECT_EQ(timer_ticks(), 0u);
}

}  // namespace
}  // namespace pela
