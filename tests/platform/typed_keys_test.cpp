#include "platform/sdl/typed_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace pela {
namespace {

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) out += std::string{digits[c >> 4], digits[c & 15], ' '};
    return out;
}

TEST(TypedKeysTest, HostTextBecomesDosBufferBytes) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"ABC_09", "ABC_09"},
        {"ｱｲｳ", "\xB1\xB2\xB3"},
        {"｡ﾟ", "\xA1\xDF"},                      // both ends of the katakana bytes
        {"アイウ。ー", "\xB1\xB2\xB3\xA1\xB0"},  // full width typed through an input method
        {"ガ", ""},                              // no one-byte form
        {"a漢b", "ab"},
        {"é", ""},
        {"\xE3\x82", ""},  // cut short
        {"\xFFx", "x"},    // not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(hex(dos_bytes_from_text(c.text)), hex(c.bytes)) << c.text;
}

TEST(TypedKeysTest, KeysTypeControlBytesAndTerminalSequences) {
    struct Case {
        TypingKey key;
        char letter;
        bool ctrl, child;
        std::string bytes;
    };
    const Case cases[] = {
        {TypingKey::Return, 0, false, false, "\r"},
        {TypingKey::Escape, 0, false, false, "\x1b"},
        {TypingKey::Backspace, 0, false, false, "\x08"},
        {TypingKey::Backspace, 0, false, true, "\x7f"},
        {TypingKey::Tab, 0, false, false, ""},
        {TypingKey::Tab, 0, false, true, "\t"},
        {TypingKey::Up, 0, false, false, ""},
        {TypingKey::Up, 0, false, true, "\x1b[A"},
        {TypingKey::Left, 0, false, true, "\x1b[D"},
        {TypingKey::Delete, 0, false, true, "\x1b[3~"},
        {TypingKey::PageDown, 0, false, true, "\x1b[6~"},
        {TypingKey::F1, 0, false, true, "\x1bOP"},
        {TypingKey::F10, 0, false, true, "\x1b[21~"},
        {TypingKey::Letter, 'c', true, false, ""},  // CTRL+C does nothing in the program
        {TypingKey::Letter, 'c', true, true, "\x03"},
        {TypingKey::Letter, 'a', true, true, "\x01"},
        {TypingKey::Letter, 'z', true, true, "\x1a"},
        {TypingKey::Letter, '[', true, true, "\x1b"},
        {TypingKey::Letter, 'a', false, true, ""},  // plain letters come as text
        {TypingKey::None, 0, true, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(typed_bytes_for_key(c.key, c.letter, c.ctrl, c.child)), hex(c.bytes))
            << "key=" << static_cast<int>(c.key) << " letter=" << c.letter << " ctrl=" << c.ctrl
            << " child=" << c.child;
}

// A host that lets CTRL go before ESC, 6 ms after pressing ESC (as a quick
// tap or a scripted chord does): neither key may count as let go while the
// other is still held, and both go at the same moment, 50 ms after ESC.
TEST(TypedKeysTest, ChordIsLetGoTogether) {
    ReleaseHold hold;
    hold.pressed(1000000);  // CTRL
    hold.pressed(1006000);  // ESC
    struct Case {
        std::uint64_t now_us;
        bool may_release;
    };
    const Case cases[] = {
        {1013000, false},  // CTRL let go by the host
        {1050000, false},  // 50 ms after CTRL, ESC still held
        {1055999, false},
        {1056000, true},  // 50 ms after ESC: both go
    };
    for (const Case& c : cases) EXPECT_EQ(hold.may_release(c.now_us), c.may_release) << c.now_us;
}

TEST(TypedKeysTest, QuickTapIsHeldAndFocusLossLetsGo) {
    ReleaseHold hold;
    EXPECT_TRUE(hold.may_release(0));  // nothing pressed yet
    hold.pressed(2000000);
    EXPECT_FALSE(hold.may_release(2010000));
    EXPECT_TRUE(hold.may_release(2050000));
    hold.pressed(3000000);
    hold.clear();
    EXPECT_TRUE(hold.may_release(3000001));
}

}  // namespace
}  // namespace pela
