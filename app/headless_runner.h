// pela-headless: the real program on the virtual machine, its input read from
// a script and its time from a virtual clock that advances only while the
// program polls its input.
#pragma once

#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/headless/script.h"

namespace pela::headless {

struct RunOptions {
    std::string script_name = "-";  // for messages; included files are relative to its folder
    std::string program_path;       // handed to start-up
    int mouse_kind = 1;
    bool no_mouse = false;
    bool no_graphics = false;
    bool recovery = false;  // --recovery: the recovery file, as in the window
    std::string view_cnf;   // --view: the doll-set viewer alone on this CNF ("" for the program)
};

// The editor state fields that expect-state and expect-string read. A new
// field is one more entry here.
StateFields editor_state_fields();

// Parses and runs a script; returns the runner's exit status. Messages go to
// standard error, the program's output to standard output.
int run_script(const std::string& source, const RunOptions& options);

}  // namespace pela::headless
