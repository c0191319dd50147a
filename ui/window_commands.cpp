/*
 * Holds one answer function and passes it the waiting window command.
 */
#include "ui/window_commands.h"

#include "platform/virtual_machine.h"

namespace pela {

namespace {

WindowCommandAnswer window_command_answer = nullptr;

}  // namespace

void set_window_command_answer(WindowCommandAnswer answer) {
    window_command_answer = answer;
}

void answer_window_command() {
    const int command = machine.window_command;
    if (command == WindowCommandNone) return;
    // Cleared before the call, so a command set during the answer is not lost.
    machine.window_command = WindowCommandNone;
    if (window_command_answer != nullptr) window_command_answer(command);
}

}  // namespace pela
