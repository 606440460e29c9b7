// The capture's own work per frame, beside the 14.27 ms a frame lasts: the display to RGB, the
// display and RGB to the MP4 encoder's 4:2:0, the nearest-neighbour enlargement, and PNG
// compression at the level the capture uses and at the default. Whole-program timings of the
// capture are in docs/figures.md.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "platform/machine.h"
#include "platform/screen.h"
#include "tools/formats/png_writer.h"
#include "tools/recording/video_picture.h"

namespace {

// A hi-colour frame with smooth shading and fine detail, like a 3D scene's.
struct Screen {
    Screen() : memory(platform::DISPLAY_MEMORY_BYTES), dac(platform::DAC_BYTES) {
        for (int y = 0; y < platform::DISPLAY_HEIGHT; ++y) {
            for (int x = 0; x < platform::DISPLAY_WIDTH; ++x) {
                const unsigned shade = (x + y) / 18 + ((x * 7 + y * 13) % 5);
                const uint16_t pixel =
                    static_cast<uint16_t>((shade & 31) << 11 | ((shade * 2) & 63) << 5 | (y & 31));
                const int i = 2 * (y * platform::DISPLAY_WIDTH + x);
                memory[i] = static_cast<uint8_t>(pixel);
                memory[i + 1] = static_cast<uint8_t>(pixel >> 8);
            }
        }
        platform::screen_to_rgb(state(), rgb.data());
    }
    platform::DisplayState state() const {
        return {platform::MODE_HICOLOR, dac.data(), memory.data()};
    }
    std::vector<uint8_t> memory;
    std::vector<uint8_t> dac;
    std::vector<uint8_t> rgb = std::vector<uint8_t>(platform::SCREEN_RGB_BYTES);
};

const Screen& screen() {
    static const Screen s;
    return s;
}

void BM_screen_to_rgb(benchmark::State& state) {
    std::vector<uint8_t> rgb(platform::SCREEN_RGB_BYTES);
    for (auto _ : state) {
        platform::screen_to_rgb(screen().state(), rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_screen_to_rgb);

// The MP4 form's picture straight from the display (per-value tables) and from the RGB picture
// (arithmetic, as after --fps or --scale).
void BM_screen_to_yuv420(benchmark::State& state) {
    std::vector<uint8_t> yuv(yuv420_bytes(platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT));
    for (auto _ : state) {
        screen_to_yuv420(screen().state(), yuv.data());
        benchmark::DoNotOptimize(yuv.data());
    }
}
BENCHMARK(BM_screen_to_yuv420);

void BM_rgb_to_yuv420(benchmark::State& state) {
    std::vector<uint8_t> yuv(yuv420_bytes(platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT));
    for (auto _ : state) {
        rgb_to_yuv420(screen().rgb.data(), platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT,
                      yuv.data());
        benchmark::DoNotOptimize(yuv.data());
    }
}
BENCHMARK(BM_rgb_to_yuv420);

// Argument: the block size; 5x6 is 1600x1200.
void BM_enlarge_picture(benchmark::State& state) {
    const PictureScale scale{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    std::vector<uint8_t> out(static_cast<size_t>(platform::SCREEN_RGB_BYTES) * scale.x_factor *
                             scale.y_factor);
    for (auto _ : state) {
        enlarge_picture(screen().rgb.data(), platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT,
                        scale, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_enlarge_picture)->Args({2, 2})->Args({5, 6});

// Argument: the zlib level (1: the capture's, 6: the default).
void BM_encode_png(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = encode_png(screen().rgb.data(), platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT,
                           static_cast<int>(state.range(0)))
                    .size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_encode_png)->Arg(Z_BEST_SPEED)->Arg(6);

}  // namespace
