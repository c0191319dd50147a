// What the window program does with its command line and environment before
// it opens the window: answers --help and --version, refuses a bad command
// line or DIRECTORY, and makes the user's home that stands in for the
// program's own directory.
#pragma once

#include <optional>
#include <string>

#include "shell/program.h"

namespace pela {

struct WindowRun {
    std::string program_path;  // handed to start-up: a name in the home, so exe_dir is the home
    RunSettings settings;
};

// Fills `run` and gives nothing when the window should open; otherwise the
// process exit status, after printing what there was to print.
std::optional<int> prepare_window_run(int argc, char** argv, WindowRun& run);

}  // namespace pela
