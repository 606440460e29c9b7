#include "tests/e2e/virtual_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/lifecycle.h"
#include "core/timeline.h"
#include "music/devices.h"
#include "platform/screen.h"
#include "platform/virtual_machine.h"
#include "tools/headless/frame_hash.h"

namespace fs = std::filesystem;

namespace {

std::FILE* trace_file = nullptr;
std::FILE* hash_file = nullptr;
std::FILE* picture_file = nullptr;
VirtualRun child_run;

[[noreturn]] void run_child(const VirtualRun& run, const fs::path& scratch) {
    const int out = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    trace_file = std::fopen((scratch / "scenes").c_str(), "w");
    hash_file = run.hash_frames ? std::fopen((scratch / "hashes").c_str(), "wb") : nullptr;
    picture_file = run.picture_to >= run.picture_from
                       ? std::fopen((scratch / "pictures").c_str(), "wb")
                       : nullptr;
    child_run = run;
    if (out < 0 || err < 0 || trace_file == nullptr || chdir(run.directory.c_str()) != 0) {
        std::_Exit(120);
    }
    std::fflush(stdout);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);

    // Static: the program ends the process from inside itself, and the machines must outlive
    // every static that still talks to them.
    static platform::VirtualMachine machine;
    static platform::VirtualMachine second;
    for (platform::VirtualMachine* m : {&machine, &second}) {
        for (double seconds : run.key_seconds) {
            m->add_key_press(std::llround(seconds * platform::TICKS_PER_SECOND));
        }
        m->set_frame_sink([](const platform::Frame& frame) {
            if (hash_file != nullptr) {
                const uint64_t hash = frame_hash(frame.display);
                std::fwrite(&hash, sizeof hash, 1, hash_file);
            }
            if (picture_file != nullptr && frame.number >= child_run.picture_from) {
                static std::vector<uint8_t> rgb(platform::SCREEN_RGB_BYTES);
                platform::screen_to_rgb(frame.display, rgb.data());
                std::fwrite(rgb.data(), 1, rgb.size(), picture_file);
                if (frame.number == child_run.picture_to) std::exit(0);
            }
        });
    }
    for (const VirtualRun::Stall& stall : run.stalls) machine.add_stall(stall.at, stall.length);
    platform::set_machine(&machine);
    set_scene_observer([](int scene) {
        if (scene == child_run.hand_over_scene) second.take_over(machine);
        // The song starts before the first scene.
        if (scene == 1)
            std::fprintf(trace_file, "song %lld\n", static_cast<long long>(music_start_ticks()));
        std::fprintf(
            trace_file, "%s %lld\n", SCENE_NAMES[scene - 1],
            static_cast<long long>(platform::machine().now() / platform::TICKS_PER_RETRACE));
        std::fflush(trace_file);
    });
    select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    std::exit(run_presentation());  // exit flushes the streams, as the program's own exits do
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

const char* const SCENE_NAMES[SCENE_COUNT] = {
    "title_scene",    "sphere_scene_1",      "minicupi_scene_1", "kukka_scene",
    "sphere_scene_2", "minicupi_scene_2",    "window_scene",     "asteroid_scene",
    "tube_scene",     "gear_scroller_scene", "gauge_scene"};

double frame_seconds(int64_t frame) {
    return static_cast<double>(frame * platform::TICKS_PER_RETRACE) / platform::TICKS_PER_SECOND;
}

RunResult run_virtual(const VirtualRun& run) {
    char name[] = "/tmp/greytide-run-XXXXXX";
    RunResult result;
    if (mkdtemp(name) == nullptr) return result;
    const fs::path scratch = name;

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) run_child(run, scratch);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_text(scratch / "out");
    result.err = read_text(scratch / "err");
    std::istringstream scenes(read_text(scratch / "scenes"));
    SceneStart start;
    while (scenes >> start.name >> start.frame) {
        if (start.name == "song") {
            result.song_start = start.frame;
        } else {
            result.scenes.push_back(start);
        }
    }
    const std::string hashes = read_text(scratch / "hashes");
    result.frame_hashes.resize(hashes.size() / sizeof(uint64_t));
    if (!result.frame_hashes.empty()) {
        std::memcpy(result.frame_hashes.data(), hashes.data(),
                    result.frame_hashes.size() * sizeof(uint64_t));
    }
    const std::string pictures = read_text(scratch / "pictures");
    for (size_t at = 0; at + platform::SCREEN_RGB_BYTES <= pictures.size();
         at += platform::SCREEN_RGB_BYTES) {
        result.pictures.emplace_back(
            pictures.begin() + static_cast<long>(at),
            pictures.begin() + static_cast<long>(at + platform::SCREEN_RGB_BYTES));
    }
    fs::remove_all(scratch);
    return result;
}
