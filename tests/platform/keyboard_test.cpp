/*
 * Checks how held keys become a direction and group bits, and how typed bytes become single keys
 * and edited lines. The decoding test passes group values straight to the function, while the
 * others press keys or type bytes on a simulated machine and ask the keyboard functions what they
 * see. Cases in one test share that machine, so the loops release the keys or flush the typed
 * bytes before each case.
 */
#include "platform/keyboard.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

using KeyboardTest = testing::FreshMachine;

TEST(DecodeDirection, CursorKeysAndKeypad) {
    struct Case {
        int group7, group8, group9, direction;
        const char* keys;
    };
    // A direction is a sum of up 4, left 8, right 16 and down 32, so up+right is 4 + 16 = 20.
    // Opposite keys, three keys or a neighbour such as INS give 0. The keypad counts only when
    // group 7 is zero: 0x48 in group 8 is keypad 8 (0x08) and keypad 4 (0x40), hence 4 + 8 = 12,
    // and 0x09 in group 9 is keypad 2 and 6, hence 32 + 16 = 48.
    const Case cases[] = {
        {0x04, 0, 0, 4, "up"},
        {0x08, 0, 0, 8, "left"},
        {0x10, 0, 0, 16, "right"},
        {0x20, 0, 0, 32, "down"},
        {0x04 | 0x10, 0, 0, 20, "up+right"},
        {0x04 | 0x08, 0, 0, 12, "up+left"},
        {0x20 | 0x08, 0, 0, 40, "down+left"},
        {0x20 | 0x10, 0, 0, 48, "down+right"},
        {0x04 | 0x20, 0, 0, 0, "up+down"},
        {0x08 | 0x10, 0, 0, 0, "left+right"},
        {0x04 | 0x10 | 0x20, 0, 0, 0, "three cursor keys"},
        {0x01 | 0x04, 0, 0, 0, "INS+up"},
        {0x02 | 0x20, 0, 0, 0, "DEL+down"},
        {0x40 | 0x08, 0, 0, 0, "HOME+left"},
        {0x80 | 0x10, 0, 0, 0, "HELP+right"},
        {0x01, 0x08, 0, 0, "INS with keypad 8: the keypad is not read"},
        {0x04, 0, 0x08, 4, "up with keypad 2: the keypad is not read"},
        {0, 0x08, 0, 4, "keypad 8"},
        {0, 0x40, 0, 8, "keypad 4"},
        {0, 0, 0x01, 16, "keypad 6"},
        {0, 0, 0x08, 32, "keypad 2"},
        {0, 0x48, 0, 12, "keypad 8+4"},
        {0, 0x08, 0x01, 20, "keypad 8+6"},
        {0, 0x40, 0x08, 40, "keypad 2+4"},
        {0, 0, 0x09, 48, "keypad 2+6"},
        {0, 0x04, 0, 0, "keypad 7"},
        {0, 0x10, 0, 0, "keypad 9"},
        {0, 0, 0x04, 0, "keypad 1"},
        {0, 0, 0x10, 0, "keypad 3"},
        {0, 0x08 | 0x04, 0, 0, "keypad 8+7"},
        {0, 0x08, 0x08, 0, "keypad 8+2"},
        {0, 0x40, 0x01, 0, "keypad 4+6"},
        {0, 0x80, 0, 0, "keypad 5"},
        {0, 0, 0, 0, "nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_direction(c.group7, c.group8, c.group9), c.direction) << c.keys;
}

TEST_F(KeyboardTest, KeyDirectionReadsTheHeldKeys) {
    // Each case needs at least one key, because the failure message reads keys[0].
    struct Case {
        std::vector<int> keys;
        int direction;
    };
    const Case cases[] = {
        {{key::Up, key::Right}, 20}, {{key::Up, key::Down}, 0},  {{key::Keypad8, key::Keypad4}, 12},
        {{key::Keypad7}, 0},         {{key::Ins, key::Left}, 0}, {{key::Ins, key::Keypad4}, 0},
        {{key::Keypad6}, 16},
    };
    for (const Case& c : cases) {
        // Keys stay down until released. If Up and Down were still held from the second case, the
        // keypad would be ignored in the third and 12 would become 0.
        release_all_input();
        for (int k : c.keys) press_key(k);
        EXPECT_EQ(key_direction(), c.direction) << "first key code " << c.keys[0];
    }
}

TEST_F(KeyboardTest, KeyGroupsHoldOneBitAKeyCode) {
    struct Case {
        int code, group;
        std::uint8_t bit;
    };
    // Key codes fill the groups in order, eight to a group, lowest bit first. Digit1 + 6 is the
    // top bit of group 0, and the next code, Digit1 + 7, is the lowest bit of group 1.
    const Case cases[] = {
        {key::Esc, 0, 0x01},     {key::Digit1 + 6, 0, 0x80}, {key::Digit1 + 7, 1, 0x01},
        {key::Digit0, 1, 0x04},  {key::E, 2, 0x04},          {key::Return, 3, 0x10},
        {key::A, 3, 0x20},       {key::D, 3, 0x80},          {key::F, 4, 0x01},
        {key::C, 5, 0x08},       {key::B, 5, 0x20},          {key::Space, 6, 0x10},
        {key::Ins, 7, 0x01},     {key::Del, 7, 0x02},        {key::Up, 7, 0x04},
        {key::Left, 7, 0x08},    {key::Right, 7, 0x10},      {key::Down, 7, 0x20},
        {key::Help, 7, 0x80},    {key::Keypad8, 8, 0x08},    {key::Keypad4, 8, 0x40},
        {key::Keypad6, 9, 0x01}, {key::Keypad2, 9, 0x08},    {key::Ctrl, 14, 0x10},
    };
    for (const Case& c : cases) {
        release_all_input();
        press_key(c.code);
        // All sixteen groups are read, so a press that also set a bit elsewhere would show.
        for (int g = 0; g < 16; ++g)
            EXPECT_EQ(key_group(static_cast<std::int16_t>(g)), g == c.group ? c.bit : 0)
                << "key code " << c.code << " group " << g;
        release_key(c.code);
        EXPECT_EQ(key_group(static_cast<std::int16_t>(c.group)), 0) << "key code " << c.code;
    }
    // Groups run from 0 to 15. The numbers just outside give 0.
    EXPECT_EQ(key_group(16), 0);
    EXPECT_EQ(key_group(-1), 0);
}

TEST_F(KeyboardTest, KeyPollAndFlush) {
    EXPECT_EQ(key_poll(), 0);
    type_bytes("ab");
    EXPECT_EQ(key_poll(), 'a');
    // The poll above took only the 'a', so the 'b' is still waiting and the flush has to discard
    // it.
    key_flush();
    EXPECT_EQ(key_poll(), 0);
}

TEST_F(KeyboardTest, ReadLineTakesAtMostMaxCharacters) {
    struct Case {
        const char* typed;
        int max;
        const char* line;
    };
    // Backspace drops the last character: "AB", backspace, "C" gives "AC", and on an empty line it
    // does nothing. Escape empties the line, so only the "D" typed after it remains. That string
    // is written in two pieces because D is a hex digit and would otherwise be read as part of the
    // \x1b escape.
    const Case cases[] = {
        {"ABCDEFGH\r", 8, "ABCDEFGH"},
        {"ABCDEFGHIJ\r", 8, "ABCDEFGH"},  // the rest is refused with a beep
        {"\r", 8, ""},
        {"AB\bC\r", 8, "AC"},
        {"\b\bX\r", 8, "X"},
        {"ABC\x1b"
         "D\r",
         8, "D"},
        {"x\x01y\r", 4, "xy"},          // control characters are not taken
        {"\xb1\xb2\r", 4, "\xb1\xb2"},  // half-width katakana bytes are
    };
    for (const Case& c : cases) {
        key_flush();
        type_bytes(c.typed);
        char buffer[256];
        // Filling the buffer with 'z' means the zero that ends the line must come from read_line.
        // The returned count leaves that zero out, so a buffer needs max + 1 bytes.
        std::memset(buffer, 'z', sizeof buffer);
        const int count = read_line(buffer, static_cast<std::int16_t>(c.max));
        EXPECT_EQ(count, static_cast<int>(std::strlen(c.line))) << "typed " << c.typed;
        EXPECT_STREQ(buffer, c.line) << "typed " << c.typed;
    }
}

TEST_F(KeyboardTest, ReadLineEchoesAtTheCursorAndBeepsWhenFull) {
    machine.text.cursor_col = 5;
    machine.text.cursor_row = 3;
    // C is the third character, backspace takes it away, and the byte 0xb1 fills the place again.
    // X then finds the line full and causes the single beep.
    type_bytes("ABC\b\xb1X\r");
    char buffer[4];
    EXPECT_EQ(read_line(buffer, 3), 3);
    EXPECT_STREQ(buffer, "AB\xb1");
    // The screen text is compared as UTF-8: two bytes for "AB" and three for the half-width
    // katakana make the five taken by substr.
    EXPECT_EQ(machine.text.text_from(5, 3).substr(0, 5), "ABｱ");
    EXPECT_EQ(machine.beep_count, 1);
}

}  // namespace
}  // namespace pela
