// Outside programs on the text-plane terminal. An idle child (the editor
// waiting for a key) must leave the core to others: "cpu_percent" is the
// program's own CPU time while a silent child runs, as a share of the wall
// time (target: under 3). A full-screen update from the child (an editor
// redrawing) is measured from its bytes to the cells of the text plane.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "platform/backend.h"
#include "platform/child_terminal.h"
#include "platform/virtual_machine.h"

namespace pela {
namespace {

double own_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_IdleChild(benchmark::State& state) {
    QuietBackend backend;
    reset_machine(&backend);
    const ChildRequest request{"/bin/sleep", {"sleep", "0.5"}};
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu_start = own_cpu_seconds();
        const auto wall_start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(run_child_on_terminal(request));
        wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        cpu += own_cpu_seconds() - cpu_start;
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    machine.backend = nullptr;
    reset_machine();
}
BENCHMARK(BM_IdleChild)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullScreenUpdate(benchmark::State& state) {
    // 24 rows of coloured text, each starting with a cursor move, as an editor
    // sends them when it redraws.
    std::string screen;
    for (int row = 1; row <= 24; ++row) {
        screen += "\x1b[" + std::to_string(row) + ";1H\x1b[3" + std::to_string(row % 8) + "m";
        for (int col = 0; col < 80; ++col)
            screen.push_back(static_cast<char>('!' + (row + col) % 90));
    }
    ChildTerminal terminal(24);
    TextPlane plane;
    for (auto _ : state) {
        terminal.feed(screen);
        benchmark::DoNotOptimize(terminal.show(plane));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(BM_FullScreenUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pela
