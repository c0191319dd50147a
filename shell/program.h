// Process entry, start-up and shutdown.
#pragma once

#include <cstdint>
#include <string>

namespace pela {

// ExitCode values passed to shutdown.
enum ExitCode : std::int16_t {
    ExitNormal = 1,
    ExitNoGraphics = 0,
    ExitOutOfMemory = -1,
    ExitConfigWrite = -2,
    ExitNoStartDirectory = -3,
    ExitNoMouse = -4,
    ExitWorkFile = -6,
};

// The message shutdown prints for a code ("" for codes without one).
const char* exit_message(std::int16_t code);

std::int16_t startup(const std::string& program_path);
[[noreturn]] void shutdown(std::int16_t code);

// The program's `main`: start-up, the main loop, shutdown. Never returns
// normally; shutdown ends it.
[[noreturn]] void program_main(const std::string& program_path);

// Runs program_main and gives the process exit status it ended with.
int run_program(const std::string& program_path);

}  // namespace pela
