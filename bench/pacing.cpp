// The pacing mix against one plain copy of an RGB picture (192000 bytes): what a refresh of the
// window or a recorded frame costs when it mixes two or three of the show's frames, and when it
// shows one whole (a copy).
#include "platform/pacing.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/screen.h"

namespace {

using platform::SCREEN_RGB_BYTES;
using platform::SHARE_ONE;

struct Pictures {
    Pictures() {
        for (auto& picture : rgb) {
            picture.resize(SCREEN_RGB_BYTES);
            for (int i = 0; i < SCREEN_RGB_BYTES; ++i)
                picture[i] = static_cast<uint8_t>((i * 2654435761u + picture.size()) >> 24);
        }
        out.resize(SCREEN_RGB_BYTES);
    }
    std::vector<uint8_t> rgb[3];
    std::vector<uint8_t> out;
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

void BM_copy_rgb_picture(benchmark::State& state) {
    Pictures& p = pictures();
    for (auto _ : state) {
        std::memcpy(p.out.data(), p.rgb[0].data(), SCREEN_RGB_BYTES);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copy_rgb_picture);

// A refresh mixing `count` frames (2 or 3 at 60 Hz), or showing one whole (1).
void BM_mix_pictures(benchmark::State& state) {
    Pictures& p = pictures();
    const int count = static_cast<int>(state.range(0));
    const uint8_t* sources[3] = {p.rgb[0].data(), p.rgb[1].data(), p.rgb[2].data()};
    const uint32_t shares[3][3] = {
        {SHARE_ONE}, {20000, SHARE_ONE - 20000}, {9000, 50000, SHARE_ONE - 59000}};
    for (auto _ : state) {
        platform::mix_pictures(sources, shares[count - 1], count, p.out.data(), SCREEN_RGB_BYTES);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_mix_pictures)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
