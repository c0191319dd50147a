/*
 * Runs a parsed script against the program on a virtual machine and turns the way the run ends
 * into an exit status. The script is parsed first, with a table that maps field names to readers
 * of the global editor state, so a script with an error never starts the program. The parsed lines
 * then go to a backend that is attached to the global machine, both global states are reset, and
 * the options are applied before start-up. The end comes either as a return from the program or as
 * an exception thrown through it.
 */
#include "app/headless_runner.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/host_files.h"
#include "platform/virtual_machine.h"
#include "shell/program.h"
#include "state/editor_state.h"
#include "ui/history_keeper.h"
#include "viewer/viewer.h"

namespace pela::headless {

namespace {

// Empty when getcwd fails, which includes a path that does not fit the buffer.
std::string current_directory() {
    std::vector<char> buffer(4096);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
    return buffer.data();
}

// The member pointer is a template argument, so each use yields a plain function without captures
// that fits a table row. It reads the global editor when called, not when the table is built.
template <auto member>
long number_of(const FieldIndexes&) {
    return editor.*member;
}

template <auto member>
std::string text_of(const FieldIndexes&) {
    return editor.*member;
}

// The indexes come in the order of the # marks: palettes[2].r[5] arrives as at[0] = 2 and at[1] =
// 5. Nothing is checked here; the sizes stand in the table row.
template <auto channel>
long palette_level(const FieldIndexes& at) {
    return (editor.palettes[at[0]].*channel)[at[1]];
}

// A row holds the name, one size for each # in it, a reader for numbers and a reader for text.
// Text rows put nullptr in the number reader's place.
const StateField kEditorFields[] = {
    {"viewer_set", {}, [](const FieldIndexes&) -> long { return viewer_shown_set(); }},
    {"tool", {}, number_of<&EditorState::tool>},
    {"draw_color", {}, number_of<&EditorState::draw_color>},
    {"palette_group", {}, number_of<&EditorState::palette_group>},
    {"idle", {}, number_of<&EditorState::idle>},
    {"zoom_active", {}, number_of<&EditorState::zoom_active>},
    {"info_col", {}, number_of<&EditorState::info_col>},
    {"info_row", {}, number_of<&EditorState::info_row>},
    {"info_attr", {}, number_of<&EditorState::info_attr>},
    {"mouse_x", {}, number_of<&EditorState::mouse_x>},
    {"mouse_y", {}, number_of<&EditorState::mouse_y>},
    {"protect[#]", {16}, [](const FieldIndexes& at) -> long { return editor.protect[at[0]]; }},
    {"palettes[#].r[#]", {kPaletteGroups, 16}, palette_level<&PaletteGroup::r>},
    {"palettes[#].g[#]", {kPaletteGroups, 16}, palette_level<&PaletteGroup::g>},
    {"palettes[#].b[#]", {kPaletteGroups, 16}, palette_level<&PaletteGroup::b>},
    {"cel_name", {}, nullptr, text_of<&EditorState::cel_name>},
    {"kcf_name", {}, nullptr, text_of<&EditorState::kcf_name>},
    {"cnf_name", {}, nullptr, text_of<&EditorState::cnf_name>},
    {"editor_name", {}, nullptr, text_of<&EditorState::editor_name>},
    {"file_dir", {}, nullptr, text_of<&EditorState::file_dir>},
    {"work_dir", {}, nullptr, text_of<&EditorState::work_dir>},
    {"start_dir", {}, nullptr, text_of<&EditorState::start_dir>},
    {"exe_dir", {}, nullptr, text_of<&EditorState::exe_dir>},
    {"history_position",
     {},
     [](const FieldIndexes&) -> long { return history_figures().position; }},
    {"history_steps", {}, [](const FieldIndexes&) -> long { return history_figures().steps; }},
    {"doll_cel", {}, nullptr, [](const FieldIndexes&) { return machine.window_subtitle; }},
};

}  // namespace

StateFields editor_state_fields() {
    return kEditorFields;
}

int run_script(const std::string& source, const RunOptions& options) {
    ParseOptions parse;
    parse.script_name = options.script_name;
    parse.fields = editor_state_fields();
    ParseResult parsed = parse_script(source, parse);
    if (parsed.error) {
        std::fprintf(stderr, "%s:%d: %s\n", parsed.error_file.c_str(), parsed.error_line,
                     parsed.error->c_str());
        return kStatusScriptError;
    }
    // The backend must exist before reset_machine takes its address, and it must outlive the run.
    HeadlessBackend backend(std::move(parsed.lines), current_directory());
    reset_machine(&backend);
    reset_editor_state();
    // Set after the resets, so that a reset cannot undo them. --no-mouse wins over --mouse-kind in
    // either order, since kind 0 is chosen here.
    machine.mouse.installed_kind = options.no_mouse ? 0 : options.mouse_kind;
    machine.has_graphics = !options.no_graphics;

    // The machine must not keep a pointer to this backend after the run.
    struct Detach {
        // Declared after the backend, this is destroyed before it, on a normal return and on the
        // returns from the catch blocks alike.
        ~Detach() {
            machine.backend = nullptr;
            reset_machine(nullptr);
        }
    } detach;

    int status = 0;
    // The two exceptions caught here are ordinary ends of a run. Both return at once and so skip
    // finish_after_end.
    try {
        RunSettings settings;
        settings.recovery = options.recovery;
        settings.recovery_writes_in_loop = true;
        // Absolute, since start-up changes into the program's directory.
        if (!options.view_cnf.empty())
            settings.view_cnf = options.view_cnf.front() == '/'
                                    ? options.view_cnf
                                    : join_path(current_directory(), options.view_cnf);
        status = run_program(options.program_path, settings);
    } catch (const ScriptEnded&) {
        return 0;
    } catch (const CheckFailed&) {
        return kStatusCheckFailed;
    }
    // Reached when the program ended by itself, with the machine still attached. A nonzero result
    // replaces the program's own status: 0 from the program and 3 from here gives 3.
    const int after = backend.finish_after_end();
    return after != 0 ? after : status;
}

}  // namespace pela::headless
