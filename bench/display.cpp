// The per-frame display work against the cheapest thing a frame can cost: one plain copy of
// its 128000 bytes. compose_frame adds two frames; to_hicolor looks every pixel up.
#include "display/display.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/buffers.h"
#include "common/types.h"
#include "display/palette.h"

namespace {

struct Frames {
    Frames() {
        for (int i = 0; i < SCREEN_PIXELS; ++i) {
            source[i] = static_cast<uint16_t>((i * 2654435761u) >> 16) & 0x7BEF;
            overlay[i] = static_cast<uint16_t>(i * 40503u) & 0x7BEF;
            indices[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
        }
        for (int i = 0; i < PALETTE_SIZE; ++i) palette[i] = static_cast<uint8_t>(i * 7 % 64);
        output_frame = &output;
    }
    HiColorImage source, overlay, output, target;
    IndexFrame indices;
    Palette palette;
};

Frames& frames() {
    static auto f = std::make_unique<Frames>();
    return *f;
}

void BM_copy_128000_bytes(benchmark::State& state) {
    Frames& f = frames();
    for (auto _ : state) {
        std::memcpy(f.target.data(), f.source.data(), sizeof(HiColorImage));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * sizeof(HiColorImage));
}
BENCHMARK(BM_copy_128000_bytes);

void BM_compose_frame_plain(benchmark::State& state) {
    Frames& f = frames();
    for (auto _ : state) {
        compose_frame(f.source, f.overlay, PixelOrder::plain);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * sizeof(HiColorImage));
}
BENCHMARK(BM_compose_frame_plain);

void BM_compose_frame_reversed(benchmark::State& state) {
    Frames& f = frames();
    for (auto _ : state) {
        compose_frame(f.source, f.overlay, PixelOrder::reversed);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * sizeof(HiColorImage));
}
BENCHMARK(BM_compose_frame_reversed);

// Each conversion this processor can run (BM_to_hicolor/NAME), the portable one first.
void BM_to_hicolor(benchmark::State& state,
                   void (*convert)(const IndexFrame&, const Palette&, HiColorImage&)) {
    Frames& f = frames();
    for (auto _ : state) {
        convert(f.indices, f.palette, f.target);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * sizeof(HiColorImage));
}
const bool conversions_registered = [] {
    for (const HicolorConversion& c : hicolor_conversions()) {
        benchmark::RegisterBenchmark((std::string("BM_to_hicolor/") + c.name).c_str(),
                                     BM_to_hicolor, c.convert);
    }
    return true;
}();

}  // namespace
