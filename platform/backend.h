// The short interface through which the virtual machine talks to whatever
// drives it: the SDL2 window (pela) or the scripted runner (pela-headless).
//
// Call order: the program never calls a backend directly. The platform
// operations call `poll` before every read of the mouse, a key group, the
// keyboard buffer or the tick counter; the backend then brings new host input
// into the machine (and, for the window, shows the screen and rests the CPU).
// `now_us` is read by the tick counter right after such a poll.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pela {

// What the program is about to read; a backend may rest differently for each.
// TickStop: the count read as the timer is unhooked, after its wait is over
// (nothing waits on it).
enum class PollKind { Mouse, KeyGroup, KeyBuffer, Ticks, TickStop };

// A child program to run with the text plane as its terminal.
struct ChildRequest {
    std::string program;            // resolved path of the executable
    std::vector<std::string> argv;  // argv[0] included
    std::string directory;          // where the child starts; "" for the program's own
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Brings host input into the machine. May throw to stop the program
    // (the scripted runner does when its script has run out).
    virtual void poll(PollKind kind) = 0;

    // The clock the 100 Hz tick counter counts, in microseconds.
    virtual std::uint64_t now_us() = 0;

    // BEL was written to the console.
    virtual void beep() {}

    // The program moved or confined the pointer (the window warps the host cursor).
    virtual void pointer_moved_by_program() {}

    // Text for the process's standard output (the exit messages), UTF-8.
    virtual void write_stdout(std::string_view text);

    // Runs a child on a terminal shown in the text plane and waits for it to
    // end; returns its exit status, or -1 when it could not be started.
    virtual int run_child(const ChildRequest& request);

    // Between two passes of a child program's loop: rests until `fd` (the
    // child's terminal, -1 for none) has something to read, host input
    // comes, or `rest_us` has passed; true when `fd` can be read. This one
    // waits on `fd` alone, for `rest_us` at most; the window waits on the
    // terminal and the display together, as long as nothing is due.
    virtual bool wait_for_output(int fd, std::uint64_t rest_us);
};

// A backend for code that runs without any host: a clock that moves by one
// step on every poll, no input. Used by unit tests and as the default.
class QuietBackend : public Backend {
  public:
    void poll(PollKind) override { clock_us += step_us; }
    std::uint64_t now_us() override { return clock_us; }
    void write_stdout(std::string_view text) override { output += text; }

    std::uint64_t clock_us = 0;
    std::uint64_t step_us = 100;
    std::string output;
};

}  // namespace pela
