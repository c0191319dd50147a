// pela: the paint program in an SDL2 window.
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/virtual_machine.h"
#include "shell/program.h"
#include "state/editor_state.h"

namespace {

// The program's own path as the system knows it, links resolved.
std::string program_path() {
    char buffer[PATH_MAX];
    if (::realpath("/proc/self/exe", buffer) == nullptr) return {};
    return buffer;
}

}  // namespace

int main(int, char**) {
    // CTRL+C from the terminal that started us does nothing, as inside the window.
    std::signal(SIGINT, SIG_IGN);

    pela::SdlBackend backend;
    backend.set_screenshot_directory([] { return std::string(pela::editor.file_dir); });
    const bool has_display = backend.open();
    pela::reset_machine(&backend);
    // Without a display there are no graphics: start-up says so and ends.
    if (!has_display) pela::machine.has_graphics = false;
    pela::reset_editor_state();
    const int status = pela::run_program(program_path());
    pela::machine.backend = nullptr;
    return status;
}
