/*
 * Checks how the window program's arguments are parsed and what its help text contains. The
 * parsing tests are tables: each row goes through parse_window_command_line, and the resulting
 * action, directory, view, language or problem text is compared with the row. The expectations do
 * not stop a test, so one run reports every failing row, labelled with its command line by joined.
 */
#include "app/window_command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pela {
namespace {

using Action = WindowCommandLine::Action;

// Gives a failed comparison a readable word instead of a number. With no default case, a compiler
// that warns about unhandled enumerators can point out a new Action.
const char* name(Action action) {
    switch (action) {
        case Action::Run:
            return "Run";
        case Action::Help:
            return "Help";
        case Action::Version:
            return "Version";
        case Action::Refuse:
            return "Refuse";
    }
    return "?";
}

// The brackets show where each argument begins and ends: "My Dolls" as one argument prints as pela
// [My Dolls], as two it prints as pela [My] [Dolls].
std::string joined(const std::vector<std::string_view>& arguments) {
    std::ostringstream out;
    out << "pela";
    for (std::string_view argument : arguments) out << " [" << argument << "]";
    return out.str();
}

TEST(WindowCommandLine, DecidesWhatTheArgumentsAskFor) {
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        std::string directory;
        std::string problem;  // for Refuse
    };
    // Several rows fix which rule wins. A bad option is refused even after --help, while --help
    // and --version win over Run and still keep the directory. After "--" everything is a name, so
    // "--help" becomes the directory. The problem text names an unknown option without its value:
    // "--bogus=1" is reported as '--bogus'.
    const Case cases[] = {
        {{}, Action::Run, "", ""},
        {{"dolls"}, Action::Run, "dolls", ""},
        {{"/home/Ann/My Dolls/"}, Action::Run, "/home/Ann/My Dolls/", ""},
        {{"-"}, Action::Run, "-", ""},  // a lone dash is a name, not an option
        {{"--", "--help"}, Action::Run, "--help", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"dolls", "--help"}, Action::Help, "dolls", ""},
        {{"--version", "dolls"}, Action::Version, "dolls", ""},
        {{"--bogus"}, Action::Refuse, "", "unknown option '--bogus'"},
        {{"--help", "--bogus"}, Action::Refuse, "", "unknown option '--bogus'"},
        {{"-h"}, Action::Refuse, "", "unknown option '-h'"},
        {{"--bogus=1"}, Action::Refuse, "", "unknown option '--bogus'"},
        {{"--help=yes"}, Action::Refuse, "", "--help takes no value"},
        {{"a", "b"}, Action::Refuse, "", "one DIRECTORY only"},
        {{"--", "a", "b"}, Action::Refuse, "", "one DIRECTORY only"},
        {{""}, Action::Refuse, "", "DIRECTORY is empty"},
        {{"--lang", "xx"}, Action::Refuse, "", "--lang takes ja|en, not 'xx'"},
        {{"--lang"}, Action::Refuse, "", "--lang needs ja|en"},
        {{"--lang=EN"}, Action::Refuse, "", "--lang takes ja|en, not 'EN'"},
    };
    for (const Case& c : cases) {
        const WindowCommandLine line = parse_window_command_line(c.arguments);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char* would compare
        // addresses.
        EXPECT_STREQ(name(line.action), name(c.action)) << joined(c.arguments);
        EXPECT_EQ(line.directory, c.directory) << joined(c.arguments);
        EXPECT_EQ(line.problem, c.problem) << joined(c.arguments);
    }
}

TEST(WindowCommandLine, ViewTakesTheConfigurationFile) {
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        std::string view;
        std::string problem;
    };
    // The value may follow as the next argument or after an equals sign. Leaving it out and giving
    // an empty one are refused with different texts.
    const Case cases[] = {
        {{"--view", "doll/KISS.CNF"}, Action::Run, "doll/KISS.CNF", ""},
        {{"--view=a.cnf"}, Action::Run, "a.cnf", ""},
        {{"--view"}, Action::Refuse, "", "--view needs FILE.CNF"},
        {{"--view="}, Action::Refuse, "", "--view takes FILE.CNF, not ''"},
    };
    for (const Case& c : cases) {
        const WindowCommandLine line = parse_window_command_line(c.arguments);
        EXPECT_STREQ(name(line.action), name(c.action)) << joined(c.arguments);
        EXPECT_EQ(line.view, c.view) << joined(c.arguments);
        EXPECT_EQ(line.problem, c.problem) << joined(c.arguments);
    }
}

// No --lang leaves the language unset rather than picking a default. When it is repeated the last
// one counts: ja followed by en gives English.
TEST(WindowCommandLine, LangChoosesTheTextsElseTheDesktopDoes) {
    const struct {
        std::vector<std::string_view> arguments;
        std::optional<Language> language;
    } cases[] = {
        {{}, std::nullopt},
        {{"--lang", "en"}, Language::English},
        {{"--lang=ja", "dolls"}, Language::Japanese},
        {{"dolls", "--lang", "ja", "--lang", "en"}, Language::English},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_window_command_line(c.arguments).language, c.language)
            << joined(c.arguments);
}

TEST(WindowCommandLine, HelpListsEveryOptionUnderTheUsage) {
    const std::string help = window_help();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the help begins with the usage text.
    EXPECT_EQ(help.rfind(window_usage(), 0), 0u) << help;
    // The line break and two spaces before each name, and the space after it, tie the match to the
    // option's own line; a mention within a sentence does not count.
    for (const char* option :
         {"\n  --help ", "\n  --version ", "\n  --view FILE.CNF ", "\n  --lang ja|en "})
        EXPECT_NE(help.find(option), std::string::npos) << option << " in:\n" << help;
    EXPECT_NE(help.find("~/.local/share/pela"), std::string::npos) << help;
}

}  // namespace
}  // namespace pela
