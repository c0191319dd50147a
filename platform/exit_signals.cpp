/*
 * Moves the answer to an ending signal out of the handler: the handler stores just the number, and
 * a later call in ordinary code takes it and runs the hook. A second signal before that replaces
 * the first.
 */
#include "platform/exit_signals.h"

#include <csignal>

namespace pela {

namespace {

volatile std::sig_atomic_t pending = 0;
ExitSignalHook installed_hook = nullptr;
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void note_exit_signal(int signal_number) {
    pending = signal_number;
}

}  // namespace

void install_exit_signals(ExitSignalHook hook) {
    installed_hook = hook;
    pending = 0;
    struct sigaction action {};
    action.sa_handler = note_exit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a rest in a wait ends at once
    for (const int signal_number : kSignals) ::sigaction(signal_number, &action, nullptr);
}

void remove_exit_signals() {
    for (const int signal_number : kSignals) std::signal(signal_number, SIG_DFL);
    installed_hook = nullptr;
    pending = 0;
}

int pending_exit_signal() {
    return pending;
}

void answer_exit_signal() {
    if (pending == 0 || installed_hook == nullptr) return;
    const int signal_number = pending;
    // Cleared before the hook runs, so a signal arriving during the hook stays pending.
    pending = 0;
    installed_hook(signal_number);
}

}  // namespace pela
