// The OPTION pull-down and the outside programs it starts.
#pragma once

#include <cstdint>
#include <string>

namespace pela {

void option_menu();
std::int16_t edit_cnf();
std::int16_t run_kiss_viewer();
std::int16_t run_shell();

// The three outside programs.
enum class ExternalCommand { EditCnf, KissViewer, Shell };

// Puts the picture aside (into page 1), runs the command's program on the
// text screen and waits for it, then brings the paint screen back with the
// command's own repairs of mouse and palette. Always 1.
std::int16_t run_external(ExternalCommand command);

// Back to the set whose cel is in the painter (the window key CTRL+K): the
// program's own viewer on that set as the user left it, with the painter's
// screen brought back afterwards as after the KISS.EXE item. Without such a
// set, the KISS.EXE item itself.
void back_to_doll_set();

// A cel of the set of `cnf` went to the painter from the viewer: KISS.EXE
// goes back to that set while the settings name the CNF they name now.
void doll_set_left_for_painter(const std::string& cnf);

// The KISS configuration file the editor and the viewer are given: file_dir
// joined with cnf_name, or the existing file that answers to that name
// ignoring case.
std::string cnf_path();

}  // namespace pela
