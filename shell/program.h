// Process entry, start-up and shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "state/exit_code.h"

namespace pela {

std::int16_t startup(const std::string& program_path);
[[noreturn]] void shutdown(std::int16_t code);

// The program's `main`: start-up, the main loop, shutdown. Never returns
// normally; shutdown ends it.
[[noreturn]] void program_main(const std::string& program_path);

// Runs program_main and gives the process exit status it ended with.
int run_program(const std::string& program_path);

}  // namespace pela
