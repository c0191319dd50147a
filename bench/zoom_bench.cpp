// Zoom mode's refresh of the whole enlarged view from page 1 (after every
// scroll, and on every pass while a scroll button is held), and the cell fill
// that painting uses.
#include <benchmark/benchmark.h>

#include "platform/backend.h"
#include "platform/virtual_machine.h"
#include "raster/primitives.h"
#include "state/editor_state.h"
#include "zoom/zoom_mode.h"

namespace {

void prepare(pela::QuietBackend& backend) {
    pela::reset_machine(&backend);
    pela::reset_editor_state();
    pela::select_pages(1, 0);
    for (int y = 0; y < 400; y += 3)
        for (int x = 0; x < 640; x += 5)
            pela::put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                            static_cast<std::int16_t>((x + y) % 16));
    pela::select_pages(0, 0);
}

void BM_DrawZoomView(benchmark::State& state) {
    pela::QuietBackend backend;
    prepare(backend);
    for (auto _ : state) {
        pela::draw_zoom_view(288, 168);
        benchmark::DoNotOptimize(pela::machine.pages[0].planes[0][0]);
    }
}
BENCHMARK(BM_DrawZoomView);

void BM_FillZoomCell(benchmark::State& state) {
    pela::QuietBackend backend;
    prepare(backend);
    std::int16_t c = 0;
    for (auto _ : state) {
        pela::fill_zoom_cell(124, 124, 127, c);
        c = static_cast<std::int16_t>((c + 1) & 15);
        benchmark::DoNotOptimize(pela::machine.pages[0].planes[3][124 / 8]);
    }
}
BENCHMARK(BM_FillZoomCell);

}  // namespace
