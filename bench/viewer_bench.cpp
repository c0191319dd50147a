// Drawing a doll set: 200 cels of 64 x 96 pixels (a quarter of them
// transparent), two palette files, on a 640 x 400 field, drawn in full as
// the viewer does on every change. Beside it a plain pass that writes the
// same number of pixels from one colour table with no transparency test,
// the floor for any drawing; the counter "ratio" is the draw over that pass.
// Target: the whole set within 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "viewer/doll_set.h"

namespace pela {
namespace {

constexpr int kCels = 200;
constexpr int kCelWidth = 64;
constexpr int kCelHeight = 96;

DollSet big_set() {
    std::string cnf = "(640,400)\n%a.kcf\n%b.kcf\n";
    std::vector<std::optional<SetCel>> cels;
    for (int i = 0; i < kCels; ++i) {
        cnf += "#" + std::to_string(i) + " c" + std::to_string(i) + ".cel *" +
               std::to_string(i % 2) + "\n";
        SetCel cel;
        cel.image.width = kCelWidth;
        cel.image.height = kCelHeight;
        cel.x_offset = i % 7;
        cel.y_offset = i % 5;
        for (int p = 0; p < kCelWidth * kCelHeight; ++p)
            cel.image.pixels.push_back(static_cast<std::uint8_t>(p % 4 == 0 ? 0 : (p + i) % 16));
        cels.push_back(std::move(cel));
    }
    cnf += "$3";
    for (int i = 0; i < kCels; ++i)
        cnf += " " + std::to_string(i * 37 % 600 - 20) + "," + std::to_string(i * 53 % 330 - 10);
    cnf += "\n";
    SetPalette palette;
    palette.colors = 16;
    palette.groups = 10;
    for (int c = 0; c < 160; ++c) palette.rgb.push_back(static_cast<std::uint32_t>(c * 0x010203));
    return make_doll_set(cnf, {palette, palette}, std::move(cels));
}

void BM_DrawSetOf200Cels(benchmark::State& state) {
    const DollSet doll = big_set();
    std::vector<std::uint32_t> field(640 * 400);
    for (auto _ : state) {
        render_set(doll, 0, field.data());
        benchmark::DoNotOptimize(field.data());
        benchmark::ClobberMemory();
    }

    // The draw and the plain pass over the same pixel count, timed here for the ratio.
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 50;
    auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        render_set(doll, 0, field.data());
        benchmark::ClobberMemory();
    }
    const double draw_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
    std::vector<std::uint8_t> source(kCelWidth * kCelHeight, 5);
    std::uint32_t colors[16] = {};
    start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (int cel = 0; cel < kCels; ++cel) {
            std::uint32_t* target = field.data() + cel * 977 % (640 * 300);
            for (int p = 0; p < kCelWidth * kCelHeight; ++p)
                target[p % (640 * 100)] = colors[source[p]];
        }
        benchmark::DoNotOptimize(field.data());
        benchmark::ClobberMemory();
    }
    const double plain_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
    state.counters["draw_ms"] = draw_ms;
    state.counters["plain_ms"] = plain_ms;
    state.counters["ratio"] = draw_ms / plain_ms;
}
BENCHMARK(BM_DrawSetOf200Cels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pela
