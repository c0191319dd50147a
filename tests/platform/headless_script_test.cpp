/*
 * Checks the script language of the headless runner, first its parser and then whole runs.
 * parse_script() turns source text into a flat list of ScriptLine records, with shorthand commands
 * expanded and included files merged in, or gives one error with its file, line and reason. The
 * parser tests compare those records or errors with tables, mostly with included files served from
 * a map in memory. The run tests pass source to run_script() and compare the exit status and the
 * text on standard error, which needs a fresh machine and editor state for each script.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless_runner.h"
#include "platform/headless/script.h"
#include "platform/key_codes.h"
#include "support/fresh_machine.h"

namespace pela::headless {
namespace {

using namespace std::string_literals;

// Parses with the editor's state fields; included files come from `files`.
ParseResult parse(const std::string& source, const std::map<std::string, std::string>& files = {}) {
    ParseOptions options;
    options.script_name = "test.pela";
    options.fields = editor_state_fields();
    // Stands in for the disk. A path that is not in the map gives nullopt, which the parser
    // reports as "cannot read". The map is captured by reference, which is enough as the options
    // do not outlive this call.
    options.read_file = [&files](const std::string& path) -> std::optional<std::string> {
        const auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
    return parse_script(source, options);
}

// What one parsed line should hold. The defaults let a case stop at the last member it needs, so a
// field name without text needs an empty string before it, as in {"expect-state", {-1}, "",
// "tool"}.
struct Expected {
    std::string_view command;
    std::vector<long> numbers;
    std::string text = {};
    std::string field = {};
    std::vector<std::string> rows = {};
};

// Puts all compared members on one line for the failure message, since the test compares them as a
// single yes or no.
std::string describe(const ScriptLine& line) {
    std::string out = std::string(line.name()) + " numbers";
    for (long n : line.numbers) out += " " + std::to_string(n);
    out += " text \"" + line.text + "\" field " + line.field + " rows";
    for (const std::string& row : line.rows) out += " " + row;
    return out;
}

TEST(ScriptParser, GoodLines) {
    struct Case {
        std::string source;
        std::vector<Expected> lines;
    };
    // Shorthands become plain commands: click gives move, press, wait 40, release, wait 40, and
    // tap gives keydown, wait 60, keyup, wait 60. A number after tap replaces the first wait
    // alone, so "tap 0 300" waits 300 and then 60. Left out numbers are filled in: 5000 for
    // wait-text, -1 for the size in expect-file, 0 for save-pixels. expect-display stores the
    // layer, then the state, so "text off" is {1, 0}. Typed text becomes single bytes, while
    // expect-text keeps its UTF-8.
    const Case cases[] = {
        {"", {}},
        {"# only a comment\n\n   \n", {}},
        {"wait 100", {{"wait", {100}}}},
        {"wait 0 # no time at all", {{"wait", {0}}}},
        {"  wait\t25\r\n", {{"wait", {25}}}},
        {"wait-text \"PELA\"", {{"wait-text", {5000}, "PELA"}}},
        {"wait-text \"a b\" 30", {{"wait-text", {30}, "a b"}}},
        {"move -5 700", {{"move", {-5, 700}}}},
        {"press left\nrelease right", {{"press", {0}}, {"release", {1}}}},
        {"click 10 20",
         {{"move", {10, 20}}, {"press", {0}}, {"wait", {40}}, {"release", {0}}, {"wait", {40}}}},
        {"click 1 2 right",
         {{"move", {1, 2}}, {"press", {1}}, {"wait", {40}}, {"release", {1}}, {"wait", {40}}}},
        {"keydown CTRL\nkeyup KP7", {{"keydown", {key::Ctrl}}, {"keyup", {key::Keypad7}}}},
        {"tap ESC",
         {{"keydown", {key::Esc}}, {"wait", {60}}, {"keyup", {key::Esc}}, {"wait", {60}}}},
        {"tap 0 300",
         {{"keydown", {key::Digit0}}, {"wait", {300}}, {"keyup", {key::Digit0}}, {"wait", {60}}}},
        {"keydown Z\nkeydown 9\nkeydown HELP",
         {{"keydown", {key::Z}}, {"keydown", {key::Digit1 + 8}}, {"keydown", {key::Help}}}},
        {R"(type "A\r\n\t\"\\")", {{"type", {}, "A\r\n\t\"\\"}}},
        {"type \"ｱｲ\"", {{"type", {}, "\xb1\xb2"}}},
        {"type \"アイ。ン゜\"", {{"type", {}, "\xb1\xb2\xa1\xdd\xdf"}}},
        {"type \"x\xe2\x86\x91y\"", {{"type", {}, "xy"}}},  // "↑" has no single byte
        {R"(type "\xb1\xC2\xb1\x00")", {{"type", {}, "\xb1\xc2\xb1\x00"s}}},
        {"expect-pixel 639 399 15", {{"expect-pixel", {639, 399, 15}}}},
        {"expect-rect 0 0 10 10 3", {{"expect-rect", {0, 0, 10, 10, 3}}}},
        {"expect-text 56 0 \"X=000\"", {{"expect-text", {56, 0}, "X=000"}}},
        {"expect-text 0 0 \"×\\x41\"", {{"expect-text", {0, 0}, "×A"}}},
        {"expect-state tool -1", {{"expect-state", {-1}, "", "tool"}}},
        {"expect-state protect[15] 1", {{"expect-state", {1}, "", "protect[15]"}}},
        {"expect-state palettes[9].b[15] 10", {{"expect-state", {10}, "", "palettes[9].b[15]"}}},
        {"expect-string work_dir \"/tmp/\"", {{"expect-string", {}, "/tmp/", "work_dir"}}},
        {"expect-palette 7 10 10 10", {{"expect-palette", {7, 10, 10, 10}}}},
        {"expect-mouse 0 8", {{"expect-mouse", {0, 8}}}},
        {"expect-file A.CEL", {{"expect-file", {-1}, "A.CEL"}}},
        {"expect-file \"B C.KCF\" 32", {{"expect-file", {32}, "B C.KCF"}}},
        {"expect-no-file PELACOPY.TMP", {{"expect-no-file", {}, "PELACOPY.TMP"}}},
        {"save-pixels p.bin\nsave-pixels q.bin 1",
         {{"save-pixels", {0}, "p.bin"}, {"save-pixels", {1}, "q.bin"}}},
        {"expect-display text off\nexpect-display graphics on",
         {{"expect-display", {1, 0}}, {"expect-display", {0, 1}}}},
        {"save-screen s.png\nsave-text t.txt",
         {{"save-screen", {}, "s.png"}, {"save-text", {}, "t.txt"}}},
        {"expect-pixels 1 2\n0aF\n  10f # the second row\nwait 5",
         {{"expect-pixels", {1, 2}, "", "", {"0aF", "10f"}}, {"wait", {5}}}},
        {"expect-pixels 0 399\n5\n\nexpect-pixels 3 4 # two\n12\n34\n",
         {{"expect-pixels", {0, 399}, "", "", {"5"}},
          {"expect-pixels", {3, 4}, "", "", {"12", "34"}}}},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = parse(c.source);
        ASSERT_FALSE(parsed.error) << c.source << ": " << parsed.error.value_or("");
        // Has to stop the test on a mismatch, because the loop below indexes parsed.lines by the
        // expected count.
        ASSERT_EQ(parsed.lines.size(), c.lines.size()) << c.source;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const ScriptLine& got = parsed.lines[i];
            const Expected& want = c.lines[i];
            const bool same = got.name() == want.command && got.numbers == want.numbers &&
                              got.text == want.text && got.field == want.field &&
                              got.rows == want.rows;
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
    // The counter is an int because these values do not fit a signed char; the cast then keeps the
    // byte itself.
    for (int b = 0xA1; b <= 0xDF; ++b) bytes.push_back(static_cast<char>(b));
    for (const std::string& text : {half, full}) {
        const ParseResult parsed = parse("type \"" + text + "\"");
        ASSERT_FALSE(parsed.error) << text;
        ASSERT_EQ(parsed.lines.size(), 1u);
        EXPECT_EQ(parsed.lines[0].text, bytes) << text;
    }
}

TEST(ScriptParser, LinesAreNumberedFromTheFile) {
    const ParseResult parsed = parse("# head\n\nwait 1\n  # x\ntap A\n");
    ASSERT_EQ(parsed.lines.size(), 5u);
    EXPECT_EQ(parsed.lines[0].line_number, 3);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(parsed.lines[i].line_number, 5);
}

// Included files, found relative to the file that includes them.
const std::map<std::string, std::string> kIncludedFiles = {
    {"lib/open.pelainc", "tap ESC\n# then\nmove 1 2\n"},
    {"lib/nested.pelainc", "wait 7\ninclude open.pelainc\n"},
    {"lib/self.pelainc", "wait 1\ninclude self.pelainc\n"},
    {"lib/a.pelainc", "include b.pelainc\n"},
    {"lib/b.pelainc", "include ../lib/a.pelainc\n"},
    {"lib/top.pelainc", "include ../test.pela\n"},
    {"lib/bad.pelainc", "wait 1\nwait x\n"},
};

// Each parsed line as "FILE:LINE name", in order.
std::vector<std::string> origins(const ParseResult& parsed) {
    // Uses the name the parser stored for the source, so the results also show how an include path
    // was resolved, for example "./lib/open.pelainc" as "lib/open.pelainc".
    std::vector<std::string> out;
    for (const ScriptLine& line : parsed.lines)
        out.push_back(line.source->name + ":" + std::to_string(line.line_number) + " " +
                      std::string(line.name()));
    return out;
}

TEST(ScriptParser, IncludeTakesTheLinesOfAnotherFile) {
    struct Case {
        std::string source;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> open = {"lib/open.pelainc:1 keydown", "lib/open.pelainc:1 wait",
                                           "lib/open.pelainc:1 keyup", "lib/open.pelainc:1 wait",
                                           "lib/open.pelainc:3 move"};
    // Joins two expected lists. `first` is taken by value, so `open` stays unchanged and can be
    // used in several cases.
    auto then = [](std::vector<std::string> first, const std::vector<std::string>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    // After an include the numbering goes on in the outer file, so the wait is test.pela:2.
    // Including one file twice in a row is allowed, as the first has ended before the second
    // begins. In nested.pelainc the path "open.pelainc" is looked up in lib, not beside test.pela.
    const Case cases[] = {
        {"include lib/open.pelainc\nwait 3", then(open, {"test.pela:2 wait"})},
        {"include \"lib/open.pelainc\" # quoted", open},
        {"include lib/open.pelainc\ninclude ./lib/open.pelainc", then(open, open)},
        {"include lib/nested.pelainc", then({"lib/nested.pelainc:1 wait"}, open)},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = parse(c.source, kIncludedFiles);
        ASSERT_FALSE(parsed.error) << c.source << ": " << parsed.error.value_or("");
        EXPECT_EQ(origins(parsed), c.lines) << c.source;
    }
}

TEST(ScriptParser, BadIncludes) {
    struct Case {
        std::string source;
        std::string file;  // where the error is reported
        int line;
        std::string reason;
    };
    std::map<std::string, std::string> files = kIncludedFiles;
    // A chain in which each file includes the next. It is longer than the limit, so the depth
    // error comes before the chain runs out at deep20, which is not in the map.
    for (int i = 0; i < 20; ++i)
        files["deep" + std::to_string(i)] = "include deep" + std::to_string(i + 1);
    const Case cases[] = {
        {"include", "test.pela", 1, "'include' needs a path"},
        {"include lib/open.pelainc wait", "test.pela", 1, "unexpected text after the command"},
        {"wait 1\ninclude lib/none.pelainc", "test.pela", 2, "cannot read 'lib/none.pelainc'"},
        {"include lib/bad.pelainc", "lib/bad.pelainc", 2, "expected a number"},
        {"include lib/self.pelainc", "lib/self.pelainc", 2, "'lib/self.pelainc' includes itself"},
        {"include lib/a.pelainc", "lib/b.pelainc", 1, "'lib/a.pelainc' includes itself"},
        {"include lib/top.pelainc", "lib/top.pelainc", 1, "'test.pela' includes itself"},
        {"include deep0", "deep15", 1, "includes nested deeper than 16"},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = parse(c.source, files);
        ASSERT_TRUE(parsed.error) << c.source;
        EXPECT_EQ(parsed.error_file, c.file) << c.source;
        EXPECT_EQ(parsed.error_line, c.line) << c.source;
        EXPECT_NE(parsed.error->find(c.reason), std::string::npos)
            << c.source << ": " << *parsed.error;
    }
}

TEST(ScriptParser, IncludeReadsOnlyARegularFileFromDisk) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("pela-include-disk-" + std::to_string(::getpid()));
    // A directory with the name of an include file: the path exists, but reading it as a script
    // has to fail.
    std::filesystem::create_directories(folder / "folder.pelainc");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // parser reads it.
    std::ofstream(folder / "file.pelainc") << "wait 5\n";
    // read_file is left unset here, so the parser uses its own reading from disk. The script name
    // carries the full folder path, since includes are looked up relative to it.
    ParseOptions options;
    options.script_name = (folder / "test.pela").string();
    const ParseResult good = parse_script("include file.pelainc\n", options);
    const ParseResult bad = parse_script("include folder.pelainc\n", options);
    // Removed before the assertions, because a failing ASSERT returns at once and would leave the
    // folder behind.
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(good.error) << *good.error;
    ASSERT_EQ(good.lines.size(), 1u);
    EXPECT_EQ(good.lines[0].numbers, std::vector<long>{5});
    ASSERT_TRUE(bad.error);
    EXPECT_NE(bad.error->find("cannot read"), std::string::npos) << *bad.error;
}

TEST(ScriptParser, BadLines) {
    struct Case {
        std::string source;
        int line;
        std::string reason;
    };
    // The index cases sit just past the good ones in GoodLines: protect[15] and palettes[9] parse,
    // protect[16] and palettes[10] do not. Number and string fields are looked up apart, so `tool`
    // is unknown to expect-string. Missing pixel rows are reported at the command, but a row of
    // the wrong width at its own line, here 5. A blank line ends the rows, so the "0" after it is
    // read as a command.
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
        {"save-pixels p.bin 2", 1, "expected 0 or 1"},
        {"expect-display text", 1, "expected off or on"},
        {"expect-display picture on", 1, "expected graphics or text"},
        {"expect-state protect[] 1", 1, "unknown state field"},
        {"expect-state protect[99999999999] 1", 1, "unknown state field"},
        {"expect-state palettes[1].r[2]x 1", 1, "unknown state field"},
        {"expect-state cel_name 1", 1, "unknown state field 'cel_name'"},
        {"expect-string tool \"0\"", 1, "unknown string field 'tool'"},
        {"expect-pixels 1 2", 1, "'expect-pixels' needs rows of hex digits"},
        {"expect-pixels 1 2\n01g", 1, "'expect-pixels' needs rows of hex digits"},
        {"expect-pixels 1\n0", 1, "'expect-pixels' needs 2 number(s)"},
        {"expect-pixels 1 2 3\n0", 1, "unexpected text after the command"},
        {"wait 1\nexpect-pixels 1 2\n012\n345\n01", 5, "a row of 3 pixels, as the first"},
        {"expect-pixels 0 0\n5\n\n0", 4, "unknown command '0'"},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = parse(c.source);
        // Stops here when there is no error, as the checks below read through the optional.
        ASSERT_TRUE(parsed.error) << c.source;
        EXPECT_EQ(parsed.error_line, c.line) << c.source;
        // A search, not a comparison, so a case can name just the telling part of the message.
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
        {"wait 100\nexpect-pixels 0 0\n000\n000\n", 0, ""},
        {"wait 100\nexpect-pixels 0 0\n000\n050\n00f\n", 3,
         "test.pela:4: expected pixel (1, 1) colour 5, found 0\n"},
        {"wait 100\nexpect-pixels 638 399\n000\n", 3, "test.pela:2: expected the pixels on"},
        {"wait 100\nkeydown CTRL\ntap ESC\nwait 500\nexpect-pixels 0 0\n1\n", 3,
         "test.pela:6: expected pixel (0, 0) colour 1, found 0"},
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
        // An empty message means nothing may be printed on standard error, which is stricter than
        // the prefix test below, since an empty prefix would match whatever was printed.
        if (c.message.empty()) {
            EXPECT_EQ(err, "") << c.source;
        } else {
            // rfind() with position 0 can match at the start alone, so this is a prefix test: the
            // message must come first, and more text may follow.
            EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.source << ": " << err;
        }
        // A script leaves keys down and the editor in some state, for example CTRL after "keydown
        // CTRL". Both resets are needed so that the next case does not begin with them; the
        // fixture sets up just once for the whole table.
        reset_machine(&backend);
        reset_editor_state();
    }
}

TEST_F(RunScriptTest, AFailedCheckInAnIncludedFileNamesThatFileAndTheInclude) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("pela-include-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "lib");
    std::ofstream(folder / "lib" / "check.pelainc")
        << "# the picture is empty\nexpect-pixel 0 0 9\n";
    RunOptions options;
    // The full path makes "lib/check.pelainc" resolve inside the temporary folder, and it appears
    // again in the expected message.
    options.script_name = (folder / "test.pela").string();
    ::testing::internal::CaptureStderr();
    const int status = run_script("wait 100\ninclude lib/check.pelainc\n", options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, kStatusCheckFailed);
    EXPECT_EQ(err, (folder / "lib" / "check.pelainc").string() +
                       ":2: expected pixel (0, 0) colour 9, found 0 (included from " +
                       options.script_name + ":2)\n");
}

}  // namespace
}  // namespace pela::headless
