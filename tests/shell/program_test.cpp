/*
 * Runs the program's startup and shutdown on the virtual machine and checks the hardware, the
 * editor fields, the output and the exit status. Startup depends on the current directory and on
 * TMP, and it moves the process to the program's directory; the fixture therefore gives each test
 * a directory of its own and puts both back afterwards. Startup reports its result as a code, 1
 * for success, while shutdown leaves by throwing ProgramExit. Tests that loop over cases must
 * reset the machine and the editor state between runs.
 */
#include "shell/program.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "options/config_file.h"
#include "platform/program_exit.h"
#include "platform/virtual_machine.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "support/fresh_machine.h"

namespace pela {
namespace {

// Each test runs in a directory of its own, with TMP as the test sets it.
class ProgramTest : public testing::FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        // Copied into a string before the variable is unset, because the pointer from getenv need
        // not stay valid after that.
        if (const char* tmp = std::getenv("TMP")) saved_tmp_ = tmp;
        ::unsetenv("TMP");
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/pela-start-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        directory_ = templ;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
        // Read back after the change of directory, because /tmp may be a symbolic link and the
        // path reported then differs from directory_.
        here_ = std::filesystem::current_path().string() + "/";
    }
    void TearDown() override {
        // Leave the directory before removing it: startup may have made it, or one below it, the
        // current directory.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(directory_);
        if (saved_tmp_)
            ::setenv("TMP", saved_tmp_->c_str(), 1);
        else
            ::unsetenv("TMP");
        FreshMachine::TearDown();
    }

    // Junk in both pages, so that the clears show.
    void dirty_pages() {
        // 0xA5 is not zero, so one byte missed by a clear is enough to make page_clear false.
        for (auto& page : machine.pages)
            for (Plane& plane : page.planes) plane.fill(0xA5);
    }
    bool page_clear(int page) const {
        for (const Plane& plane : machine.pages[page].planes)
            for (std::uint8_t b : plane)
                if (b != 0) return false;
        return true;
    }

    std::filesystem::path directory_, old_;
    std::string here_;  // the test's directory as the system spells it, with a slash
    // Holds no value if TMP was not set, so TearDown can tell an unset variable from an empty one.
    std::optional<std::string> saved_tmp_;
};

// Startup is given a full path and TMP is unset, so all four directory fields must name the test's
// directory. The pages are dirtied first because a fresh machine could pass the clear check
// without any clearing.
TEST_F(ProgramTest, StartupLeavesTheMachineAndTheStateReady) {
    dirty_pages();
    ASSERT_EQ(startup(here_ + "pela"), 1);

    EXPECT_TRUE(page_clear(0));
    EXPECT_TRUE(page_clear(1));
    EXPECT_EQ(machine.display_page, 0);
    for (int c = 0; c < 16; ++c) {
        const PaletteLevels expected{static_cast<std::uint8_t>(default_palette.r[c]),
                                     static_cast<std::uint8_t>(default_palette.g[c]),
                                     static_cast<std::uint8_t>(default_palette.b[c])};
        EXPECT_EQ(machine.palette[c], expected) << "hardware entry " << c;
        EXPECT_EQ(editor.protect[c], 0) << "colour " << c;
    }
    for (int g = 0; g < kPaletteGroups; ++g)
        EXPECT_EQ(editor.palettes[g], default_palette) << "group " << g;

    EXPECT_EQ(editor.info_col, 56);
    EXPECT_EQ(editor.info_row, 0);
    EXPECT_EQ(editor.info_attr, 7);
    EXPECT_EQ(editor.draw_color, 15);
    EXPECT_EQ(editor.palette_group, 0);
    EXPECT_EQ(editor.tool, 0);
    EXPECT_EQ(editor.idle, 1);
    EXPECT_EQ(editor.zoom_active, 0);
    EXPECT_STREQ(editor.cel_name, ".CEL");
    EXPECT_STREQ(editor.kcf_name, ".KCF");
    EXPECT_STREQ(editor.cnf_name, "KISS.CNF");
    EXPECT_STREQ(editor.editor_name, "VZ");
    EXPECT_EQ(std::string(editor.exe_dir), here_);
    EXPECT_EQ(std::string(editor.start_dir), here_);
    EXPECT_EQ(std::string(editor.file_dir), here_);
    EXPECT_EQ(std::string(editor.work_dir), here_);

    EXPECT_EQ(machine.mouse.driver, 1);
    EXPECT_EQ(machine.mouse.x, 0);
    EXPECT_EQ(machine.mouse.y, 0);
    EXPECT_EQ(machine.mouse.range_x2, 639);
    EXPECT_EQ(machine.mouse.range_y2, 399);
    EXPECT_EQ(machine.mouse.ratio_h, 8);
    EXPECT_EQ(machine.mouse.ratio_v, 8);
    EXPECT_FALSE(machine.text.cursor_visible);
    EXPECT_FALSE(machine.text.function_key_line);
    EXPECT_TRUE(machine.break_hooked);
    EXPECT_TRUE(machine.copy_key_hooked);
    // Startup leaves bit 0x20 clear; shutdown sets it again, as the shutdown test checks.
    EXPECT_EQ(machine.bios_0500 & 0x20, 0);
}

// An absolute path, a relative one, one with a leading ./ and a bare name must all end as an
// absolute directory with a closing slash.
TEST_F(ProgramTest, TheProgramDirectoryNamesTheSamePlaceAfterStartup) {
    std::filesystem::create_directory(directory_ / "Bin");
    struct Case {
        std::string program_path, exe_dir;
    };
    const Case cases[] = {
        {here_ + "Bin/pela", here_ + "Bin/"},  // spelling kept, never upper-cased
        {"Bin/pela", here_ + "Bin/"},
        {"./Bin/pela", here_ + "Bin/"},
        {"pela", here_},
    };
    for (const Case& c : cases) {
        // The case before moved the process. Without this step the second case would look for
        // Bin/pela from inside Bin, that is, for Bin/Bin/pela.
        std::filesystem::current_path(directory_);
        reset_machine(&backend);
        reset_editor_state();
        ASSERT_EQ(startup(c.program_path), 1) << c.program_path;
        EXPECT_EQ(std::string(editor.exe_dir), c.exe_dir) << c.program_path;
        // Started from elsewhere than its own directory, the program takes its own.
        EXPECT_EQ(std::string(editor.start_dir), c.exe_dir) << c.program_path;
        EXPECT_EQ(std::string(editor.work_dir), c.exe_dir) << c.program_path;
        EXPECT_EQ(std::filesystem::current_path().string() + "/", c.exe_dir) << c.program_path;
    }
}

// A TMP of up to 255 characters is taken as it stands: no slash is added, no backslash turned and
// no case changed. An unset or empty TMP, or one of 256 characters, falls back to the program's
// directory.
TEST_F(ProgramTest, WorkDirectoryComesFromTmpUnchanged) {
    struct Case {
        std::optional<std::string> tmp;
        // Empty means that the program's directory is expected. The table cannot spell it out as a
        // literal, since it differs in each run.
        std::string work_dir;
    };
    const Case cases[] = {
        {std::nullopt, ""},  // the program's directory
        {"/var/Tmp/Pela", "/var/Tmp/Pela"},
        {"rel/x\\", "rel/x\\"},
        {"", ""},
        {std::string(255, 't'), std::string(255, 't')},
        {std::string(256, 't'), ""},  // too long for the field: as if unset
    };
    for (const Case& c : cases) {
        reset_machine(&backend);
        reset_editor_state();
        // Unset and empty are set up as separate cases, although both must give the same result.
        if (c.tmp)
            ::setenv("TMP", c.tmp->c_str(), 1);
        else
            ::unsetenv("TMP");
        ASSERT_EQ(startup(here_ + "pela"), 1);
        EXPECT_EQ(std::string(editor.work_dir), c.work_dir.empty() ? here_ : c.work_dir)
            << "TMP of " << (c.tmp ? c.tmp->size() : 0) << " characters";
    }
}

// Two configuration files exist, one beside the program and one in the directory it is started
// from. The one beside the program must win.
TEST_F(ProgramTest, StartupReadsTheConfigurationOfItsHome) {
    std::filesystem::create_directory(directory_ / "home");
    std::FILE* file = std::fopen("home/PELA.CFG", "wb");
    // Three strings, each closed by a zero byte: 6 + 8 + 4 = 18 bytes. The last zero is written
    // too, so the count has to follow any change of the text.
    std::fwrite("/own/\0own.cnf\0own\0", 1, 18, file);
    std::fclose(file);
    file = std::fopen("PELA.CFG", "wb");
    // The file that must be ignored: 8 + 10 + 3 = 21 bytes, with each value different from the
    // other file's.
    std::fwrite("/Dolls/\0kiss2.cnf\0vi\0", 1, 21, file);
    std::fclose(file);

    // Started elsewhere, the program reads the file that CONFIG writes.
    ASSERT_EQ(startup(here_ + "home/pela"), 1);
    // The directory keeps its spelling, while the two names come out in upper case.
    EXPECT_STREQ(editor.file_dir, "/own/");
    EXPECT_STREQ(editor.cnf_name, "OWN.CNF");
    EXPECT_STREQ(editor.editor_name, "OWN");
}

// `pela DIRECTORY` sets the file directory for one run only: CONFIG, left
// with RETURN, still saves the directory PELA.CFG had.
TEST_F(ProgramTest, TheRunsDirectoryIsNeverSavedByConfig) {
    std::filesystem::create_directory(directory_ / "home");
    std::FILE* file = std::fopen("home/PELA.CFG", "wb");
    std::fwrite("/own/\0own.cnf\0own\0", 1, 18, file);
    std::fclose(file);
    ASSERT_EQ(startup(here_ + "home/pela"), 1);
    RunSettings settings;
    settings.file_dir = "/tmp/for-this-run/";
    // Must follow startup, which fills file_dir from PELA.CFG and would overwrite the directory of
    // this run.
    apply_run_settings(settings);
    EXPECT_STREQ(editor.file_dir, "/tmp/for-this-run/");
    // The length is given because the text holds zero bytes; without it the string would end after
    // /own/. The names are in upper case, as startup stored them.
    const std::string saved("/own/\0OWN.CNF\0OWN\0", 18);
    const std::vector<std::uint8_t> bytes = config_bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), saved);
}

// The code tells the failures apart: 0 without graphics, -4 without a mouse driver, -3 for an
// unusable program directory. After the first two the break hook must not be left in place.
TEST_F(ProgramTest, FailuresReportTheirCode) {
    machine.has_graphics = false;
    EXPECT_EQ(startup(here_ + "pela"), 0);
    EXPECT_FALSE(machine.break_hooked);

    // Brings the graphics back, so that only the missing mouse can stop this run.
    reset_machine(&backend);
    machine.mouse.installed_kind = 0;
    EXPECT_EQ(startup(here_ + "pela"), -4);
    EXPECT_FALSE(machine.break_hooked);

    reset_machine(&backend);
    // The directory part is 302 characters long with its two slashes.
    EXPECT_EQ(startup("/" + std::string(300, 'd') + "/pela"), -3);
}

// Only code 1 ends with status 0. The codes -5 and 2 have no message and still end with status 1.
TEST_F(ProgramTest, ShutdownRestoresTheMachineAndEndsWithItsStatus) {
    struct Case {
        int code, status;
        const char* message;
    };
    const Case cases[] = {
        {1, 0, "お疲れさまでした。\n"},
        {0, 1, "この機械でPELA.EXEを使うことはできないようです\n"},
        {-1, 1, "メモリが不足しました\n"},
        {-2, 1, "環境設定ファイルエラー\n"},
        {-3, 1, "起動ディレクトリの取得ができませんでした\n"},
        {-4, 1, "マウスドライバを組み込んで下さい\n"},
        {-6, 1, "作業用ファイルエラー\n"},
        {-5, 1, ""},
        {2, 1, ""},
    };
    for (const Case& c : cases) {
        reset_machine(&backend);
        reset_editor_state();
        // Output collects over the cases, and the comparison below is with one message alone.
        backend.output.clear();
        ASSERT_EQ(startup(here_ + "pela"), 1);
        // Spoil what startup set up, so that the clear pages, the black entry and the visible text
        // found below are the work of shutdown.
        dirty_pages();
        machine.palette[0] = PaletteLevels{5, 5, 5};
        machine.text_shown = false;
        // A value no case expects: if shutdown returned without throwing, the status check would
        // fail.
        int status = -1;
        try {
            shutdown(static_cast<std::int16_t>(c.code));
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
        EXPECT_EQ(status, c.status) << "code " << c.code;
        EXPECT_EQ(backend.output, c.message) << "code " << c.code;
        EXPECT_TRUE(page_clear(0)) << "code " << c.code;
        EXPECT_TRUE(page_clear(1)) << "code " << c.code;
        EXPECT_EQ(machine.palette[0], (PaletteLevels{0, 0, 0})) << "code " << c.code;
        EXPECT_EQ(machine.access_page, 0) << "code " << c.code;
        EXPECT_TRUE(machine.text_shown) << "code " << c.code;
        EXPECT_TRUE(machine.text.cursor_visible) << "code " << c.code;
        EXPECT_TRUE(machine.text.function_key_line) << "code " << c.code;
        EXPECT_FALSE(machine.break_hooked) << "code " << c.code;
        EXPECT_FALSE(machine.copy_key_hooked) << "code " << c.code;
        EXPECT_FALSE(machine.timer_hooked) << "code " << c.code;
        EXPECT_FALSE(machine.graphics_mode) << "code " << c.code;
        EXPECT_FALSE(machine.mouse.visible()) << "code " << c.code;
        EXPECT_EQ(machine.bios_0500 & 0x20, 0x20) << "code " << c.code;
    }
}

}  // namespace
}  // namespace pela
