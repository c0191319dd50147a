// The program's undo history and its recovery file, beside the design's FIX
// snapshot (which they never touch).
//
// At rest in a drawing loop (no tool, menu or dialog at work) the state the
// user sees, page 0 and the palettes, becomes a step when it changed; the
// window keys CTRL+Z, CTRL+Y and CTRL+SHIFT+Z move through the steps there.
// While the state differs from what the run started with (blank, or a picture
// taken back), a recovery file in the program's home keeps it: written at
// most every 10 s of changes, by a writer thread through the safe save, and
// at once when a signal ends the run. A clean end removes it; the next start
// offers a file left by a run that did not end.
#pragma once

#include <cstdint>
#include <string>

namespace pela {

struct HistorySettings {
    bool recovery = true;                      // keep a recovery file and offer old ones
    std::uint64_t keep_every_us = 10'000'000;  // the longest work a crash may lose
    bool write_in_loop = false;                // each write done before the loop goes on
};

// At start, after the screen is set up: offers a recovery file left by a run
// that did not end (yes takes the picture back, no keeps the file aside
// under a dated name), then starts the history from what is on the screen.
void history_begin(const HistorySettings& settings = {});

// Called by every drawing loop's shortcut keys; `at_rest` when no gesture,
// menu or dialog is at work and no button is held. Records a step, answers a
// window key, keeps the recovery file up to date.
void history_rest(bool at_rest);

// What each step carries beside the picture: the program's mark of what the
// picture is about (such as the cel of a doll open in it; 0 for nothing),
// read when a step is recorded and given back when CTRL+Z or CTRL+Y moves
// onto a step. Without them (the default) every mark is 0.
using StepMarkRead = std::uint32_t (*)();
using StepMarkApply = void (*)(std::uint32_t mark);
void set_step_marks(StepMarkRead read, StepMarkApply apply);

// A clean end (QUIT, CTRL+ESC): the recovery file and its lock go.
void history_end_clean();
// Any other end the program sees (a fatal error): the last state at rest is
// written at once and kept for the next start.
void history_keep_now();

// The recovery file names of this process: PELA-RECOVER-<pid>.DAT and the
// lock PELA-RECOVER-<pid>.LCK that a running program holds.
std::string recovery_file_name(long pid);

// For tests and benchmarks: the current step and the number kept, and the
// memory the kept steps take.
struct HistoryFigures {
    std::size_t position = 0, steps = 0, bytes = 0;
};
HistoryFigures history_figures();

}  // namespace pela
