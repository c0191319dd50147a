// pela: the paint program in an SDL2 window.
#include <csignal>

#include "app/window_start.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/virtual_machine.h"
#include "shell/program.h"
#include "state/editor_state.h"

int main(int argc, char** argv) {
    pela::WindowRun run;
    if (const auto status = pela::prepare_window_run(argc, argv, run)) return *status;

    // CTRL+C from the terminal that started us does nothing, as inside the window.
    std::signal(SIGINT, SIG_IGN);

    pela::SdlBackend backend;
    backend.set_screenshot_directory([] { return std::string(pela::editor.file_dir); });
    const bool has_display = backend.open();
    pela::reset_machine(&backend);
    // Without a display there are no graphics: start-up says so and ends.
    if (!has_display) pela::machine.has_graphics = false;
    pela::reset_editor_state();
    const int status = pela::run_program(run.program_path, run.settings);
    pela::machine.backend = nullptr;
    return status;
}
