// The precalculation before the music starts: the blur levels, each tunnel table, the picture
// conversions, and the whole preparation, on the default assets.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/buffers.h"
#include "core/timeline.h"
#include "display/display.h"
#include "display/palette.h"
#include "image/pcx.h"
#include "music/devices.h"
#include "music/music.h"
#include "platform/virtual_machine.h"
#include "scenes/scenes.h"
#include "scenes/title_scene.h"
#include "scenes/tunnel.h"

namespace {

// The benchmarks read the default assets by their DOS names, relative to the asset folder.
const bool in_asset_folder = chdir(GREYTIDE_ASSET_DIR) == 0;

void BM_BlurLevels(benchmark::State& state) {
    auto title = std::make_unique<IndexFrame>();
    auto palette = std::make_unique<Palette>();
    read_pcx("data\\title.pcx", title->data(), palette->data(), SCREEN_PIXELS);
    auto source = std::make_unique<IndexFrame>();
    auto levels = std::make_unique<IndexFrame[]>(BLUR_LEVEL_COUNT);
    for (auto _ : state) {
        *source = *title;
        build_blur_levels(*source, BLUR_LEVEL_COUNT, levels.get());
        benchmark::DoNotOptimize(levels.get());
    }
}
BENCHMARK(BM_BlurLevels)->Unit(benchmark::kMillisecond);

void BM_TunnelTable(benchmark::State& state) {
    auto table = std::make_unique<TunnelTable>();
    const int type = static_cast<int>(state.range(0));
    for (auto _ : state) {
        build_tunnel_table(*table, type);
        benchmark::DoNotOptimize(table.get());
    }
}
BENCHMARK(BM_TunnelTable)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// As the timeline builds them: type 5 on a second thread while type 3 builds.
void BM_TunnelTablesTogether(benchmark::State& state) {
    auto table_3 = std::make_unique<TunnelTable>();
    auto table_5 = std::make_unique<TunnelTable>();
    for (auto _ : state) {
        std::thread type_5([&] { build_tunnel_table(*table_5, 5); });
        build_tunnel_table(*table_3, 3);
        type_5.join();
        benchmark::DoNotOptimize(table_3.get());
    }
}
BENCHMARK(BM_TunnelTablesTogether)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading a picture: the title as the presentation reads it, and a hostile file of the same
// picture behind 16 MB of zero-length runs (0xC0 and a value: two bytes that store no pixel).
void BM_ReadPcx(benchmark::State& state) {
    const bool hostile = state.range(0) == 1;
    char folder[] = "/tmp/greytide-bench-XXXXXX";
    if (hostile) {
        if (mkdtemp(folder) == nullptr) return state.SkipWithError("no scratch folder");
        std::FILE* title = std::fopen("data/title.pcx", "rb");
        std::vector<uint8_t> bytes(PCX_HEADER_SIZE);
        if (title == nullptr || std::fread(bytes.data(), 1, PCX_HEADER_SIZE, title) == 0) {
            return state.SkipWithError("no title picture");
        }
        for (int k = 0; k < 8 << 20; ++k) bytes.insert(bytes.end(), {0xC0, 0x00});
        uint8_t block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, title)) > 0;) {
            bytes.insert(bytes.end(), block, block + n);
        }
        std::fclose(title);
        std::FILE* out = std::fopen((std::string(folder) + "/runs.pcx").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        if (chdir(folder) != 0) return state.SkipWithError("no scratch folder");
    }
    auto picture = std::make_unique<IndexFrame>();
    auto palette = std::make_unique<Palette>();
    for (auto _ : state) {
        read_pcx(hostile ? "runs.pcx" : "data\\title.pcx", picture->data(), palette->data(),
                 SCREEN_PIXELS);
        benchmark::DoNotOptimize(picture.get());
    }
    if (hostile) {
        std::remove("runs.pcx");
        if (chdir(GREYTIDE_ASSET_DIR) != 0 || rmdir(folder) != 0) state.SkipWithError("cleanup");
    }
}
BENCHMARK(BM_ReadPcx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One of the 25 full-screen conversions (greetings, texts, logo frames).
void BM_ConvertPicture(benchmark::State& state) {
    auto picture = std::make_unique<IndexFrame>();
    auto palette = std::make_unique<Palette>();
    auto target = std::make_unique<HiColorImage>();
    read_pcx("data\\txt_01.pcx", picture->data(), palette->data(), SCREEN_PIXELS);
    for (auto _ : state) {
        to_hicolor(*picture, *palette, *target);
        benchmark::DoNotOptimize(target.get());
    }
}
BENCHMARK(BM_ConvertPicture)->Unit(benchmark::kMicrosecond);

// The ten window pictures through the last one's palette.
void BM_ConvertWindowImages(benchmark::State& state) {
    window_pixels = new WindowPixels[WINDOW_COUNT]();
    window_palette = new Palette();
    window_images = new WindowImage[WINDOW_COUNT]();
    read_pcx("data\\win_01.pcx", window_pixels[0].data(), window_palette->data(), WINDOW_PIXELS);
    for (auto _ : state) {
        convert_window_images();
        benchmark::DoNotOptimize(window_images);
    }
    delete[] window_pixels;
    delete window_palette;
    delete[] window_images;
    window_pixels = nullptr;
    window_palette = nullptr;
    window_images = nullptr;
}
BENCHMARK(BM_ConvertWindowImages)->Unit(benchmark::kMicrosecond);

// Every buffer, read, conversion and table of the preparation, as the timeline runs it.
void BM_PrepareTimeline(benchmark::State& state) {
    if (!in_asset_folder) state.SkipWithError("no default assets");
    for (auto _ : state) {
        staging_image = new IndexFrame();
        staging_palette = new Palette();
        prepare_timeline();
        state.PauseTiming();
        release_timeline_buffers();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrepareTimeline)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the end of the sound set-up to the start of the music: the module load, the
// precalculating picture, the whole preparation and the mode switch.
void BM_SetUpToMusic(benchmark::State& state) {
    if (!in_asset_folder) state.SkipWithError("no default assets");
    static platform::VirtualMachine machine;
    platform::set_machine(&machine);
    select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    setup_music();
    for (auto _ : state) {
        load_music("vyssa.xm");
        staging_palette = new Palette();
        staging_image = new IndexFrame();
        set_video_mode(platform::MODE_VGA256);
        read_pcx("data\\precatxt.pcx", staging_image->data(), staging_palette->data(),
                 SCREEN_PIXELS);
        upload_palette(*staging_palette);
        prepare_timeline();
        set_hicolor_mode();
        state.PauseTiming();
        release_timeline_buffers();
        state.ResumeTiming();
    }
    stop_music();
    platform::set_machine(nullptr);
}
BENCHMARK(BM_SetUpToMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
