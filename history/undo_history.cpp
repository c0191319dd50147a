/*
 * Moves one whole state, current_, along a chain of XOR differences. The same difference leads
 * both ways, so none is rewritten when stepping. marks_ holds one entry more than diffs_, so the
 * two grow and shrink together, and bytes_ follows each change.
 */
#include "history/undo_history.h"

#include <algorithm>
#include <cstring>

#include "history/byte_runs.h"

namespace pela::history {

UndoHistory::UndoHistory(std::size_t max_steps, std::size_t max_bytes)
    : max_steps_(max_steps), max_bytes_(max_bytes) {}

// Counts capacity, the memory really held, plus the vector object itself.
std::size_t UndoHistory::cost(const std::vector<std::uint8_t>& diff) {
    return diff.capacity() + sizeof diff;
}

void UndoHistory::reset(std::span<const std::uint8_t> state, std::uint32_t mark) {
    current_.assign(state.begin(), state.end());
    diffs_.clear();
    marks_.assign(1, mark);
    position_ = 0;
    bytes_ = 0;
}

bool UndoHistory::equals_current(std::span<const std::uint8_t> state) const {
    return state.size() == current_.size() &&
           std::memcmp(state.data(), current_.data(), state.size()) == 0;
}

bool UndoHistory::record(std::span<const std::uint8_t> state, std::uint32_t mark) {
    if (equals_current(state)) {
        marks_[position_] = mark;
        return false;
    }
    // States of unequal length have no XOR difference, so the history starts over.
    if (state.size() != current_.size()) {
        reset(state, mark);
        return true;
    }
    // Afterwards position_ equals diffs_.size(), so the new difference lands right after the
    // current state.
    while (diffs_.size() > position_) {
        bytes_ -= cost(diffs_.back());
        diffs_.pop_back();
        marks_.pop_back();
    }
    scratch_.resize(state.size());
    for (std::size_t i = 0; i < state.size(); ++i) scratch_[i] = state[i] ^ current_[i];
    code_.clear();
    encode_runs(scratch_, code_);
    diffs_.emplace_back(code_.begin(), code_.end());  // exactly as long as the code
    bytes_ += cost(diffs_.back());
    marks_.push_back(mark);
    std::memcpy(current_.data(), state.data(), state.size());
    ++position_;
    // A single difference above max_bytes_ goes too, leaving the new state with no step back.
    // position_ equals diffs_.size() here, so it cannot drop below zero.
    while (!diffs_.empty() && (diffs_.size() > max_steps_ || bytes_ > max_bytes_)) {
        bytes_ -= cost(diffs_.front());
        diffs_.pop_front();
        marks_.pop_front();
        --position_;
    }
    return true;
}

bool UndoHistory::back() {
    if (position_ == 0) return false;
    xor_runs(diffs_[position_ - 1], current_);
    --position_;
    return true;
}

bool UndoHistory::forward() {
    if (position_ == diffs_.size()) return false;
    xor_runs(diffs_[position_], current_);
    ++position_;
    return true;
}

}  // namespace pela::history
