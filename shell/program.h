// Process entry, start-up and shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "state/exit_code.h"

namespace pela {

// What one run takes from its command line besides the program's own path.
// Start-up applies it after reading PELA.CFG; nothing of it is saved.
struct RunSettings {
    std::string
        file_dir;  // the file directory for this run, as CONFIG would store it; "" keeps PELA.CFG's
    // A CNF to show in the doll-set viewer alone: the program ends when the
    // viewer does. An absolute path, since start-up changes the directory.
    std::string view_cnf;
    // The undo history's recovery file (kept in the program's home, offered
    // at the next start when a run did not end).
    bool recovery = true;
    // Recovery writes finish before the loop goes on (the scripted runner,
    // whose virtual clock outruns a writer thread).
    bool recovery_writes_in_loop = false;
};

std::int16_t startup(const std::string& program_path);
// Puts the run's settings in the editor state, over what start-up set.
void apply_run_settings(const RunSettings& settings);
[[noreturn]] void shutdown(std::int16_t code);

// The program's `main`: start-up, the main loop, shutdown. Never returns
// normally; shutdown ends it.
[[noreturn]] void program_main(const std::string& program_path, const RunSettings& settings = {});

// Runs program_main and gives the process exit status it ended with.
int run_program(const std::string& program_path, const RunSettings& settings = {});

}  // namespace pela
