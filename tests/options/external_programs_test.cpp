/*
 * Checks what the program does around an external command: which command line it builds, where the
 * child starts, and what state the screen, palette and mouse are in afterwards. The backend
 * records each child request instead of running it and leaves the built-in viewer by pressing ESC
 * from its poll. The fixture first hides the host's own programs through the environment; tests
 * that need an editor or a shell then put back just the ones they want. The last tests follow the
 * configuration file's path from the editor fields to the child's last argument.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "options/option_menu.h"
#include "platform/key_codes.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

// Keeps an environment variable's value and puts it back afterwards.
class SavedVariable {
  public:
    // Copies the value, since a later setenv may invalidate the pointer getenv gave. had_ tells an
    // unset variable from one set to an empty string, which the destructor must restore
    // differently.
    explicit SavedVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) value_ = value;
        had_ = std::getenv(name) != nullptr;
    }
    ~SavedVariable() {
        if (had_)
            ::setenv(name_, value_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Kept as a pointer and not copied, so the name must outlive the object; the fixture passes
    // string literals.
    const char* name_;
    std::string value_;
    bool had_ = false;
};

// With no KISS command on the host, KISS.EXE opens the program's own viewer:
// this backend leaves it with ESC once it has shown its picture for a while.
class LeaveViewerBackend : public QuietBackend {
  public:
    // The 50th poll with the picture up presses ESC and already counts as the first one after it,
    // so the key is released on the 49th poll after the press. The second count goes on when the
    // picture has gone, otherwise ESC would stay down. Setting both counters back to 0 lets a
    // later viewer in the same test be left the same way.
    void poll(PollKind kind) override {
        QuietBackend::poll(kind);
        if (machine.true_color_shown) {
            viewer_seen = true;
            if (++polls_in_viewer_ == 50) press_key(key::Esc);
        }
        if (polls_in_viewer_ >= 50 && ++polls_after_esc_ == 50) {
            release_key(key::Esc);
            polls_in_viewer_ = 0;
            polls_after_esc_ = 0;
        }
    }

    // A child is not run: its request is kept.
    int run_child(const ChildRequest& request) override {
        children.push_back(request);
        return 0;
    }

    bool viewer_seen = false;
    std::vector<ChildRequest> children;

  private:
    int polls_in_viewer_ = 0;
    int polls_after_esc_ = 0;
};

class RunExternalTest : public testing::FreshMachineOn<LeaveViewerBackend> {
  protected:
    void SetUp() override {
        FreshMachineOn::SetUp();
        // No program answers: only what is done around the child is seen.
        ::setenv("PATH", "/nonexistent", 1);
        ::setenv("SHELL", "/nonexistent/shell", 1);
        ::unsetenv("VISUAL");
        ::unsetenv("EDITOR");
        // A name with no command behind it; with VISUAL and EDITOR unset and PATH empty of
        // programs, EDIT CNF finds nothing to run unless a test sets one up.
        set_field(editor.editor_name, "NO_EDITOR");
        graphics_init();
        mouse_init();
        mouse_cursor(1);
    }

    // Members are built before SetUp() changes the environment and destroyed after the test, so
    // each variable returns to its earlier value even when an assertion ends the test early.
    SavedVariable saved_path{"PATH"};
    SavedVariable saved_shell{"SHELL"};
    SavedVariable saved_visual{"VISUAL"};
    SavedVariable saved_editor{"EDITOR"};
};

TEST_F(RunExternalTest, PictureSnapshotScreenMouseAndPaletteAroundTheChild) {
    struct Case {
        ExternalCommand command;
        const char* name;
        // True when the entries must come from the editor's current palette group afterwards,
        // false when the displayed palette must stay as it was.
        bool palette_reloaded;
        // True when the pointer must return to editor.mouse_x and mouse_y with the full 640 by 400
        // range, false when the driver's own position and range must stay.
        bool mouse_restored;
        bool snapshot_taken;  // with no editor at all nothing runs, the last FIX stays
    };
    const Case cases[] = {
        {ExternalCommand::EditCnf, "EDIT CNF", false, false, false},
        {ExternalCommand::KissViewer, "KISS.EXE", true, true, true},
        {ExternalCommand::Shell, "SHELL", true, false, true},
    };
    for (const Case& c : cases) {
        // A picture that differs in every plane, junk in the snapshot page.
        for (int p = 0; p < kPlaneCount; ++p) {
            for (int i = 0; i < kPlaneBytes; ++i) {
                // The cast keeps the low byte: byte 100 of plane 2 is 100 * 5 + 2 = 502, stored as
                // 246. The multiplier changes with the plane, so a copy that mixes up planes
                // shows.
                machine.pages[0].planes[p][i] = static_cast<std::uint8_t>(i * (p + 3) + p);
                machine.pages[1].planes[p][i] = 0x5A;
            }
        }
        // Starts on page 1 for both access and display, so that finding page 0 in both afterwards
        // is the command's doing.
        select_pages(1, 1);
        editor.palette_group = 3;
        for (int i = 0; i < 16; ++i) {
            // The group and the displayed palette are made to differ, so a reload can be seen:
            // entry 5 is 5, 10, 3 in the group but 1, 2, 3 on the screen.
            editor.palettes[3].r[i] = static_cast<std::int16_t>(i);
            editor.palettes[3].g[i] = static_cast<std::int16_t>(15 - i);
            editor.palettes[3].b[i] = static_cast<std::int16_t>((i * 7) % 16);
            set_palette_entry(static_cast<std::int16_t>(i), 1, 2, 3);
        }
        editor.mouse_x = 300;
        editor.mouse_y = 200;
        // The range pins x to 224, away from the 300 kept in the editor, so the two possible
        // outcomes for the mouse cannot be confused.
        mouse_set_range(224, 16, 224, 79);
        mouse_set_pos(224, 32);
        locate(5, 5);
        put_string("junk");

        backend.viewer_seen = false;
        EXPECT_EQ(run_external(c.command), 1) << c.name;
        EXPECT_EQ(backend.viewer_seen, c.command == ExternalCommand::KissViewer) << c.name;
        EXPECT_FALSE(machine.true_color_shown) << c.name;

        if (c.snapshot_taken) {
            EXPECT_EQ(machine.pages[1].planes, machine.pages[0].planes) << c.name;
        } else {
            // The first byte of the first plane and the last byte of the last one stand for the
            // whole page, which must still hold its junk.
            EXPECT_EQ(machine.pages[1].planes[0][0], 0x5A) << c.name;
            EXPECT_EQ(machine.pages[1].planes[3][kPlaneBytes - 1], 0x5A) << c.name;
        }
        EXPECT_EQ(machine.access_page, 0) << c.name;
        EXPECT_EQ(machine.display_page, 0) << c.name;
        EXPECT_TRUE(machine.graphics_shown) << c.name;
        EXPECT_EQ(machine.text.row_text(5), std::string(80, ' ')) << c.name;
        EXPECT_FALSE(machine.text.function_key_line) << c.name;
        EXPECT_FALSE(machine.text.cursor_visible) << c.name;
        EXPECT_TRUE(machine.mouse.visible()) << c.name;
        for (int i = 0; i < 16; ++i) {
            const PaletteLevels reloaded{static_cast<std::uint8_t>(i),
                                         static_cast<std::uint8_t>(15 - i),
                                         static_cast<std::uint8_t>((i * 7) % 16)};
            const PaletteLevels kept{1, 2, 3};
            EXPECT_EQ(machine.palette[i], c.palette_reloaded ? reloaded : kept)
                << c.name << " entry " << i;
        }
        if (c.mouse_restored) {
            EXPECT_EQ(machine.mouse.x, 300) << c.name;
            EXPECT_EQ(machine.mouse.y, 200) << c.name;
            EXPECT_EQ(machine.mouse.range_x1, 0) << c.name;
            EXPECT_EQ(machine.mouse.range_y1, 0) << c.name;
            EXPECT_EQ(machine.mouse.range_x2, 639) << c.name;
            EXPECT_EQ(machine.mouse.range_y2, 399) << c.name;
        } else {
            EXPECT_EQ(machine.mouse.x, 224) << c.name;
            EXPECT_EQ(machine.mouse.y, 32) << c.name;
            EXPECT_EQ(machine.mouse.range_x2, 224) << c.name;
        }
    }
}

// An editor name the host has no command for (such as the first default,
// VZ) gives the desktop's editor instead, its options split at blanks.
TEST_F(RunExternalTest, EditCnfFallsBackOnTheDesktopsEditor) {
    char pattern[] = "/tmp/pela-editors-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // These files need only exist and be executable, as the backend does not run them. The
    // presence of nano makes a wrong choice between the field, VISUAL and EDITOR visible.
    for (const char* name : {"myedit", "editor", "nano"}) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), 0755);
    }
    ::setenv("PATH", dir.c_str(), 1);
    set_field(editor.cnf_name, "DOLL.CNF");
    set_field(editor.file_dir, "");
    struct Case {
        const char* editor_name;
        const char* visual;
        const char* editor_variable;
        std::vector<std::string> argv;
    };
    // The rows follow the order of choice: the editor field, then VISUAL, then EDITOR, then the
    // command called editor. An empty or unknown VISUAL is passed over, and two blanks in a row
    // give no empty argument.
    const Case cases[] = {
        {"MYEDIT", "nano", "nano", {"myedit", "DOLL.CNF"}},
        {"VZ", "myedit --wait", "nano", {"myedit", "--wait", "DOLL.CNF"}},
        {"VZ", "", "myedit  -f", {"myedit", "-f", "DOLL.CNF"}},
        {"VZ", "missing", nullptr, {"editor", "DOLL.CNF"}},
        {"VZ", nullptr, nullptr, {"editor", "DOLL.CNF"}},
    };
    for (const Case& c : cases) {
        set_field(editor.editor_name, c.editor_name);
        c.visual ? ::setenv("VISUAL", c.visual, 1) : ::unsetenv("VISUAL");
        c.editor_variable ? ::setenv("EDITOR", c.editor_variable, 1) : ::unsetenv("EDITOR");
        backend.children.clear();
        EXPECT_EQ(edit_cnf(), 1);
        ASSERT_EQ(backend.children.size(), 1u) << c.editor_name << " VISUAL=" << c.visual;
        EXPECT_EQ(backend.children[0].argv, c.argv) << c.editor_name << " VISUAL=" << c.visual;
        // The program is the full path found through PATH, while argv[0] keeps the bare name.
        EXPECT_EQ(backend.children[0].program, dir + "/" + c.argv[0]) << c.editor_name;
    }
    std::filesystem::remove_all(dir);
}

// SHELL opens where the cels are; the editor gets the file's path and starts
// where the program is, so that a relative file directory still names it.
TEST_F(RunExternalTest, TheShellStartsInTheFileDirectory) {
    ::setenv("SHELL", "/bin/sh", 1);
    ::setenv("VISUAL", "/bin/sh", 1);
    set_field(editor.file_dir, "dolls/");
    set_field(editor.cnf_name, "DOLL.CNF");
    EXPECT_EQ(run_shell(), 1);
    EXPECT_EQ(edit_cnf(), 1);
    ASSERT_EQ(backend.children.size(), 2u);
    EXPECT_EQ(backend.children[0].directory, "dolls/");
    EXPECT_EQ(backend.children[1].directory, "");
    EXPECT_EQ(backend.children[1].argv.back(), "dolls/DOLL.CNF");
}

TEST_F(RunExternalTest, TheConfigurationFileIsFileDirJoinedWithTheName) {
    struct Case {
        const char* file_dir;
        const char* cnf_name;
        const char* path;
    };
    // Backslashes become slashes and the drive letter stays; a slash is put in only where a
    // non-empty directory lacks one.
    const Case cases[] = {
        {"A:\\KISS\\", "KISS.CNF", "A:/KISS/KISS.CNF"},
        {"", "KISS.CNF", "KISS.CNF"},
        {"/home/doll", "DOLL.CNF", "/home/doll/DOLL.CNF"},
        {"dolls/", "DOLL.CNF", "dolls/DOLL.CNF"},
    };
    for (const Case& c : cases) {
        set_field(editor.file_dir, c.file_dir);
        set_field(editor.cnf_name, c.cnf_name);
        EXPECT_EQ(cnf_path(), c.path) << "file_dir=" << c.file_dir;
    }
}

// CONFIG upper-cases the name, while a set unpacked from an archive has
// lucca.cnf: the editor and the viewer get the file that is there, and a
// name no file answers to stays as it is (the editor creates it).
TEST_F(RunExternalTest, TheConfigurationFileIsFoundWhateverItsCase) {
    char pattern[] = "/tmp/pela-cnf-case-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::ofstream(dir + "/lucca.cnf") << "(640,400)\n";
    const std::string editor_path = dir + "/myedit";
    std::ofstream(editor_path) << "#!/bin/sh\n";
    ::chmod(editor_path.c_str(), 0755);
    ::setenv("PATH", dir.c_str(), 1);
    set_field(editor.editor_name, "MYEDIT");
    set_field(editor.file_dir, dir.c_str());

    set_field(editor.cnf_name, "LUCCA.CNF");
    EXPECT_EQ(cnf_path(), dir + "/lucca.cnf");
    backend.children.clear();
    EXPECT_EQ(edit_cnf(), 1);
    ASSERT_EQ(backend.children.size(), 1u);
    EXPECT_EQ(backend.children[0].argv.back(), dir + "/lucca.cnf");
    // Together with the path above this shows that the existing file is used and no second one
    // appears under the upper-case name.
    EXPECT_FALSE(std::filesystem::exists(dir + "/LUCCA.CNF"));

    set_field(editor.cnf_name, "NEW.CNF");
    EXPECT_EQ(cnf_path(), dir + "/NEW.CNF");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pela
