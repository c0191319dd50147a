// The codes the program ends with and the message printed for each; the
// work-file and configuration messages are shown without ending it too.
#pragma once

#include <cstdint>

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

}  // namespace pela
