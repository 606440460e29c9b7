/*
 * Turns a transport key into a new start point and runs the player again there by executing its
 * own binary. seek_start works the point out from where the show stands and from the show's plan;
 * start_again turns it into --scene or --from arguments and hands the sound device and the window
 * state on through GREYTIDE_SOUND and GREYTIDE_WINDOW, which the new process reads at launch.
 */
#include "programs/greytide/seek.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/devices.h"
#include "scenes/song_marks.h"

std::optional<StartPoint> seek_start(platform::TransportKey key, const SeekFrom& from,
                                     const ShowPlan& plan) {
    using platform::TransportKey;
    // An unknown plan is taken to hold all SCENE_COUNT scenes.
    const int scenes = plan.end == ShowPlan::End::unknown ? SCENE_COUNT : plan.scenes;
    StartPoint start;
    switch (key) {
        case TransportKey::back:
            start.time = std::max<platform::Ticks>(0, from.now - platform::SEEK_STEP_TICKS);
            break;
        case TransportKey::forward:
            start.time = from.now + platform::SEEK_STEP_TICKS;
            break;
        case TransportKey::previous_scene:
            start.scene =
                from.now - from.scene_began >= SCENE_REPLAY_TICKS ? from.scene : from.scene - 1;
            // Stepping back from scene 1 or before gives scene 0 or less, which becomes the show's
            // start at time 0.
            if (start.scene < 1) start.time = 0;
            break;
        case TransportKey::next_scene:
            start.scene = from.scene + 1;
            if (start.scene > scenes) return std::nullopt;
            break;
        case TransportKey::pause_or_play:
        case TransportKey::step:
            // Pausing and stepping are not seeks, so nothing restarts.
            return std::nullopt;
    }
    if (start.time) {
        // A time start clears the scene, so start_again passes --from and not --scene.
        start.scene = 0;
        // A start the show never reaches would run ahead for ever.
        if (plan.end == ShowPlan::End::at && *start.time >= show_time(plan.end_sample))
            return std::nullopt;
        if (plan.end == ShowPlan::End::never && *start.time >= show_time(plan.settled_sample))
            return std::nullopt;
    }
    return start;
}

namespace {

// Seconds with nine decimals: --from reads them back to within a dozen ticks, far inside the
// frame they name.
std::string seconds_argument(platform::Ticks ticks) {
    const uint64_t whole = static_cast<uint64_t>(ticks / platform::TICKS_PER_SECOND);
    // Below TICKS_PER_SECOND * 10^9 < 2^64.
    const uint64_t rest = static_cast<uint64_t>(ticks % platform::TICKS_PER_SECOND) *
                          1'000'000'000 / platform::TICKS_PER_SECOND;
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%09" PRIu64, whole, rest);
    return text;
}

}  // namespace

void start_again(const char* program, const StartPoint& start, bool fullscreen, bool paused) {
    std::vector<std::string> arguments{program};
    if (start.scene != 0) {
        arguments.insert(arguments.end(), {"--scene", std::to_string(start.scene)});
    } else if (start.time) {
        arguments.insert(arguments.end(), {"--from", seconds_argument(*start.time)});
    }
    const MusicDeviceChoice sound = music_device_in_use();
    const std::string sound_name = sound.device == MusicDevice::no_sound ? "none"
                                   : sound.output.empty()                ? "default"
                                                                         : sound.output;
    // Overwriting replaces any values handed on by an earlier seek; an empty GREYTIDE_WINDOW is
    // read back as no window choices.
    setenv("GREYTIDE_SOUND", sound_name.c_str(), 1);
    std::string window = fullscreen ? "fullscreen" : "";
    if (paused) window += window.empty() ? "paused" : ",paused";
    setenv("GREYTIDE_WINDOW", window.c_str(), 1);

    std::vector<char*> argv;
    // The pointers stay valid while arguments lives, which lasts past execv.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Flushes every stdio stream, since exec discards output still buffered.
    std::fflush(nullptr);
    // /proc/self/exe runs this same binary whatever argv[0] holds; execv returns only on failure.
    execv("/proc/self/exe", argv.data());
}
