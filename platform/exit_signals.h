// The signals that end a run from outside (SIGTERM at a shutdown, SIGHUP at
// a logout or a closed terminal, SIGINT from the terminal): the handler only
// notes the signal; the next read of input answers it, out of the handler,
// through the hook the program installed (which keeps the picture and ends
// the run).
#pragma once

namespace pela {

using ExitSignalHook = void (*)(int signal_number);

// Installs the handlers and the hook that answers them.
void install_exit_signals(ExitSignalHook hook);
// Puts the signals back to their defaults and forgets the hook.
void remove_exit_signals();

// The signal that came and is not answered yet, 0 for none.
int pending_exit_signal();

// Runs the hook once for a signal that came (called after every poll).
void answer_exit_signal();

}  // namespace pela
