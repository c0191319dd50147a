// The OPTION pull-down: EDIT CNF, KISS.EXE, CONFIG and SHELL.
#include "options/option_menu.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "kissfiles/file_menu.h"
#include "options/config_file.h"
#include "platform/backend.h"
#include "platform/child_terminal.h"
#include "platform/host_files.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "platform/texts.h"
#include "platform/virtual_machine.h"
#include "raster/graphics.h"
#include "state/editor_state.h"
#include "state/waits.h"
#include "ui/gesture.h"
#include "ui/info_window.h"
#include "ui/pull_down_menu.h"
#include "viewer/viewer.h"

namespace pela {

namespace {

constexpr std::array<const char*, 4> kOptionLabels = {"EDIT CNF", "KISS.EXE", " CONFIG ",
                                                      "  SHELL  "};
enum OptionItem { ItemEditCnf, ItemKissViewer, ItemConfig, ItemShell };

constexpr const char* kViewerName = "KISS";

// The set a cel went to the painter from, and the CNF the settings named then.
std::string painted_cnf;
std::string painted_settings_cnf;

// The CNF the KISS.EXE item shows: while a set waits for the way back from
// the painter, that one, unless the settings have named another CNF since
// (the viewer then asks before dropping the waiting set's moved positions).
std::string viewer_cnf(const std::string& settings_cnf, bool back) {
    if (viewer_keeps_set() && (back || settings_cnf == painted_settings_cnf)) return painted_cnf;
    return settings_cnf;
}

// The picture goes into the snapshot page, word by word in all four planes,
// as FIX copies it; UNDO brings this copy back.
void copy_picture_to_snapshot() {
    for (int p = 0; p < kPlaneCount; ++p) machine.pages[1].planes[p] = machine.pages[0].planes[p];
    ++machine.change_count;
}

// The desktop's text editor, for an editor name the host has no command for
// (the first default, VZ, is on no desktop): $VISUAL, else $EDITOR, else
// Debian's editor, nano or vi. A variable may hold options after the command;
// they are split at blanks, never handed to a shell. Gives the path to run
// and the options, or nothing.
std::optional<std::vector<std::string>> find_desktop_editor() {
    const char* search_path = std::getenv("PATH");
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr) continue;
        std::vector<std::string> words;
        std::istringstream split(value);
        for (std::string word; split >> word;) words.push_back(word);
        if (words.empty()) continue;
        if (auto program = find_command(words.front(), search_path)) {
            words.front() = *program;
            return words;
        }
    }
    for (const char* name : {"editor", "nano", "vi"}) {
        if (auto program = find_command(name, search_path))
            return std::vector<std::string>{*program};
    }
    return std::nullopt;
}

// The program to run and its argument vector (argv[0] the name the program
// has on disk), or nothing when it cannot be found.
std::optional<ChildRequest> external_request(ExternalCommand command,
                                             const std::string& path_to_cnf) {
    std::optional<std::string> program;
    std::vector<std::string> arguments;
    switch (command) {
        case ExternalCommand::EditCnf:
            program = find_command(editor.editor_name, std::getenv("PATH"));
            if (!program) {
                if (auto desktop = find_desktop_editor()) {
                    program = desktop->front();
                    arguments.assign(desktop->begin() + 1, desktop->end());
                }
            }
            arguments.push_back(path_to_cnf);
            break;
        case ExternalCommand::KissViewer:
            program = find_command(kViewerName, std::getenv("PATH"));
            arguments = {"-d", "-m3", path_to_cnf};
            break;
        case ExternalCommand::Shell:
            program = find_host_shell();
            break;
    }
    if (!program) return std::nullopt;
    ChildRequest request;
    // The shell opens where the cels are, for looking at them, renaming them
    // or converting them.
    if (command == ExternalCommand::Shell) request.directory = editor.file_dir;
    request.program = *program;
    request.argv.push_back(split_path(*program).second);
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    return request;
}

}  // namespace

std::string cnf_path() {
    // CONFIG upper-cases the name; a set unpacked from an archive has kiss.cnf.
    return resolve_existing(build_file_path(editor.file_dir, editor.cnf_name));
}

namespace {

std::int16_t run_command(ExternalCommand command, bool back_to_set) {
    const std::string path_to_cnf = command == ExternalCommand::Shell ? std::string() : cnf_path();
    // The way back to a set whose cel is in the painter is always our own viewer.
    const bool own_viewer = command == ExternalCommand::KissViewer && viewer_keeps_set();
    const auto request = own_viewer ? std::nullopt : external_request(command, path_to_cnf);
    // Without any editor nothing runs that could touch the picture: the
    // snapshot keeps the user's last FIX.
    const bool editor_missing = command == ExternalCommand::EditCnf && !request;
    mouse_cursor(0);
    if (!editor_missing) copy_picture_to_snapshot();
    select_pages(0, 0);
    show_graphics(0);

    text_color(0, 7);
    clear_screen(ClearText);
    if (command == ExternalCommand::KissViewer && !request) {
        // No outside viewer on this host: the set is shown by our own.
        const std::string shown = viewer_cnf(path_to_cnf, back_to_set);
        if (view_doll_set(shown) == ViewerEnd::Paint) {
            painted_cnf = shown;
            painted_settings_cnf = path_to_cnf;
        }
    } else if (editor_missing) {
        print_text(tr("テキストエディタ %s が見つかりません"), editor.editor_name);
        beep();
        wait_ticks(200);
    } else {
        function_key_line(1);
        text_cursor(1);
        // A program that cannot be found or started leaves only the screen switch.
        if (request) run_child_program(*request);
    }

    text_color(0, 7);
    clear_screen(ClearText);
    function_key_line(0);
    text_cursor(0);

    if (command == ExternalCommand::KissViewer) {
        // The viewer may have reset or reconfigured the mouse driver.
        if (mouse_driver_kind() == 1) mouse_software_reset();
        full_range();
        mouse_set_pos(editor.mouse_x, editor.mouse_y);
    }
    show_graphics(1);
    if (command != ExternalCommand::EditCnf)
        load_palette_group(editor.palettes[editor.palette_group]);
    mouse_cursor(1);
    return 1;
}

}  // namespace

std::int16_t run_external(ExternalCommand command) {
    return run_command(command, false);
}

void doll_set_left_for_painter(const std::string& cnf) {
    painted_cnf = cnf;
    painted_settings_cnf = cnf_path();
}

void back_to_doll_set() {
    const std::int16_t saved_tool = editor.tool;
    editor.idle = 0;
    run_command(ExternalCommand::KissViewer, true);
    editor.tool = saved_tool;
    editor.idle = 1;
    show_picture(1);
    info_show();
}

std::int16_t edit_cnf() {
    return run_external(ExternalCommand::EditCnf);
}
std::int16_t run_kiss_viewer() {
    return run_external(ExternalCommand::KissViewer);
}
std::int16_t run_shell() {
    return run_external(ExternalCommand::Shell);
}

void option_menu() {
    const PullDownMenu menu{24, 224, kOptionLabels};
    const int item = run_pull_down(menu);
    wait_release();
    const std::int16_t saved_tool = editor.tool;
    editor.idle = 0;
    switch (item) {
        case ItemEditCnf:
            edit_cnf();
            break;
        case ItemKissViewer:
            run_kiss_viewer();
            break;
        case ItemConfig:
            config_dialog();
            break;
        case ItemShell:
            run_shell();
            break;
        default:
            break;  // cancelled
    }
    editor.tool = saved_tool;
    editor.idle = 1;
    show_picture(1);
    info_show();
}

}  // namespace pela
