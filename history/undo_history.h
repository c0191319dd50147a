// The undo history: the states the user saw, each kept as its difference
// from the one before, run-length coded, so that a stroke costs about what
// it changed. The newest state is kept whole; stepping back XORs the
// differences into it, stepping forward XORs them again.
//
// A state is any byte string of one fixed size (the program's is page 0's
// four planes, the ten palette groups and the chosen group: see
// recovery_state.h). Pure: no files, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace pela::history {

inline constexpr std::size_t kDefaultMaxSteps = 256;
inline constexpr std::size_t kDefaultMaxBytes = std::size_t{64} << 20;

class UndoHistory {
  public:
    // Keeps at most max_steps changes, and fewer when their differences would
    // take more than max_bytes; the oldest go first.
    UndoHistory() : UndoHistory(kDefaultMaxSteps, kDefaultMaxBytes) {}
    explicit UndoHistory(std::size_t max_steps, std::size_t max_bytes);

    // Each state carries a mark, a small number the caller gives with it
    // (what the picture is about, such as the cel file open in it) and gets
    // back when moving onto it.

    // Starts over from `state`, the only one: no step back, none forward.
    void reset(std::span<const std::uint8_t> state, std::uint32_t mark = 0);

    // A new state the user sees: when it differs from the current one it
    // becomes a step, the steps ahead (after a step back) are dropped, and
    // the oldest go when over the limits. False when nothing changed (the
    // current state then takes `mark`).
    bool record(std::span<const std::uint8_t> state, std::uint32_t mark = 0);

    // Moves one step; false at either end (nothing changes then).
    bool back();
    bool forward();

    std::span<const std::uint8_t> current() const { return current_; }
    std::uint32_t mark() const { return marks_[position_]; }
    bool equals_current(std::span<const std::uint8_t> state) const;
    // Changes applied up to the current state, and changes kept: after 41
    // changes and 38 steps back, 3 of 41.
    std::size_t position() const { return position_; }
    std::size_t steps() const { return diffs_.size(); }
    // What the kept differences take in memory, bookkeeping included.
    std::size_t bytes() const { return bytes_; }

  private:
    static std::size_t cost(const std::vector<std::uint8_t>& diff);

    std::size_t max_steps_;
    std::size_t max_bytes_;
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t> code_;
    std::deque<std::vector<std::uint8_t>> diffs_;  // diffs_[i] leads from state i to i + 1
    std::deque<std::uint32_t> marks_{0};           // marks_[i] of state i
    std::size_t position_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace pela::history
