// The show's innermost loops one by one, each on data of the show's size: a textured span at
// the widths the object scenes paint (fill_span), a whole tunnel frame (draw_tunnel), wire
// lines inside the picture (blend_line) and the runner's hash of a whole hi-colour display
// (frame_hash). The same cases build against earlier versions, for side-by-side figures.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/stage.h"
#include "engine3d/raster.h"
#include "platform/machine.h"
#include "scenes/tunnel.h"
#include "tests/engine3d/engine_fixture.h"
#include "tools/headless/frame_hash.h"

namespace {

// Rows 1..199 in turn, each a span of range(0) pixels starting at column 3 with a texture
// step that is not a whole texel in either direction.
void BM_FillSpan(benchmark::State& state) {
    engine_test::Target target;
    const int width = static_cast<int>(state.range(0));
    int y = 1;
    for (auto _ : state) {
        fill_span(3, 3 + width - 1, y, 10, 200, 250, 20);
        benchmark::DoNotOptimize(target.frame.data());
        y = y == SCREEN_HEIGHT - 1 ? 1 : y + 1;
    }
    state.SetItemsProcessed(state.iterations() * width);  // items: pixels painted
}
BENCHMARK(BM_FillSpan)->Arg(4)->Arg(12)->Arg(40)->Arg(160)->Arg(317);

void BM_DrawTunnel(benchmark::State& state) {
    engine_test::Target target;
    static TunnelTable table;
    build_tunnel_table(table, 3);
    spin_step = 3;
    for (auto _ : state) {
        draw_tunnel(table, target.texture, target.frame);
        benchmark::DoNotOptimize(target.frame.data());
    }
    state.SetItemsProcessed(state.iterations() * SCREEN_PIXELS);
}
BENCHMARK(BM_DrawTunnel)->Unit(benchmark::kMicrosecond);

// Lines of every slope through the middle, the wire frames' case: the error term's pattern is
// irregular except on the axes and diagonals.
void BM_BlendLineInside(benchmark::State& state) {
    engine_test::Target target;
    for (auto _ : state) {
        for (int end = 1; end < SCREEN_WIDTH; end += 7) {
            blend_line(160, 100, end, 1, 200);
            blend_line(160, 100, end, SCREEN_HEIGHT - 1, 60);
        }
        benchmark::DoNotOptimize(target.frame.data());
    }
}
BENCHMARK(BM_BlendLineInside)->Unit(benchmark::kMicrosecond);

void BM_FrameHash(benchmark::State& state) {
    std::vector<uint8_t> memory(platform::DISPLAY_MEMORY_BYTES);
    std::vector<uint8_t> dac(platform::DAC_BYTES);
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame_hash({platform::MODE_HICOLOR, dac.data(), memory.data()}));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(memory.size()));
}
BENCHMARK(BM_FrameHash)->Unit(benchmark::kMicrosecond);

}  // namespace
