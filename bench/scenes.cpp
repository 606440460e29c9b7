// The cost of one frame of each scene after the title, with the default assets, on the virtual
// machine. A scene runs until the music says so, so each measurement runs the scene twice: once
// with a song already past every end (one frame a phase) and once from the scene's own start in
// the default module, with its sync commands (hundreds to thousands of frames). The difference
// of the two times over the difference of their frames is the cost of a frame, with the loads
// at the start taken out.
#include "scenes/scenes.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "common/buffers.h"
#include "common/stage.h"
#include "core/sync.h"
#include "core/timeline.h"
#include "display/display.h"
#include "music/devices.h"
#include "music/music.h"
#include "platform/virtual_machine.h"
#include "scenes/song_marks.h"
#include "scenes/working_set.h"
#include "tools/formats/xm_writer.h"

namespace {

struct Scene {
    int number;  // in playing order, 1 to SCENE_COUNT: its name is SCENE_MARKS[number - 1].scene
    void (*run)();
    int start_position;  // the default module's first position of the scene
};

const Scene SCENES[] = {
    {2, sphere_scene_1, 1},  {3, minicupi_scene_1, 1}, {4, kukka_scene, 1},
    {5, sphere_scene_2, 1},  {6, minicupi_scene_2, 1}, {7, window_scene, 6},
    {8, asteroid_scene, 10}, {9, tube_scene, 14},      {10, gear_scroller_scene, 18},
    {11, gauge_scene, 22},
};

// A song past every scene's end: position 27 of 28, whose row 63 lasts 2.4 s. It lies in a
// folder of its own, beside links to the default assets.
const char* const LATE_SONG = "late.xm";

struct Setup {
    Setup() {
        char folder[] = "/tmp/greytide-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr || chdir(folder) != 0) std::abort();
        std::filesystem::create_directory_symlink(GREYTIDE_ASSET_DIR "/data", "data");
        std::filesystem::create_symlink(GREYTIDE_ASSET_DIR "/vyssa.xm", "vyssa.xm");
        platform::set_machine(&machine);
        machine.set_frame_sink([this](const platform::Frame&) { ++frames; });
        XmModule song;
        song.channels = 2;
        song.speed = 1;
        song.bpm = 255;
        for (int p = 0; p < 28; ++p) {
            song.patterns.emplace_back(64, 2);
            song.order.push_back(static_cast<uint8_t>(p));
        }
        song.patterns[27].at(63, 0) = {XM_NOTE_NONE, 0, 0, XM_EFFECT_SPEED_TEMPO, 31};
        song.patterns[27].at(63, 1) = {XM_NOTE_NONE, 0, 0, XM_EFFECT_SPEED_TEMPO, 32};
        song.instruments.emplace_back();
        if (!write_xm_file(song, LATE_SONG).ok()) std::abort();
        staging_image = new IndexFrame();
        staging_palette = new Palette();
        prepare_timeline();
        set_hicolor_mode();
        select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
        setup_music();
        // The gear scroller draws into the working set that the tube scene made.
        make_object_working_set();
    }
    platform::VirtualMachine machine;
    int64_t frames = 0;
};

Setup& setup() {
    static Setup* s = new Setup();
    return *s;
}

// CPU time of this process: the build machine is shared, so wall time says little.
double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `scene` with `song` started and played to (position, row), the sync commands on;
// returns seconds and frames.
std::pair<double, int64_t> timed_run(const Scene& scene, const char* song, int position, int row) {
    Setup& s = setup();
    load_music(song);
    start_music();
    set_sync_callback(sync_handler);
    do {
        read_song_position();
    } while (song_position < position || (song_position == position && song_row < row));
    const int64_t frames_before = s.frames;
    const double start = cpu_seconds();
    scene.run();
    const double elapsed = cpu_seconds() - start;
    stop_music();
    setup_music();
    return {elapsed, s.frames - frames_before};
}

void BM_scene_frame(benchmark::State& state) {
    const Scene& scene = SCENES[state.range(0)];
    state.SetLabel(SCENE_MARKS[scene.number - 1].scene);
    int64_t frames = 0;
    for (auto _ : state) {
        const auto [short_time, short_frames] = timed_run(scene, LATE_SONG, 27, 63);
        const auto [long_time, long_frames] = timed_run(scene, "vyssa.xm", scene.start_position, 0);
        frames = long_frames - short_frames;
        state.SetIterationTime((long_time - short_time) / static_cast<double>(frames));
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_scene_frame)
    ->DenseRange(0, 9)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
