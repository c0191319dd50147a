// Outside programs on the text-plane terminal. An idle child (the editor
// waiting for a key) must leave the core to others: "cpu_percent" is the
// program's own CPU time while a silent child runs, as a share of the wall
// time, and "passes_per_second" how often the child loop woke. Each poll
// looks at a host connection (a pipe nobody writes to), as the window reads
// the display's events on every pass: a loop that wakes often pays for it.
// Two rests between passes: the plain one (3 ms at most, the scripted
// runner's) and the window's (on the terminal and the host connection
// together). The window itself is measured by idle_cpu.sh. A full-screen
// update from the child (an editor redrawing) is measured from its bytes to
// the cells of the text plane.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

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

// A host whose every poll looks at its connection; with `waits`, the rest
// between passes waits on the terminal and that connection together, as the
// window does (and as it, no longer than 100 ms).
class HostBackend : public Backend {
  public:
    explicit HostBackend(bool waits) : waits_(waits) {
        if (::pipe(host_) != 0) host_[0] = host_[1] = -1;
    }
    ~HostBackend() override {
        ::close(host_[0]);
        ::close(host_[1]);
    }
    HostBackend(const HostBackend&) = delete;
    HostBackend& operator=(const HostBackend&) = delete;

    void poll(PollKind) override {
        pollfd connection{host_[0], POLLIN, 0};
        ::poll(&connection, 1, 0);
        ++passes;
    }
    std::uint64_t now_us() override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    bool wait_for_output(int fd, std::uint64_t rest_us) override {
        if (!waits_ || fd < 0) return Backend::wait_for_output(fd, rest_us);
        pollfd ready[2] = {{host_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        ::poll(ready, fd >= 0 ? 2 : 1, 100);
        return fd >= 0 && ready[1].revents != 0;
    }

    std::int64_t passes = 0;

  private:
    bool waits_;
    int host_[2] = {-1, -1};
};

void BM_IdleChild(benchmark::State& state) {
    HostBackend backend(state.range(0) == 1);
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
    state.counters["passes_per_second"] = static_cast<double>(backend.passes) / wall;
    state.SetLabel(state.range(0) == 1 ? "window's rest" : "plain rest");
    machine.backend = nullptr;
    reset_machine();
}
BENCHMARK(BM_IdleChild)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
