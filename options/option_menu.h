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

// The KISS configuration file the editor and the viewer are given: file_dir
// joined with cnf_name, or the existing file that answers to that name
// ignoring case.
std::string cnf_path();

}  // namespace pela
