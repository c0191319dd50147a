/*
 * Exercises the text console through its calls and through escape sequences in printed strings,
 * and checks both of its results: the cells and cursor kept in machine.text, and the bytes sent
 * out to a console. The tests share the global machine, so each one places the cursor or sets the
 * state it depends on before it prints. bytes_sent records the outgoing bytes, while the other
 * tests read the cells back. Refused arguments must leave both sides as they were.
 */
#include <string>

#include "platform/text_output.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

using TextConsoleTest = testing::FreshMachine;

TEST_F(TextConsoleTest, LocatePlacesTheCursorAndRefusesOutside) {
    struct Case {
        int col, row, result, cursor_col, cursor_row;
    };
    // The order of the cases matters: the two refused positions expect the cursor at 12,3, where
    // the last accepted case left it.
    const Case cases[] = {
        {0, 0, 1, 0, 0},   {79, 24, 1, 79, 24}, {12, 3, 1, 12, 3},
        {80, 0, 0, 12, 3}, {0, 25, 0, 12, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locate(static_cast<std::int16_t>(c.col), static_cast<std::int16_t>(c.row)),
                  c.result)
            << "col=" << c.col << " row=" << c.row;
        EXPECT_EQ(machine.text.cursor_col, c.cursor_col) << "col=" << c.col << " row=" << c.row;
        EXPECT_EQ(machine.text.cursor_row, c.cursor_row) << "col=" << c.col << " row=" << c.row;
    }
}

// The bytes an operation sends to the console.
template <typename Operation>
std::string bytes_sent(Operation operation) {
    // The machine holds a pointer to this local string while the operation runs. It must be set
    // back to null before the function returns, or later output would be written to a string that
    // no longer exists.
    std::string sent;
    machine.console_record = &sent;
    operation();
    machine.console_record = nullptr;
    return sent;
}

TEST_F(TextConsoleTest, LocateSendsTwoDigitOneBasedRowThenColumn) {
    struct Case {
        int col, row;
        const char* sent;
    };
    // The console counts from one and the caller from zero, and the order is swapped. Column 8,
    // row 11 goes out as 12;09, with the leading zero kept. A refused position sends nothing at
    // all.
    const Case cases[] = {
        {0, 0, "\x1b[01;01H"},
        {79, 24, "\x1b[25;80H"},
        {8, 11, "\x1b[12;09H"},
        {80, 0, ""},
        {0, 25, ""},
        {-1, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytes_sent([&] {
                      locate(static_cast<std::int16_t>(c.col), static_cast<std::int16_t>(c.row));
                  }),
                  c.sent)
            << "col=" << c.col << " row=" << c.row;
}

TEST_F(TextConsoleTest, TextColorSendsTheResetThenStylePairAndColorDigit) {
    struct Case {
        int style, color;
        const char* sent;
    };
    // The colour digit is not the colour number: bit 0 counts 4, bit 1 counts 1 and bit 2 counts
    // 2. Colour 5 has bits 0 and 2, which gives 4 + 2 = 6, hence 36. Style bit 0 changes the tens
    // digit from 3 to 4, and style bit 1 changes the leading 0 to 5.
    const Case cases[] = {
        {0, 0, "\x1b[m\x1b[0;30m"},
        {0, 1, "\x1b[m\x1b[0;34m"},
        {0, 2, "\x1b[m\x1b[0;31m"},
        {0, 3, "\x1b[m\x1b[0;35m"},
        {0, 4, "\x1b[m\x1b[0;32m"},
        {0, 5, "\x1b[m\x1b[0;36m"},
        {0, 6, "\x1b[m\x1b[0;33m"},
        {0, 7, "\x1b[m\x1b[0;37m"},
        {1, 7, "\x1b[m\x1b[0;47m"},
        {2, 2, "\x1b[m\x1b[5;31m"},
        {3, 5, "\x1b[m\x1b[5;46m"},
        {0, 8, ""},
        {4, 1, ""},
        {-1, 1, ""},
        {0, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytes_sent([&] {
                      text_color(static_cast<std::int16_t>(c.style),
                                 static_cast<std::int16_t>(c.color));
                  }),
                  c.sent)
            << "style=" << c.style << " color=" << c.color;
}

TEST_F(TextConsoleTest, SwitchesSendTheirFixedSequences) {
    // The sense is inverted on the wire: switching off sends the sequence ending in h, switching
    // on the one ending in l.
    EXPECT_EQ(bytes_sent([] { text_cursor(0); }), "\x1b[>5h");
    EXPECT_EQ(bytes_sent([] { text_cursor(1); }), "\x1b[>5l");
    EXPECT_EQ(bytes_sent([] { function_key_line(0); }), "\x1b[>1h");
    EXPECT_EQ(bytes_sent([] { function_key_line(1); }), "\x1b[>1l");
    EXPECT_EQ(bytes_sent([] { clear_to_end(); }), "\x1b[0J");
    // An argument other than the two switch values is refused silently, so a capture stays empty.
    EXPECT_EQ(bytes_sent([] { function_key_line(-1); }), "");
    // A newline goes out as carriage return and line feed, which also brings the console back to
    // column 0.
    EXPECT_EQ(bytes_sent([] { put_char('\n'); }), "\r\n");
}

TEST_F(TextConsoleTest, TextColorSetsStyleAndColorOfLaterCells) {
    struct Case {
        int style, color, result;
        bool reverse, blink;
    };
    const Case cases[] = {
        {0, 7, 1, false, false}, {1, 7, 1, true, false},  {2, 2, 1, false, true},
        {3, 5, 1, true, true},   {0, 8, 0, false, false}, {4, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        // Colour 6 in style 0 is what a refused call must leave in force, so the last two cases
        // expect 6 again with neither reverse nor blink.
        text_color(0, 6);  // a known state before each case
        const int result =
            text_color(static_cast<std::int16_t>(c.style), static_cast<std::int16_t>(c.color));
        EXPECT_EQ(result, c.result) << "style=" << c.style << " color=" << c.color;
        locate(0, 0);
        // The attributes are stored in a cell when it is written, so a character has to be printed
        // before the effect can be read.
        put_string("x");
        const TextCell& cell = machine.text.at(0, 0);
        EXPECT_EQ(cell.color, c.result ? c.color : 6)
            << "style=" << c.style << " color=" << c.color;
        EXPECT_EQ(cell.reverse, c.result ? c.reverse : false) << "style=" << c.style;
        EXPECT_EQ(cell.blink, c.result ? c.blink : false) << "style=" << c.style;
    }
}

TEST_F(TextConsoleTest, WrapsAtColumn80AndScrollsAtTheBottomRow) {
    // With the function key line off, row 24 belongs to the scrolling text. If it were left on,
    // the bottom of the scrolling area would be row 23.
    function_key_line(0);
    locate(78, 24);
    put_string("ABC");
    // "AB" end row 24, which scrolled up to row 23; "C" starts the new bottom row.
    EXPECT_EQ(machine.text.text_from(78, 23), "AB");
    EXPECT_EQ(machine.text.text_from(0, 24).substr(0, 1), "C");
    EXPECT_EQ(machine.text.cursor_row, 24);
    EXPECT_EQ(machine.text.cursor_col, 1);
}

TEST_F(TextConsoleTest, WithTheFunctionKeyLineShownScrollingStopsAboveIt) {
    // Nothing here switches the function key line on, so the test relies on a fresh machine
    // showing it.
    locate(0, 0);
    put_string("top");
    locate(0, 23);
    put_string("last\n");
    // The newline on row 23 scrolls rows 0 to 23 up by one. The cursor therefore stays on row 23,
    // "last" is found on row 22, and row 24 remains blank.
    EXPECT_EQ(machine.text.cursor_row, 23);
    EXPECT_EQ(machine.text.text_from(0, 22).substr(0, 4), "last");
    EXPECT_EQ(machine.text.text_from(0, 0).substr(0, 3), "   ") << "row 0 scrolled away";
    EXPECT_EQ(machine.text.text_from(0, 24).substr(0, 4), "    ");
}

TEST_F(TextConsoleTest, WritingOverHalfAWideCharacterBlanksItsOtherHalf) {
    struct Case {
        int col;
        const char* over;
        const char* expected;
    };
    // "×" stands in cells 2 and 3 before each case.
    const Case cases[] = {
        {2, "a", "  a   "},
        {3, "b", "   b  "},
        {1, "Ｒ", " Ｒ   "},
        {3, "Ｒ", "   Ｒ "},
    };
    for (const Case& c : cases) {
        // This sequence clears what the previous case left behind.
        put_string("\x1b[2J");
        locate(2, 0);
        put_string("×");
        locate(static_cast<std::int16_t>(c.col), 0);
        put_string(c.over);
        const std::string row = machine.text.text_from(0, 0);
        // The comparison length is counted in bytes, because the row comes back as UTF-8 and a
        // wide character takes several bytes there.
        EXPECT_EQ(row.substr(0, std::string(c.expected).size()), c.expected) << "over at " << c.col;
        // The rule the plane keeps is that halves come in pairs: a left half is followed by its
        // right half, and a right half follows its left one.
        for (int col = 0; col < 8; ++col) {
            const CellPart part = machine.text.at(col, 0).part;
            if (part == CellPart::WideLeft) {
                EXPECT_EQ(machine.text.at(col + 1, 0).part, CellPart::WideRight) << "col " << col;
            }
            if (part == CellPart::WideRight) {
                EXPECT_EQ(machine.text.at(col - 1, 0).part, CellPart::WideLeft) << "col " << col;
            }
        }
    }
}

TEST_F(TextConsoleTest, NewlineMovesToTheStartOfTheNextLine) {
    locate(10, 2);
    put_string("a\nb");
    EXPECT_EQ(machine.text.text_from(10, 2).substr(0, 1), "a");
    // The "b" lands in column 0, not below the "a" in column 10.
    EXPECT_EQ(machine.text.text_from(0, 3).substr(0, 1), "b");
}

TEST_F(TextConsoleTest, FullWidthCharactersTakeTwoCellsAndWrapWhole) {
    locate(0, 0);
    put_string("×ｱ↑");
    EXPECT_EQ(machine.text.at(0, 0).part, CellPart::WideLeft);
    EXPECT_EQ(machine.text.at(1, 0).part, CellPart::WideRight);
    EXPECT_EQ(machine.text.at(2, 0).ch, U'ｱ');
    EXPECT_EQ(machine.text.at(3, 0).ch, U'↑');
    // "×" and "↑" take two cells each and the half-width "ｱ" takes one, so the cursor stops at 2 +
    // 1 + 2 = 5.
    EXPECT_EQ(machine.text.cursor_col, 5);
    // The 8 here is a count of bytes, 2 + 3 + 3 in UTF-8 for the three characters.
    EXPECT_EQ(machine.text.text_from(0, 0).substr(0, 8), "×ｱ↑");

    locate(79, 5);
    put_string("Ｒ");  // no room for two cells in column 79: it goes to the next row
    EXPECT_EQ(machine.text.at(79, 5).ch, U' ');
    EXPECT_EQ(machine.text.at(0, 6).ch, U'Ｒ');
}

TEST_F(TextConsoleTest, ClearsAndSwitches) {
    locate(5, 5);
    put_string("hello");
    // Clearing starts at the cursor's own cell: from column 7 it removes "llo" and keeps "he" in
    // columns 5 and 6.
    locate(7, 5);
    clear_to_end();
    EXPECT_EQ(machine.text.text_from(5, 5).substr(0, 5), "he   ");
    put_string("\x1b[2J");
    EXPECT_EQ(machine.text.text_from(5, 5).substr(0, 2), "  ");
    // The clear sequence also brings the cursor home, unlike clear_to_end, which is given no
    // position to move to.
    EXPECT_EQ(machine.text.cursor_col, 0);
    EXPECT_EQ(machine.text.cursor_row, 0);

    text_cursor(0);
    function_key_line(0);
    EXPECT_FALSE(machine.text.cursor_visible);
    EXPECT_FALSE(machine.text.function_key_line);
    text_cursor(1);
    function_key_line(1);
    EXPECT_TRUE(machine.text.cursor_visible);
    EXPECT_TRUE(machine.text.function_key_line);
    // A value that is neither 0 nor 1 is refused with a 0 result, whereas hiding the text plane is
    // an accepted call and returns 1.
    EXPECT_EQ(text_cursor(2), 0);
    EXPECT_EQ(text_display(0), 1);
    EXPECT_FALSE(machine.text_shown);
}

TEST_F(TextConsoleTest, BellBeepsWithoutTakingACell) {
    locate(0, 0);
    put_string("\x07");
    EXPECT_EQ(machine.beep_count, 1);
    EXPECT_EQ(machine.text.cursor_col, 0);
}

// A cursor sequence with more digits than any number holds (as a file name
// printed on the screen can carry) puts the cursor at the edge, wherever a
// wrapped-around number would have put it.
TEST_F(TextConsoleTest, OverlongNumbersInASequenceStopAtTheEdge) {
    // 2^32 * 10^10 + 10: wrapped to 32 bits it would read as row 10.
    put_string("\x1b[42949672960000000010;3H");
    EXPECT_EQ(machine.text.cursor_row, 24);
    // The column is parsed separately from the overlong row, so its 3 still means column 2 counted
    // from zero.
    EXPECT_EQ(machine.text.cursor_col, 2);
    put_string("x");
    EXPECT_EQ(machine.text.at(2, 24).ch, U'x');
}

TEST_F(TextConsoleTest, BytesFromOutsideAreShownNeverObeyed) {
    struct Case {
        const char* what;
        std::string bytes, shown;
    };
    // A control byte becomes a caret and the character whose code differs by 0x40: escape, 0x1B,
    // gives 0x5B, which is "[", and DEL, 0x7F, gives 0x3F, which is "?". Bytes of 0x80 and above
    // pass unchanged, as the Shift-JIS and katakana cases show.
    const Case cases[] = {
        {"plain", "/home/Ann/Dolls/", "/home/Ann/Dolls/"},
        {"a clear of the screen", "/a\x1b[2J/", "/a^[[2J/"},
        {"cursor home, bell, line ends, tab, back-space", "\x1b[H\a\r\n\t\b", "^[[H^G^M^J^I^H"},
        {"NUL-free ends of the control range, and DEL", "\x01\x1f\x7f", "^A^_^?"},
        {"UTF-8 kept", "人形/ｷｽ", "人形/ｷｽ"},
        {"Shift-JIS kept (trail bytes are never controls)", "\x90\x6c\x8c\x60", "\x90\x6c\x8c\x60"},
        {"half-width katakana byte kept", "\xb1\xdf", "\xb1\xdf"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_text(c.bytes), c.shown) << c.what;

    // On the plane: the text before it stays, no beep, the substitute shows.
    locate(0, 3);
    // This word would vanish if the clear sequence inside the next string were carried out.
    put_string("KEEP");
    locate(0, 5);
    put_string(shown_text("/a\x1b[2J\x07\x1b*/"));
    EXPECT_EQ(machine.beep_count, 0);
    EXPECT_EQ(machine.text.at(0, 3).ch, U'K');
    const std::u32string expected = U"/a^[[2J^G^[*/";
    // Each expected character is ASCII and fills one cell, so its index is also its column.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(machine.text.at(static_cast<int>(i), 5).ch, expected[i]) << "column " << i;
}

}  // namespace
}  // namespace pela
