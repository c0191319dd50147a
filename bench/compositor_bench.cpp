// Frame composition against the floor it is measured by: a plain memcpy of a
// frame of the same size. The compose benchmarks report `x_memcpy`, their
// time as a multiple of the memcpy time (target: at most 2): every frame
// composed is followed by a frame memcpy, both timed, and the counter is the
// ratio of their medians, so that both are measured under the same load on a
// machine shared with other work. The pointer moving over the picture, composed the way the window
// shows it (the rows that changed, found by FrameChanges, and nothing else),
// reports `x_full_frame`, its time as a share of composing the whole frame
// in the same run (target: at most 0.05).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/compositor.h"
#include "platform/frame_changes.h"
#include "platform/mouse.h"
#include "platform/text_output.h"
#include "raster/graphics.h"

namespace pela {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint32_t> source_frame(kFramePixels, 0x123456);
std::vector<std::uint32_t> target_frame(kFramePixels);

void copy_frame() {
    std::memcpy(target_frame.data(), source_frame.data(), kFramePixels * sizeof(std::uint32_t));
    benchmark::ClobberMemory();
}

// A picture of junk in all four planes, a palette, the pointer shown.
void set_up_picture() {
    reset_machine();
    graphics_init();
    std::uint32_t seed = 12345;
    for (auto& plane : machine.pages[0].planes)
        for (auto& byte : plane) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
    for (int c = 0; c < 16; ++c) set_palette_entry(c, c, 15 - c, c / 2);
    text_cursor(0);
    mouse_init();
    mouse_cursor(1);
    move_mouse_to(300, 200);
}

// The info window's two rows, as the main loop shows them.
void set_up_info_window() {
    locate(56, 0);
    text_color(1, 7);
    put_string("X=123  Y=045 DRAW=F");
    locate(56, 1);
    put_string("PALET=0     PSET   ");
}

// Every cell holding text, half of them full width: a help page at its worst.
void set_up_full_text() {
    for (int row = 0; row < 24; ++row) {
        locate(0, static_cast<std::int16_t>(row));
        text_color(static_cast<std::int16_t>(row % 2), static_cast<std::int16_t>(row % 8));
        for (int i = 0; i < 20; ++i) put_string(i % 2 ? "ABCD" : "該当");
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Reports the composing time alone (the benchmarks are registered with
// manual time) and x_memcpy. `change` runs before each frame, untimed.
template <typename Change>
void run_compose(benchmark::State& state, Change change) {
    std::vector<std::uint32_t> frame(kFramePixels);
    std::vector<double> compose_ns, copy_ns;
    for (auto _ : state) {
        change();
        const auto start = Clock::now();
        compose_frame(machine, frame.data(), true);
        benchmark::ClobberMemory();
        const auto composed = Clock::now();
        copy_frame();
        const auto copied = Clock::now();
        compose_ns.push_back(std::chrono::duration<double, std::nano>(composed - start).count());
        copy_ns.push_back(std::chrono::duration<double, std::nano>(copied - composed).count());
        state.SetIterationTime(compose_ns.back() / 1e9);
    }
    const double copy = median(copy_ns);
    if (copy > 0) state.counters["x_memcpy"] = median(compose_ns) / copy;
}

void run_compose(benchmark::State& state) {
    run_compose(state, [] {});
}

void BM_MemcpyFrame(benchmark::State& state) {
    for (auto _ : state) copy_frame();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFramePixels * 4);
}
BENCHMARK(BM_MemcpyFrame);

void BM_ComposePictureWithInfoWindow(benchmark::State& state) {
    set_up_picture();
    set_up_info_window();
    run_compose(state);
}
BENCHMARK(BM_ComposePictureWithInfoWindow)->UseManualTime();

void BM_ComposeGraphicsOff(benchmark::State& state) {
    set_up_picture();
    show_graphics(0);
    set_up_info_window();
    run_compose(state);
}
BENCHMARK(BM_ComposeGraphicsOff)->UseManualTime();

void BM_ComposeFullTextScreen(benchmark::State& state) {
    set_up_picture();
    set_up_full_text();
    run_compose(state);
}
BENCHMARK(BM_ComposeFullTextScreen)->UseManualTime();

// The same screen with every row's text changed before each frame (a help
// page scrolling): nothing of the text composed before is of use.
void BM_ComposeChangingTextScreen(benchmark::State& state) {
    set_up_picture();
    set_up_full_text();
    bool odd = false;
    run_compose(state, [&] {
        odd = !odd;
        for (int row = 0; row < 24; ++row)
            machine.text.at(kTextColumns - 1, row).ch = odd ? U'x' : U'y';
    });
}
BENCHMARK(BM_ComposeChangingTextScreen)->UseManualTime();

// The pointer moves 7 pixels across and 5 down at every frame, over the
// picture with the info window, as a quick stroke does.
void BM_PointerMove(benchmark::State& state) {
    set_up_picture();
    set_up_info_window();
    std::vector<std::uint32_t> frame(kFramePixels);
    double full_ns = 1e18;
    for (int round = 0; round < 20; ++round) {
        const auto start = Clock::now();
        compose_frame(machine, frame.data(), true);
        benchmark::ClobberMemory();
        full_ns = std::min(full_ns,
                           std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    FrameChanges changes;
    changes.remember(machine, true, machine.mouse.visible());
    int x = 0, y = 0;
    double total_ns = 0;
    for (auto _ : state) {
        x = (x + 7) % 620;
        y = (y + 5) % 380;
        move_mouse_to(x, y);
        const auto start = Clock::now();
        const ChangedRows rows = changes.changed(machine, true, machine.mouse.visible());
        for_each_run_of_rows(rows, [&](int first, int end, int from, int to) {
            compose_frame_rows(machine, frame.data(), first, end, true, machine.mouse.visible(),
                               from, to);
        });
        changes.remember(machine, true, machine.mouse.visible());
        benchmark::ClobberMemory();
        total_ns += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    }
    state.counters["x_full_frame"] = total_ns / static_cast<double>(state.iterations()) / full_ns;
}
BENCHMARK(BM_PointerMove);

}  // namespace
}  // namespace pela
