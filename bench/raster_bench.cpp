// Raster speed: flood fills and long runs of lines and circles, each beside a
// plain pass over the same bytes (every byte the primitive touches read and
// written once in each of the four planes). The plain pass per pixel is
// reported as the counter "plain_ns_per_pixel" and the primitive's cost as
// "ns_per_pixel"; their ratio is "ratio".
// Targets: no primitive more than 20 times slower per pixel than its plain
// pass; the empty-screen fill within 20 times a memset of the four planes
// ("x_memset"); the comb and the grid of holes, the shapes with the most
// pending runs, each under 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/virtual_machine.h"
#include "raster/flood_fill.h"
#include "raster/graphics.h"
#include "raster/primitives.h"
#include "state/editor_state.h"

namespace pela {
namespace {

QuietBackend quiet_backend;

void fresh_page() {
    reset_machine(&quiet_backend);
    reset_editor_state();
    clear_planes();
}

using Clock = std::chrono::steady_clock;

struct Touch {
    int offset;
    std::uint8_t mask;
};

// Nanoseconds per pixel of the plain pass over `touches`, measured here.
double plain_pass_ns_per_pixel(const std::vector<Touch>& touches) {
    auto& planes = machine.pages[0].planes;
    constexpr int kRounds = 50;
    const auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (const Touch& t : touches)
            for (int p = 0; p < kPlaneCount; ++p) {
                std::uint8_t& byte = planes[p][t.offset];
                byte = static_cast<std::uint8_t>(byte ^ t.mask);
            }
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return elapsed.count() / kRounds / static_cast<double>(touches.size());
}

void report(benchmark::State& state, Clock::time_point start, double pixels_per_iteration,
            double plain_ns) {
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    const double pixels = pixels_per_iteration * static_cast<double>(state.iterations());
    const double ns_per_pixel = elapsed.count() / pixels;
    state.counters["ns_per_pixel"] = ns_per_pixel;
    state.counters["plain_ns_per_pixel"] = plain_ns;
    state.counters["ratio"] = ns_per_pixel / plain_ns;
    state.SetItemsProcessed(static_cast<std::int64_t>(pixels));
}

// Nanoseconds of one memset of the four planes, the best of a few rounds.
double memset_planes_ns() {
    auto& planes = machine.pages[0].planes;
    double best = 1e18;
    for (int round = 0; round < 5; ++round) {
        constexpr int kRounds = 200;
        const auto start = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            for (auto& plane : planes) std::memset(plane.data(), i & 0xFF, plane.size());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        best = std::min(best, elapsed.count() / kRounds);
    }
    return best;
}

// The empty screen, colour 0 and 7 in turn: 256,000 pixels a fill.
void BM_FloodFillWholeScreen(benchmark::State& state) {
    fresh_page();
    std::vector<Touch> whole;
    for (int offset = 0; offset < kPlaneBytes; ++offset) whole.push_back({offset, 0xFF});
    // A byte holds eight pixels: the plain pass per pixel is an eighth of a byte's cost.
    const double plain_ns = plain_pass_ns_per_pixel(whole) / 8.0;
    const double memset_ns = memset_planes_ns();
    clear_planes();
    std::int16_t color = 7;
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(flood_fill(320, 200, color));
        color = static_cast<std::int16_t>(7 - color);
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    report(state, start, 640.0 * 400.0, plain_ns);
    state.counters["x_memset"] =
        elapsed.count() / static_cast<double>(state.iterations()) / memset_ns;
}
BENCHMARK(BM_FloodFillWholeScreen)->Unit(benchmark::kMicrosecond);

// Fills a shape drawn by `draw` from (x, y), colour 6 and back to 0 in turn;
// each iteration is one fill.
void run_shape_fill(benchmark::State& state, void (*draw)(), std::int16_t x, std::int16_t y) {
    fresh_page();
    draw();
    std::int16_t color = 6;
    std::int64_t filled = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(flood_fill(x, y, color));
        color = static_cast<std::int16_t>(6 - color);
        ++filled;
    }
    state.SetItemsProcessed(filled);
}

// A comb: a bar along row 0 with 320 one-pixel teeth hanging from it, the
// walls between them of colour 2. Every row is 320 separate runs.
void draw_comb() {
    fill_box_bytes(0, 0, 639, 399, 2);
    for (int x = 0; x < 640; ++x) put_pixel(static_cast<std::int16_t>(x), 0, 0);
    for (int x = 0; x < 640; x += 2)
        draw_line(static_cast<std::int16_t>(x), 0, static_cast<std::int16_t>(x), 399, 0);
}

void BM_FloodFillComb(benchmark::State& state) {
    run_shape_fill(state, draw_comb, 0, 399);
}
BENCHMARK(BM_FloodFillComb)->Unit(benchmark::kMicrosecond);

// A grid of 4 x 4 cells behind walls of colour 2, each wall with a one-pixel
// hole, so that the fill reaches every cell through the holes.
void draw_grid_of_holes() {
    for (int x = 4; x < 640; x += 5)
        draw_line(static_cast<std::int16_t>(x), 0, static_cast<std::int16_t>(x), 399, 2);
    for (int y = 4; y < 400; y += 5)
        draw_line(0, static_cast<std::int16_t>(y), 639, static_cast<std::int16_t>(y), 2);
    for (int x = 4; x < 640; x += 5)
        for (int y = 2; y < 400; y += 5)
            put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    for (int y = 4; y < 400; y += 5)
        for (int x = 2; x < 640; x += 5)
            put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
}

void BM_FloodFillGridOfHoles(benchmark::State& state) {
    run_shape_fill(state, draw_grid_of_holes, 0, 0);
}
BENCHMARK(BM_FloodFillGridOfHoles)->Unit(benchmark::kMicrosecond);

// Lines from the top-left corner to every pixel of the right and bottom edges.
void BM_DrawLineFan(benchmark::State& state) {
    fresh_page();
    std::vector<Touch> touches;
    std::vector<std::pair<int, int>> ends;
    for (int y = 0; y < 400; ++y) ends.push_back({639, y});
    for (int x = 0; x < 640; ++x) ends.push_back({x, 399});
    for (const auto& [x, y] : ends) {
        const int length = std::max(x, y) + 1;
        for (int i = 0; i < length; ++i) {
            // The points of a line from the origin: one per major step.
            const int px = x >= y ? i : (x * i + y / 2) / y;
            const int py = x >= y ? (y * i + x / 2) / x : i;
            touches.push_back({pixel_offset(px, py), pixel_mask(px)});
        }
    }
    const double plain_ns = plain_pass_ns_per_pixel(touches);
    const auto start = Clock::now();
    for (auto _ : state)
        for (const auto& [x, y] : ends)
            draw_line(0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 9);
    report(state, start, static_cast<double>(touches.size()), plain_ns);
}
BENCHMARK(BM_DrawLineFan)->Unit(benchmark::kMillisecond);

// Circles of radius 1..250 around the centre, partly off the screen.
void BM_DrawCircleRings(benchmark::State& state) {
    fresh_page();
    std::vector<Touch> touches;
    for (int r = 1; r <= 250; ++r) {
        // Eight points a step of the midpoint walk, as the circle visits them.
        int i = 0, x = r, f = r;
        while (i <= x) {
            const int points[8][2] = {{x, i}, {x, -i}, {-x, i}, {-x, -i},
                                      {i, x}, {i, -x}, {-i, x}, {-i, -x}};
            for (const auto& p : points) {
                const int px = 320 + p[0], py = 200 + p[1];
                if (on_screen(px, py)) touches.push_back({pixel_offset(px, py), pixel_mask(px)});
            }
            f -= 2 * i + 1;
            if (f < 0) {
                --x;
                f += 2 * x;
            }
            ++i;
        }
    }
    const double plain_ns = plain_pass_ns_per_pixel(touches);
    const auto start = Clock::now();
    for (auto _ : state)
        for (int r = 1; r <= 250; ++r) draw_circle(320, 200, static_cast<std::int16_t>(r), 12);
    report(state, start, static_cast<double>(touches.size()), plain_ns);
}
BENCHMARK(BM_DrawCircleRings)->Unit(benchmark::kMillisecond);

// The rubber band's form: the same fan of lines flipped on the B plane.
void BM_XorLineFan(benchmark::State& state) {
    fresh_page();
    std::vector<std::pair<int, int>> ends;
    std::vector<Touch> touches;
    for (int y = 0; y < 400; ++y) ends.push_back({639, y});
    for (const auto& [x, y] : ends)
        for (int i = 0; i <= x; ++i) {
            const int py = (y * i + x / 2) / x;
            touches.push_back({pixel_offset(i, py), pixel_mask(i)});
        }
    const double plain_ns = plain_pass_ns_per_pixel(touches);
    const auto start = Clock::now();
    for (auto _ : state)
        for (const auto& [x, y] : ends)
            xor_line(0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    report(state, start, static_cast<double>(touches.size()), plain_ns);
}
BENCHMARK(BM_XorLineFan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pela
