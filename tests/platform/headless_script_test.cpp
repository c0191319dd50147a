#include <string>
#include <vector>

#include "app/headless_runner.h"
#include "platform/headless/script.h"
#include "platform/key_codes.h"
#include "support/fresh_machine.h"

namespace pela::headless {
namespace {

using namespace std::string_literals;

struct Expected {
    Command command;
    std::vector<long> numbers;
    std::string text = {};
    std::string field = {};
};

std::string describe(const ScriptLine& line) {
    std::string out = "command " + std::to_string(static_cast<int>(line.command)) + " numbers";
    for (long n : line.numbers) out += " " + std::to_string(n);
    return out + " text \"" + line.text + "\" field " + line.field;
}

TEST(ScriptParser, GoodLines) {
    struct Case {
        std::string source;
        std::vector<Expected> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"# only a comment\n\n   \n", {}},
        {"wait 100", {{Command::Wait, {100}}}},
        {"wait 0 # no time at all", {{Command::Wait, {0}}}},
        {"  wait\t25\r\n", {{Command::Wait, {25}}}},
        {"wait-text \"PELA\"", {{Command::WaitText, {5000}, "PELA"}}},
        {"wait-text \"a b\" 30", {{Command::WaitText, {30}, "a b"}}},
        {"move -5 700", {{Command::Move, {-5, 700}}}},
        {"press left\nrelease right", {{Command::Press, {0}}, {Command::Release, {1}}}},
        {"click 10 20",
         {{Command::Move, {10, 20}},
          {Command::Press, {0}},
          {Command::Wait, {40}},
          {Command::Release, {0}},
          {Command::Wait, {40}}}},
        {"click 1 2 right",
         {{Command::Move, {1, 2}},
          {Command::Press, {1}},
          {Command::Wait, {40}},
          {Command::Release, {1}},
          {Command::Wait, {40}}}},
        {"keydown CTRL\nkeyup KP7",
         {{Command::KeyDown, {key::Ctrl}}, {Command::KeyUp, {key::Keypad7}}}},
        {"tap ESC",
         {{Command::KeyDown, {key::Esc}},
          {Command::Wait, {60}},
          {Command::KeyUp, {key::Esc}},
          {Command::Wait, {60}}}},
        {"tap 0 300",
         {{Command::KeyDown, {key::Digit0}},
          {Command::Wait, {300}},
          {Command::KeyUp, {key::Digit0}},
          {Command::Wait, {60}}}},
        {"keydown Z\nkeydown 9\nkeydown HELP",
         {{Command::KeyDown, {key::Z}},
          {Command::KeyDown, {key::Digit1 + 8}},
          {Command::KeyDown, {key::Help}}}},
        {R"(type "A\r\n\t\"\\")", {{Command::Type, {}, "A\r\n\t\"\\"}}},
        {"type \"ｱｲ\"", {{Command::Type, {}, "\xb1\xb2"}}},
        {"type \"アイ。ン゜\"", {{Command::Type, {}, "\xb1\xb2\xa1\xdd\xdf"}}},
        {"type \"x\xe2\x86\x91y\"", {{Command::Type, {}, "xy"}}},  // "↑" has no single byte
        {R"(type "\xb1\xC2\xb1\x00")", {{Command::Type, {}, "\xb1\xc2\xb1\x00"s}}},
        {"expect-pixel 639 399 15", {{Command::ExpectPixel, {639, 399, 15}}}},
        {"expect-rect 0 0 10 10 3", {{Command::ExpectRect, {0, 0, 10, 10, 3}}}},
        {"expect-text 56 0 \"X=000\"", {{Command::ExpectText, {56, 0}, "X=000"}}},
        {"expect-text 0 0 \"×\\x41\"", {{Command::ExpectText, {0, 0}, "×A"}}},
        {"expect-state tool -1", {{Command::ExpectState, {-1}, "", "tool"}}},
        {"expect-state protect[15] 1", {{Command::ExpectState, {1}, "", "protect[15]"}}},
        {"expect-state palettes[9].b[15] 10",
         {{Command::ExpectState, {10}, "", "palettes[9].b[15]"}}},
        {"expect-string work_dir \"/tmp/\"", {{Command::ExpectString, {}, "/tmp/", "work_dir"}}},
        {"expect-palette 7 10 10 10", {{Command::ExpectPalette, {7, 10, 10, 10}}}},
        {"expect-mouse 0 8", {{Command::ExpectMouse, {0, 8}}}},
        {"expect-file A.CEL", {{Command::ExpectFile, {-1}, "A.CEL"}}},
        {"expect-file \"B C.KCF\" 32", {{Command::ExpectFile, {32}, "B C.KCF"}}},
        {"expect-no-file PELACOPY.TMP", {{Command::ExpectNoFile, {}, "PELACOPY.TMP"}}},
        {"save-pixels p.bin\nsave-pixels q.bin 1",
         {{Command::SavePixels, {0}, "p.bin"}, {Command::SavePixels, {1}, "q.bin"}}},
        {"expect-display text off\nexpect-display graphics on",
         {{Command::ExpectDisplay, {1, 0}}, {Command::ExpectDisplay, {0, 1}}}},
        {"save-screen s.png\nsave-text t.txt",
         {{Command::SaveScreen, {}, "s.png"}, {Command::SaveText, {}, "t.txt"}}},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = parse_script(c.source);
        ASSERT_FALSE(parsed.error) << c.source << ": " << parsed.error.value_or("");
        ASSERT_EQ(parsed.lines.size(), c.lines.size()) << c.source;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const ScriptLine& got = parsed.lines[i];
            const Expected& want = c.lines[i];
            const bool same = got.command == want.command && got.numbers == want.numbers &&
                              got.text == want.text && got.field == want.field;
            EXPECT_TRUE(same) << c.source << " line " << i << ": " << describe(got);
        }
    }
}

TEST(ScriptParser, TypeGivesEveryKatakanaItsByte) {
    // Half-width and full-width forms in byte order 0xA1..0xDF.
    const std::string half = "｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
    const std::string full =
        "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘ"
        "ホマミムメモヤユヨラリルレロワン゛゜";
    std::string bytes;
    for (int b = 0xA1; b <= 0xDF; ++b) bytes.push_back(static_cast<char>(b));
    for (const std::string& text : {half, full}) {
        const ParseResult parsed = parse_script("type \"" + text + "\"");
        ASSERT_FALSE(parsed.error) << text;
        ASSERT_EQ(parsed.lines.size(), 1u);
        EXPECT_EQ(parsed.lines[0].text, bytes) << text;
    }
}

TEST(ScriptParser, LinesAreNumberedFromTheFile) {
    const ParseResult parsed = parse_script("# head\n\nwait 1\n  # x\ntap A\n");
    ASSERT_EQ(parsed.lines.size(), 5u);
    EXPECT_EQ(parsed.lines[0].line_number, 3);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(parsed.lines[i].line_number, 5);
}

TEST(ScriptParser, BadLines) {
    struct Case {
        std::string source;
        int line;
        std::string reason;
    };
    const Case cases[] = {
        {"jump 3", 1, "unknown command 'jump'"},
        {"wait 1\ntap ENTER", 2, "unknown key 'ENTER'"},
        {"keydown a", 1, "unknown key 'a'"},
        {"keydown", 1, "needs a key name"},
        {"tap KP10", 1, "unknown key 'KP10'"},
        {"wait", 1, "'wait' needs 1 number(s)"},
        {"wait ten", 1, "expected a number"},
        {"wait 10ms", 1, "expected a number"},
        {"wait 1.5", 1, "expected a number"},
        {"wait 99999999999999999999999", 1, "number out of range"},
        {"wait -5", 1, "cannot be negative"},
        {"wait-text \"x\" -1", 1, "cannot be negative"},
        {"tap A -60", 1, "cannot be negative"},
        {"wait 10 20", 1, "unexpected text after the command"},
        {"move 10", 1, "'move' needs 2 number(s)"},
        {"click 10 20 middle", 1, "expected left or right"},
        {"press", 1, "expected left or right"},
        {"expect-pixel 1 2", 1, "needs 3 number(s)"},
        {"expect-rect 1 2 3 4", 1, "needs 5 number(s)"},
        {"expect-text 1 2 X", 1, "expected a string in double quotes"},
        {"expect-text 1 2 \"open", 1, "unterminated string"},
        {"expect-text 1 2 \"ends in \\", 1, "unterminated string"},
        {"type \"\\q\"", 1, "unknown escape \\q"},
        {"type \"\\x4\"", 1, "\\x needs two hexadecimal digits"},
        {"type \"\\xg0\"", 1, "\\x needs two hexadecimal digits"},
        {"type \"a\" \"b\"", 1, "unexpected text after the command"},
        {"expect-state colour 3", 1, "unknown state field 'colour'"},
        {"expect-state protect[16] 1", 1, "unknown state field 'protect[16]'"},
        {"expect-state protect[-1] 1", 1, "unknown state field"},
        {"expect-state palettes[10].r[0] 1", 1, "unknown state field"},
        {"expect-state palettes[0].x[0] 1", 1, "unknown state field"},
        {"expect-state palettes[0].r[16] 1", 1, "unknown state field"},
        {"expect-state protect[1]x 1", 1, "unknown state field"},
        {"expect-state tool", 1, "needs 1 number(s)"},
        {"expect-string home \"x\"", 1, "unknown string field 'home'"},
        {"expect-file", 1, "needs a path"},
        {"save-pixels p.bin 2", 1, "the page is 0 or 1"},
        {"expect-display text", 1, "expected graphics or text, then on or off"},
        {"expect-display picture on", 1, "expected graphics or text, then on or off"},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = parse_script(c.source);
        ASSERT_TRUE(parsed.error) << c.source;
        EXPECT_EQ(parsed.error_line, c.line) << c.source;
        EXPECT_NE(parsed.error->find(c.reason), std::string::npos)
            << c.source << ": " << *parsed.error;
    }
}

using RunScriptTest = pela::testing::FreshMachine;

TEST_F(RunScriptTest, ExitStatusesAndWhereTheMessageGoes) {
    struct Case {
        std::string source;
        int status;
        std::string message;  // on standard error
    };
    const Case cases[] = {
        {"wait 100\n", 0, ""},
        {"wait 100\nkeydown CTRL\ntap ESC\nwait 500\n", 0, ""},
        {"wait 100\nexpect-state info_col 55\n", 3,
         "test.pela:2: expected info_col = 55, found 56"},
        {"wait 100\nkeydown CTRL\ntap ESC\nwait 500\nexpect-state info_col 1\n", 3,
         "test.pela:5: "},
        {"wait 100\nkeydown CTRL\ntap ESC\nexpect-palette 0 0 0 0\n", 0, ""},
        {"wait 10\nwait-text \"no such text\" 200\n", 3,
         "test.pela:2: expected text \"no such text\""},
        {"keydown CTRL\ntap ESC\nwait-text \"X=000\" 1000\n", 3, "test.pela:3: "},
        {"wait 100\nexpect-display text on\nexpect-display graphics on\n", 0, ""},
        {"wait 100\nexpect-display text off\n", 3,
         "test.pela:2: expected the text layer hidden, found it shown"},
        {"wait 100\ntap NOKEY\n", 4, "test.pela:2: unknown key 'NOKEY'"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.script_name = "test.pela";
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        const int status = run_script(c.source, options);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.source << err;
        if (c.message.empty()) {
            EXPECT_EQ(err, "") << c.source;
        } else {
            EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.source << ": " << err;
        }
        reset_machine(&backend);
        reset_editor_state();
    }
}

}  // namespace
}  // namespace pela::headless
