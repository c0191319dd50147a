// The window's own keys for a cel of a doll open in the painter (CTRL+S,
// CTRL+K): a key leaves its command in machine.window_command, and the
// drawing loops answer it at rest through the answer the program gives here
// (the commands themselves live above this level).
#pragma once

namespace pela {

using WindowCommandAnswer = void (*)(int command);

// What answers a window command; none (the default) drops them.
void set_window_command_answer(WindowCommandAnswer answer);

// Answers a waiting window command, if any: called by the drawing loops'
// shortcut keys when no gesture, menu or dialog is at work.
void answer_window_command();

}  // namespace pela
