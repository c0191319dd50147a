#include "shell/program.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "options/config_file.h"
#include "options/option_menu.h"
#include "platform/host_files.h"
#include "platform/mouse.h"
#include "platform/program_exit.h"
#include "platform/text_output.h"
#include "platform/timer.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "shell/main_loop.h"
#include "state/editor_state.h"
#include "ui/confirm.h"
#include "ui/gesture.h"
#include "ui/history_keeper.h"
#include "ui/info_window.h"
#include "ui/window_commands.h"
#include "viewer/doll_cel.h"
#include "viewer/viewer.h"

namespace pela {

namespace {

// The directory part of the program path with its trailing separator. The
// host's spelling is kept: directories are never upper-cased here. A relative
// path is taken from the current directory, so that the directory still
// means the same place after start-up has changed into it.
std::string program_directory(const std::string& program_path, const std::string& current) {
    auto [directory, name] = split_path(program_path);
    if (!directory.empty() && directory[0] == kPathSeparator) return directory;
    while (directory.starts_with("./")) directory.erase(0, 2);
    return current + directory;
}

// The window keys for a cel of a doll in the painter: CTRL+S saves it back,
// CTRL+K goes back to its set.
void answer_doll_command(int command) {
    if (command == WindowCommandSaveDollCel) {
        editor.idle = 0;
        save_doll_cel();
        editor.idle = 1;
    } else if (command == WindowCommandBackToSet) {
        back_to_doll_set();
    }
}

}  // namespace

std::int16_t startup(const std::string& program_path) {
    // No critical-error handler and no current drive on this host: failing
    // calls already return errors, and there are no drive letters.
    editor.start_drive = 0;
    if (graphics_init() == 0) return ExitNoGraphics;
    if (mouse_init() == 0) return ExitNoMouse;
    function_key_line(0);
    text_cursor(0);
    hook_break(0);
    hook_copy_key(0);
    timer_init();

    // A TMP too long for the field counts as unset: cut short, it would name
    // some other directory.
    set_field(editor.work_dir, "");
    const char* tmp = std::getenv("TMP");
    if (tmp && std::strlen(tmp) < sizeof editor.work_dir) set_field(editor.work_dir, tmp);

    select_pages(0, 0);
    clear_screen(ClearBoth);
    select_pages(1, 0);
    clear_screen(ClearGraphics);

    full_range();
    mouse_set_pos(0, 0);

    editor.idle = 1;
    editor.tool = ToolPset;
    editor.zoom_active = 0;

    for (int c = 0; c < 16; ++c) {
        set_palette_entry(static_cast<std::int16_t>(c), default_palette.r[c], default_palette.g[c],
                          default_palette.b[c]);
        editor.protect[c] = 0;
    }

    set_field(editor.cel_name, ".CEL");
    set_field(editor.kcf_name, ".KCF");
    set_field(editor.cnf_name, "KISS.CNF");

    char current[256] = {};
    if (::getcwd(current, sizeof current - 1) == nullptr) return ExitNoStartDirectory;
    std::string start = current;
    if (start.empty() || start.back() != kPathSeparator) start.push_back(kPathSeparator);
    if (start.size() > 255) return ExitNoStartDirectory;

    // The program's directory must fit its field whole; a shortened one would
    // name another directory.
    const std::string exe = program_directory(program_path, start);
    if (exe.size() > 255) return ExitNoStartDirectory;
    set_field(editor.exe_dir, exe.c_str());

    set_field(editor.start_dir, start.c_str());
    if (std::string(editor.start_dir) != editor.exe_dir)
        set_field(editor.start_dir, editor.exe_dir);

    editor.start_drive = 0;  // no drive letters on this host
    set_field(editor.file_dir, editor.start_dir);
    set_field(editor.editor_name, "VZ");

    load_config();

    editor.draw_color = 15;
    editor.info_col = 56;
    editor.mouse_y = 0;
    editor.mouse_x = 0;
    editor.palette_group = 0;
    editor.info_row = 0;
    editor.info_attr = 7;

    if (editor.start_dir[0] != '\0' && ::chdir(editor.start_dir) != 0) {
        // ignored, as a failed change of directory is at start-up
    }
    if (editor.work_dir[0] == '\0') set_field(editor.work_dir, editor.exe_dir);

    mouse_set_ratio(8, 8);
    machine.bios_0500 &= static_cast<std::uint8_t>(~0x20);
    for (PaletteGroup& group : editor.palettes) group = default_palette;
    return 1;
}

void shutdown(std::int16_t code) {
    // A clean end leaves no recovery file; any other keeps the picture.
    if (code == ExitNormal)
        history_end_clean();
    else
        history_keep_now();
    mouse_cursor(0);
    select_pages(1, 0);
    clear_screen(ClearBoth);
    select_pages(0, 0);
    clear_screen(ClearGraphics);
    set_palette_entry(0, 0, 0, 0);
    graphics_shutdown();
    text_display(1);
    hook_break(1);
    hook_copy_key(1);
    timer_enable(0);
    text_color(0, 7);
    function_key_line(1);
    text_cursor(1);
    machine.bios_0500 |= 0x20;
    write_stdout(exit_message(code));
    throw ProgramExit{code == ExitNormal ? 0 : 1};
}

void apply_run_settings(const RunSettings& settings) {
    if (settings.file_dir.empty()) return;
    set_field(editor.config_file_dir, editor.file_dir);
    set_field(editor.file_dir, settings.file_dir.c_str());
}

void program_main(const std::string& program_path, const RunSettings& settings) {
    const std::int16_t result = startup(program_path);
    if (result != 1) shutdown(result);
    apply_run_settings(settings);
    // From here on a close of the window asks at once, wherever the program is.
    machine.close_handler = [] {
        if (ask_close_question()) shutdown(ExitNormal);
    };
    set_window_command_answer(answer_doll_command);
    // The cel of a doll open for CTRL+S follows the history's steps.
    set_step_marks(doll_cel_mark, follow_doll_cel_mark);
    bool painting = false;
    if (!settings.view_cnf.empty()) {
        // The viewer alone, until a cel of the set goes to the painter.
        if (view_doll_set(settings.view_cnf) != ViewerEnd::Paint) shutdown(ExitNormal);
        doll_set_left_for_painter(settings.view_cnf);
        painting = true;
    }
    select_pages(1, 0);
    info_reset();
    select_pages(0, 0);
    if (painting) {
        // The cel is the picture: only the text plane starts afresh.
        clear_screen(ClearText);
        info_show();
        show_graphics(1);
        load_palette_group(editor.palettes[editor.palette_group]);
    } else {
        info_reset();
    }
    HistorySettings history;
    history.recovery = settings.recovery;
    history.write_in_loop = settings.recovery_writes_in_loop;
    history_begin(history);
    mouse_cursor(1);
    while (main_loop() != 0) {
    }
    shutdown(ExitNormal);
}

int run_program(const std::string& program_path, const RunSettings& settings) {
    try {
        program_main(program_path, settings);
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
}

}  // namespace pela
