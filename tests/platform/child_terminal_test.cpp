#include "platform/child_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/text_output.h"
#include "platform/texts.h"
#include "platform/virtual_machine.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

TEST(TextColorOfAnsi, RedGreenBlueBitsBecomeTheTextPlaneBits) {
    // ANSI: black red green yellow blue magenta cyan white; TextColor bit 0
    // blue, bit 1 red, bit 2 green. Bright colours show as their plain ones.
    const int expected[16] = {0, 2, 4, 6, 1, 3, 5, 7, 0, 2, 4, 6, 1, 3, 5, 7};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(text_color_of_ansi(i), expected[i]) << "ansi=" << i;
}

TEST(ChildTerminalScreen, CellsCarryCharacterColorAndReverse) {
    struct Case {
        const char* output;
        int col, row;
        char32_t ch;
        int color;
        bool reverse;
        CellPart part;
    };
    const Case cases[] = {
        {"A", 0, 0, U'A', 7, false, CellPart::Single},
        {"\x1b[31mR", 0, 0, U'R', 2, false, CellPart::Single},
        {"\x1b[1;92mG", 0, 0, U'G', 4, false, CellPart::Single},
        {"\x1b[38;2;255;255;0mY", 0, 0, U'Y', 6, false, CellPart::Single},
        {"\x1b[7mV", 0, 0, U'V', 7, true, CellPart::Single},
        {"\x1b[36;7mC", 0, 0, U'C', 5, true, CellPart::Single},
        {"\x1b[44mB", 0, 0, U'B', 1, true, CellPart::Single},
        {"\x1b[40mK", 0, 0, U'K', 7, false, CellPart::Single},
        {"x\xe6\x97\xa5", 1, 0, U'日', 7, false, CellPart::WideLeft},
        {"x\xe6\x97\xa5", 2, 0, U'日', 7, false, CellPart::WideRight},
        {"x\xe6\x97\xa5z", 3, 0, U'z', 7, false, CellPart::Single},
        {"ab\r\ncd", 1, 1, U'd', 7, false, CellPart::Single},
        {"\x1b[3;10H*", 9, 2, U'*', 7, false, CellPart::Single},
        {"\x1b[24;80H!", 79, 23, U'!', 7, false, CellPart::Single},
    };
    for (const Case& c : cases) {
        TextPlane plane;
        plane.at(c.col, c.row).ch = U'#';  // junk that the copy must replace
        ChildTerminal terminal(24);
        terminal.feed(c.output);
        EXPECT_TRUE(terminal.show(plane)) << c.output;
        const TextCell& cell = plane.at(c.col, c.row);
        EXPECT_EQ(cell.ch, c.ch) << c.output;
        EXPECT_EQ(cell.color, c.color) << c.output;
        EXPECT_EQ(cell.reverse, c.reverse) << c.output;
        EXPECT_EQ(cell.part, c.part) << c.output;
    }
}

TEST(ChildTerminalScreen, CursorRowsBellsAndReplies) {
    TextPlane plane;
    plane.at(0, 24).ch = U'F';  // the row under a 24-row terminal is left alone
    ChildTerminal terminal(24);
    terminal.feed("one\r\ntwo\x07\x07");
    terminal.show(plane);
    EXPECT_EQ(plane.row_text(0).substr(0, 3), "one");
    EXPECT_EQ(plane.cursor_col, 3);
    EXPECT_EQ(plane.cursor_row, 1);
    EXPECT_TRUE(plane.cursor_visible);
    EXPECT_EQ(plane.at(0, 24).ch, U'F');
    EXPECT_EQ(terminal.take_bells(), 2);
    EXPECT_EQ(terminal.take_bells(), 0);

    terminal.feed("\x1b[?25l\x1b[6n");
    EXPECT_TRUE(terminal.show(plane));
    EXPECT_FALSE(plane.cursor_visible);
    EXPECT_EQ(terminal.take_replies(), "\x1b[2;4R");
    EXPECT_FALSE(terminal.show(plane)) << "nothing changed since the last copy";

    // Scrolling at the bottom row of the terminal, not of the plane.
    for (int i = 0; i < 30; ++i) terminal.feed("\r\nline");
    terminal.show(plane);
    EXPECT_EQ(plane.row_text(23).substr(0, 4), "line");
    EXPECT_EQ(plane.cursor_row, 23);
    EXPECT_EQ(plane.at(0, 24).ch, U'F');
}

// A scratch directory, made current for the test's lifetime.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        char pattern[] = "/tmp/pela-child-XXXXXX";
        root_ = ::mkdtemp(pattern);
        old_ = std::filesystem::current_path();
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    void file(const std::string& relative, bool executable,
              const std::string& text = "#!/bin/sh\n") const {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        std::ofstream(path(relative)) << text;
        ::chmod(path(relative).c_str(), executable ? 0755 : 0644);
    }

  private:
    std::string root_;
    std::filesystem::path old_;
};

// The current directory is the home, where doll sets are unpacked: a `kiss`
// that came with a set must never run in place of the host's.
TEST(FindCommand, PathOnlyNameThenLowerCaseThenAnyCase) {
    ScratchDirectory scratch;
    scratch.file("home/kiss", true);
    scratch.file("home/plain", true);
    scratch.file("home/ONLYHOME", true);
    scratch.file("home/rel/relcmd", true);
    std::filesystem::create_directories(scratch.path("home/folder"));
    scratch.file("a/plain", false);
    scratch.file("a/Mixed", true);
    scratch.file("b/kiss", true);
    scratch.file("b/plain", true);
    scratch.file("b/folder", true);
    scratch.file("b/VZ", true);
    std::filesystem::current_path(scratch.path("home"));
    // Empty and relative entries name the current directory: passed over.
    const std::string search =
        ":" + scratch.path("none") + "::rel:.:" + scratch.path("a") + ":" + scratch.path("b") + ":";

    struct Case {
        const char* name;
        std::string found;  // "" for none
    };
    const Case cases[] = {
        {"KISS", scratch.path("b/kiss")},  // lower-cased; the home's own is not run
        {"kiss", scratch.path("b/kiss")},
        {"PLAIN", scratch.path("b/plain")},    // not executable in a: the next one
        {"MIXED", scratch.path("a/Mixed")},    // any spelling, ignoring case
        {"FOLDER", scratch.path("b/folder")},  // a directory is no command
        {"VZ", scratch.path("b/VZ")},          // the name as given
        {"ONLYHOME", ""},
        {"relcmd", ""},
        {"NONE", ""},
        {"", ""},
        {"../a/Mixed", "../a/Mixed"},  // a path is looked up as itself only
        {"../a/MIXED", "../a/Mixed"},
        {"./kiss", "./kiss"},  // the user named the home's own
        {"../b/", ""},
    };
    for (const Case& c : cases) {
        const auto found = find_command(c.name, search.c_str());
        EXPECT_EQ(found.value_or(""), c.found) << "name=" << c.name;
    }
    EXPECT_FALSE(find_command("kiss", nullptr).has_value()) << "without PATH nothing";
}

TEST(FindHostShell, ShellVariableElseBinSh) {
    const char* old = std::getenv("SHELL");
    const std::string saved = old ? old : "";
    ::setenv("SHELL", "/bin/sh", 1);
    EXPECT_EQ(find_host_shell().value_or(""), "/bin/sh");
    ::setenv("SHELL", "/nonexistent/shell", 1);
    EXPECT_FALSE(find_host_shell().has_value());
    ::unsetenv("SHELL");
    EXPECT_EQ(find_host_shell().value_or(""), "/bin/sh");
    if (old) ::setenv("SHELL", saved.c_str(), 1);
}

// A backend that runs a step on each poll, for driving a child.
class ScriptedBackend : public QuietBackend {
  public:
    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        ++polls;
        if (kind == PollKind::KeyBuffer)
            saw_child_running = saw_child_running || machine.child_running;
        if (on_poll) on_poll(polls);
    }
    int polls = 0;
    bool saw_child_running = false;
    std::function<void(int)> on_poll;
};

using RunChildTest = testing::FreshMachineOn<ScriptedBackend>;

TEST_F(RunChildTest, OutputReachesTheTextPlaneAndTheStatusComesBack) {
    const ChildRequest request{"/bin/sh", {"sh", "-c", "printf 'hello\\n\\033[32mgreen'; exit 3"}};
    EXPECT_EQ(run_child_on_terminal(request), 3);
    EXPECT_TRUE(backend.saw_child_running);
    EXPECT_FALSE(machine.child_running);
    EXPECT_EQ(machine.text.row_text(0).substr(0, 5), "hello");
    EXPECT_EQ(machine.text.row_text(1).substr(0, 5), "green");
    EXPECT_EQ(machine.text.at(0, 1).color, TextGreen);
}

TEST_F(RunChildTest, TheChildStartsInTheDirectoryAskedFor) {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    // A directory that cannot be entered, or none, leaves the child where we are.
    const struct {
        const char* directory;
        std::string seen;
    } cases[] = {{"/tmp", "[/tmp]"},
                 {"/nonexistent-dir", "[" + std::string(here) + "]"},
                 {"", "[" + std::string(here) + "]"}};
    for (const auto& c : cases) {
        ChildRequest request{"/bin/sh", {"sh", "-c", "printf '[%s]' \"$(pwd)\""}};
        request.directory = c.directory;
        EXPECT_EQ(run_child_on_terminal(request), 0) << c.directory;
        EXPECT_EQ(machine.text.row_text(0).substr(0, c.seen.size()), c.seen) << c.directory;
    }
}

TEST_F(RunChildTest, TypedBytesGoToTheChildAsTerminalInput) {
    // "\xb1" is the half-width katakana A of the DOS buffer: it arrives as UTF-8.
    backend.on_poll = [](int polls) {
        if (polls == 1) type_bytes("abc\xb1\r");
    };
    const ChildRequest request{"/bin/sh", {"sh", "-c", "read line; printf '[%s]' \"$line\""}};
    EXPECT_EQ(run_child_on_terminal(request), 0);
    EXPECT_NE(machine.text.row_text(1).find("[abc\xef\xbd\xb1]"), std::string::npos)
        << machine.text.row_text(1);
    EXPECT_TRUE(machine.keyboard_buffer.empty());
}

TEST_F(RunChildTest, TheChildSeesTheUsersLanguageVariableNotTheOneOurTextsUse) {
    ::setenv("LANGUAGE", "fr:de", 1);
    ASSERT_TRUE(set_language(Language::English, PELA_BUILD_DIR "/locale"));
    ASSERT_STREQ(std::getenv("LANGUAGE"), "en");
    // Taken once a run: the value from before the first English choice.
    const std::string users = user_language_variable().value_or("unset");
    const ChildRequest request{"/bin/sh", {"sh", "-c", "printf '[%s]' \"${LANGUAGE-unset}\""}};
    EXPECT_EQ(run_child_on_terminal(request), 0);
    EXPECT_EQ(machine.text.row_text(0).substr(0, users.size() + 2), "[" + users + "]");
    set_language(Language::Japanese, "");
    ::unsetenv("LANGUAGE");
}

TEST_F(RunChildTest, TheChildSeesTheTerminalSizeAndNoIgnoredInterrupt) {
    // The program ignores SIGINT; a signal ignored at exec stays ignored
    // unless the child is given the default back.
    machine.text.function_key_line = true;
    const auto old_handler = ::signal(SIGINT, SIG_IGN);
    const ChildRequest request{"/bin/sh", {"sh", "-c", "stty size; kill -INT $$; echo survived"}};
    EXPECT_EQ(run_child_on_terminal(request), 128 + SIGINT);
    ::signal(SIGINT, old_handler);
    EXPECT_EQ(machine.text.row_text(0).substr(0, 5), "24 80");
}

TEST_F(RunChildTest, AProgramThatCannotStartGivesMinusOne) {
    const ChildRequest request{"/nonexistent/program", {"program"}};
    EXPECT_EQ(run_child_on_terminal(request), -1);
    EXPECT_FALSE(machine.child_running);
}

TEST_F(RunChildTest, AnExceptionFromPollingKillsTheChild) {
    ScratchDirectory scratch;
    const std::string pid_file = scratch.path("pid");
    struct Stop {};
    backend.on_poll = [&](int) {
        if (std::ifstream(pid_file).peek() != EOF) throw Stop{};
    };
    const ChildRequest request{"/bin/sh",
                               {"sh", "-c", "echo $$ > " + pid_file + "; exec sleep 60"}};
    EXPECT_THROW(run_child_on_terminal(request), Stop);
    EXPECT_FALSE(machine.child_running);
    int pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), -1) << "the child is gone and reaped";
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace pela
