// The undo history's step and the recovery file's write, for a stroke and for
// a change of the whole screen: what the drawing loop pays at rest (record a
// step, code the recovery file) and what the writer thread pays beside it
// (the safe save with its sync). Counters give the memory a step takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "history/program_state.h"
#include "history/recovery_file.h"
#include "history/undo_history.h"
#include "platform/host_files.h"

namespace {

using pela::history::kStateBytes;
using State = std::vector<std::uint8_t>;

// A drawn picture: boxes of flat colour over the planes, default palettes.
State picture(unsigned seed) {
    State state(kStateBytes, 0);
    std::mt19937 random(seed);
    for (int box = 0; box < 60; ++box) {
        const int x0 = static_cast<int>(random() % 70), w = 1 + static_cast<int>(random() % 10);
        const int y0 = static_cast<int>(random() % 380), h = 1 + static_cast<int>(random() % 100);
        const int color = static_cast<int>(random() % 16);
        for (int y = y0; y < std::min(400, y0 + h); ++y)
            for (int x = x0; x < std::min(80, x0 + w); ++x)
                for (int p = 0; p < 4; ++p)
                    state[p * 32000 + y * 80 + x] = (color >> p & 1) ? 0xFF : 0x00;
    }
    for (std::size_t i = pela::history::kStatePaletteAt; i < pela::history::kStateGroupAt; ++i)
        state[i] = static_cast<std::uint8_t>(i % 16);
    return state;
}

// The same picture with a stroke: a free-hand line of about 120 pixels in colour 15.
State with_stroke(State state, int row) {
    for (int x = 100; x < 220; ++x) {
        const int y = row + (x / 16) % 5;
        for (int p = 0; p < 4; ++p) state[p * 32000 + y * 80 + x / 8] |= 0x80 >> (x % 8);
    }
    return state;
}

// A whole screen of noise: the costliest change there is (nothing repeats).
State noise(unsigned seed) {
    State state = picture(seed);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < pela::history::kStatePlaneBytes; ++i)
        state[i] = static_cast<std::uint8_t>(random());
    return state;
}

void set_step_counters(benchmark::State& state, const pela::history::UndoHistory& history) {
    state.counters["bytes_per_step"] =
        history.steps() ? static_cast<double>(history.bytes()) / history.steps() : 0;
    state.counters["steps"] = static_cast<double>(history.steps());
}

// One step at rest: the compare, the difference, its code. Every iteration
// records a new state (two pictures taken in turn).
void BM_HistoryStepStroke(benchmark::State& state) {
    const State a = picture(1), b = with_stroke(a, 200);
    pela::history::UndoHistory history;
    history.reset(a);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(history.record(flip ? b : a));
    }
    set_step_counters(state, history);
}
BENCHMARK(BM_HistoryStepStroke);

void BM_HistoryStepFullScreenNoise(benchmark::State& state) {
    const State a = noise(1), b = noise(2);
    pela::history::UndoHistory history;
    history.reset(a);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(history.record(flip ? b : a));
    }
    set_step_counters(state, history);
}
BENCHMARK(BM_HistoryStepFullScreenNoise);

void BM_HistoryStepClear(benchmark::State& state) {
    const State a = picture(1);
    State cleared = a;
    std::fill(cleared.begin(), cleared.begin() + pela::history::kStatePlaneBytes, 0);
    pela::history::UndoHistory history;
    history.reset(a);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(history.record(flip ? cleared : a));
    }
    set_step_counters(state, history);
}
BENCHMARK(BM_HistoryStepClear);

// At rest with nothing changed: the compare alone.
void BM_HistoryRestUnchanged(benchmark::State& state) {
    const State a = picture(1);
    pela::history::UndoHistory history;
    history.reset(a);
    for (auto _ : state) benchmark::DoNotOptimize(history.record(a));
}
BENCHMARK(BM_HistoryRestUnchanged);

// CTRL+Z then CTRL+Y over a full-screen step.
void BM_HistoryBackForwardFullScreen(benchmark::State& state) {
    pela::history::UndoHistory history;
    history.reset(noise(1));
    history.record(noise(2));
    for (auto _ : state) {
        history.back();
        history.forward();
    }
}
BENCHMARK(BM_HistoryBackForwardFullScreen);

pela::history::RecoveryRecord record_of(const State& state) {
    pela::history::RecoveryRecord record;
    record.kept_at = 1700000000;
    record.pid = 1234;
    record.file_dir = "/home/someone/dolls/";
    record.state = state;
    return record;
}

// What the drawing loop pays for a recovery write: the file's bytes.
void BM_RecoveryCodeStroke(benchmark::State& state) {
    const auto record = record_of(with_stroke(picture(1), 200));
    for (auto _ : state) benchmark::DoNotOptimize(pela::history::encode_recovery(record));
}
BENCHMARK(BM_RecoveryCodeStroke);

void BM_RecoveryCodeFullScreenNoise(benchmark::State& state) {
    const auto record = record_of(noise(1));
    std::size_t size = 0;
    for (auto _ : state) size = pela::history::encode_recovery(record).size();
    state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_RecoveryCodeFullScreenNoise);

// What the writer thread pays: the safe save (new file, sync, rename).
void recovery_write(benchmark::State& state, const State& picture_state) {
    char folder[] = "/tmp/pela-history-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/PELA-RECOVER-1.DAT";
    const auto bytes = pela::history::encode_recovery(record_of(picture_state));
    for (auto _ : state)
        if (!pela::write_file_replacing(path, bytes).empty()) state.SkipWithError("write failed");
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    std::remove(path.c_str());
    ::rmdir(folder);
}
void BM_RecoveryWriteStroke(benchmark::State& state) {
    recovery_write(state, with_stroke(picture(1), 200));
}
BENCHMARK(BM_RecoveryWriteStroke)->Unit(benchmark::kMicrosecond);
void BM_RecoveryWriteFullScreenNoise(benchmark::State& state) {
    recovery_write(state, noise(1));
}
BENCHMARK(BM_RecoveryWriteFullScreenNoise)->Unit(benchmark::kMicrosecond);

}  // namespace
