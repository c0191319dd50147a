/*
 * Checks three layers that keep earlier states: the run coder, the undo history and the recovery
 * file. encode_runs shortens repeated bytes, and decode_runs must fill a target of known size
 * exactly. UndoHistory starts with reset, takes each new state through record, and moves with back
 * and forward; a record after a step back discards what lay ahead. The recovery tests encode one
 * record and then damage the file to see that decoding refuses it.
 */
#include "history/undo_history.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "history/byte_runs.h"
#include "history/recovery_file.h"

namespace pela::history {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The output of std::mt19937 is fixed by the standard, so a seed gives the same bytes on each
// call. Later checks rely on that to build a recorded state anew.
Bytes noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 3);  // short runs, some long
    return bytes;
}

TEST(ByteRuns, RoundTripsRunsAtTheirEdgesAndCopies) {
    // Parentheses matter here: Bytes(4, 0) is four zeros, while Bytes{4, 0} would be the two bytes
    // 4 and 0. The run of 200000 is longer than a 16-bit count can hold.
    const std::vector<Bytes> cases = {
        {},
        Bytes(1, 7),
        Bytes(3, 0),
        Bytes(4, 0),
        Bytes(5, 9),
        Bytes(200000, 0),
        {1, 2, 3, 3, 3, 3, 4, 4, 4, 5},
        noise(5000, 1),
    };
    for (const Bytes& bytes : cases) {
        Bytes code;
        encode_runs(bytes, code);
        // None of the inputs contains 0xEE, so a byte the decoder fails to write is noticed.
        Bytes back(bytes.size(), 0xEE);
        ASSERT_TRUE(decode_runs(code, back)) << bytes.size();
        EXPECT_EQ(back, bytes);
    }
    Bytes code;
    encode_runs(Bytes(128000, 0), code);
    EXPECT_LT(code.size(), 8u);  // an unchanged state costs next to nothing
}

TEST(ByteRuns, RefusesCodeThatIsCutOrTooLongForItsTarget) {
    const Bytes bytes = noise(3000, 2);
    Bytes code;
    encode_runs(bytes, code);
    Bytes out(bytes.size());
    // The target has the right size, so the missing code is the only cause of refusal. The loop
    // stops short of the full length, which would decode.
    for (std::size_t cut = 0; cut < code.size(); cut += 37)
        EXPECT_FALSE(decode_runs(std::span(code).first(cut), out)) << cut;
    Bytes small(bytes.size() - 1), large(bytes.size() + 1);
    EXPECT_FALSE(decode_runs(code, small));
    EXPECT_FALSE(decode_runs(code, large));
}

TEST(UndoHistory, StepsBackAndForwardExactlyAndDropsTheStepsAhead) {
    const Bytes a(1000, 0), b = noise(1000, 3), c = noise(1000, 4), d = noise(1000, 5);
    UndoHistory history;
    history.reset(a);
    // A state equal to the current one adds no step.
    EXPECT_FALSE(history.record(a));
    EXPECT_TRUE(history.record(b));
    EXPECT_TRUE(history.record(c));
    EXPECT_EQ(history.position(), 2u);
    EXPECT_TRUE(history.back());
    EXPECT_TRUE(history.equals_current(b));
    EXPECT_TRUE(history.back());
    EXPECT_TRUE(history.equals_current(a));
    EXPECT_FALSE(history.back());
    EXPECT_TRUE(history.forward());
    EXPECT_TRUE(history.forward());
    EXPECT_TRUE(history.equals_current(c));
    EXPECT_FALSE(history.forward());
    // a change after a step back drops c
    history.back();
    EXPECT_TRUE(history.record(d));
    // Dropping c leaves the steps from a to b and from b to d.
    EXPECT_EQ(history.steps(), 2u);
    EXPECT_FALSE(history.forward());
    history.back();
    EXPECT_TRUE(history.equals_current(b));
}

TEST(UndoHistory, DropsTheOldestStepsOverEitherLimit) {
    UndoHistory by_count(3, 1 << 20);
    by_count.reset(Bytes(100, 0));
    for (unsigned i = 1; i <= 5; ++i) by_count.record(Bytes(100, static_cast<std::uint8_t>(i)));
    EXPECT_EQ(by_count.steps(), 3u);
    while (by_count.back()) {
    }
    // Five changes with room for three steps: the states 0 and 1 are gone, and 2 is the oldest
    // that can be reached.
    EXPECT_TRUE(by_count.equals_current(Bytes(100, 2)));

    // Each step of noise takes about its size: room for two of them.
    UndoHistory by_bytes(256, 2 * 1100 + 2 * sizeof(Bytes));
    by_bytes.reset(noise(1000, 10));
    for (unsigned i = 11; i < 16; ++i) by_bytes.record(noise(1000, i));
    EXPECT_LE(by_bytes.bytes(), 2 * 1100 + 2 * sizeof(Bytes));
    EXPECT_GE(by_bytes.steps(), 1u);
    EXPECT_LT(by_bytes.steps(), 5u);
    while (by_bytes.back()) {
    }
    // steps() still counts the steps ahead after the walk back. Two steps kept from seed 15 would
    // make seed 13 the oldest state.
    EXPECT_TRUE(by_bytes.equals_current(noise(1000, 15 - by_bytes.steps())));
}

TEST(UndoHistory, EachStateKeepsItsMarkThroughMovesDropsAndLimits) {
    UndoHistory history(3, 1 << 20);
    history.reset(Bytes(100, 0), 7);
    EXPECT_EQ(history.mark(), 7u);
    // record returns false because no step is added, yet the current state's mark changes from 7
    // to 8.
    EXPECT_FALSE(history.record(Bytes(100, 0), 8));  // the same picture takes the new mark
    EXPECT_EQ(history.mark(), 8u);
    history.record(Bytes(100, 1), 1);
    history.record(Bytes(100, 2), 2);
    history.back();
    history.back();
    EXPECT_EQ(history.mark(), 8u);
    history.forward();
    EXPECT_EQ(history.mark(), 1u);
    // a change after a step back drops the mark ahead with its step
    history.record(Bytes(100, 3), 3);
    EXPECT_FALSE(history.forward());
    EXPECT_EQ(history.mark(), 3u);
    // the oldest go with their marks
    history.record(Bytes(100, 4), 4);
    // The states are now 0, 1, 3, 4 and 5, one step over the limit of three. State 0 goes together
    // with its mark 8, which leaves 1 as the oldest.
    history.record(Bytes(100, 5), 5);
    while (history.back()) {
    }
    EXPECT_TRUE(history.equals_current(Bytes(100, 1)));
    EXPECT_EQ(history.mark(), 1u);
}

TEST(RecoveryFile, RoundTripsAndRefusesEveryCutAndAnyChangedByte) {
    RecoveryRecord record;
    record.kept_at = 1767225600;
    record.pid = 4242;
    record.tool = 5;
    record.file_dir = "/home/doll/parts/";
    record.state = noise(2000, 7);
    const Bytes file = encode_recovery(record);
    const RecoveryRead read = decode_recovery(file, 2000);
    ASSERT_TRUE(read.record) << read.problem;
    EXPECT_EQ(read.record->kept_at, record.kept_at);
    EXPECT_EQ(read.record->pid, record.pid);
    EXPECT_EQ(read.record->tool, record.tool);
    EXPECT_EQ(read.record->file_dir, record.file_dir);
    EXPECT_EQ(read.record->state, record.state);

    // Cuts run from an empty file to one byte short. ASSERT ends the test at the first failure
    // instead of repeating it for thousands of lengths.
    for (std::size_t cut = 0; cut < file.size(); ++cut)
        ASSERT_FALSE(decode_recovery(std::span(file).first(cut), 2000).record) << cut;
    for (std::size_t at = 0; at < file.size(); at += 13) {
        // A fresh copy each time means that a single flipped bit must be enough for refusal, even
        // in the state, where any value could be genuine.
        Bytes changed = file;
        changed[at] ^= 0x10;
        ASSERT_FALSE(decode_recovery(changed, 2000).record) << at;
    }
    EXPECT_FALSE(decode_recovery(file, 1999).record);  // a state of another size
    Bytes other_version = file;
    // Byte 8 holds the version. The problem text must name the version, although a changed byte
    // would be reason enough to refuse the file.
    other_version[8] = 2;
    EXPECT_EQ(decode_recovery(other_version, 2000).problem, "of another version");
}

}  // namespace
}  // namespace pela::history
