// How fast the scripted runner plays the program: virtual seconds of the idle
// main loop (and of a few busy scripts) per wall-clock second. Scenario tests
// and bug reports are only cheap while this stays far above 1; the target is
// at least 100.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/headless_runner.h"

namespace {

// Runs a script to its end; reports virtual seconds per wall second.
void run(benchmark::State& state, const std::string& script, double virtual_seconds) {
    pela::headless::RunOptions options;
    options.script_name = "bench.pela";
    for (auto _ : state) {
        const int status = pela::headless::run_script(script, options);
        if (status != 0) {
            state.SkipWithError("the script failed");
            break;
        }
    }
    state.counters["virtual_s_per_wall_s"] = benchmark::Counter(
        virtual_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_IdleMainLoop(benchmark::State& state) {
    // Ten virtual seconds of the main loop with nothing to do.
    run(state, "wait 10000\n", 10.0);
}
BENCHMARK(BM_IdleMainLoop)->Unit(benchmark::kMillisecond);

void BM_PointerMovingOverThePicture(benchmark::State& state) {
    // The info window follows the pointer: one move every 10 ms for 5 s.
    std::string script;
    for (int i = 0; i < 500; ++i)
        script += "move " + std::to_string(i % 640) + " " + std::to_string(i % 400) + "\nwait 10\n";
    run(state, script, 5.0);
}
BENCHMARK(BM_PointerMovingOverThePicture)->Unit(benchmark::kMillisecond);

void BM_InfoWindowKeys(benchmark::State& state) {
    // SPACE and a cursor key held: text-plane clears and redraws every 0.1 s.
    run(state, "keydown SPACE\nkeydown LEFT\nwait 5000\nkeyup SPACE\nkeyup LEFT\nwait 100\n", 5.1);
}
BENCHMARK(BM_InfoWindowKeys)->Unit(benchmark::kMillisecond);

}  // namespace
