// The whole program, run in a child process on the virtual machine: its exit status, what it
// printed, which scenes ran from which frame on, and a hash of every frame it showed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/timeline.h"

struct VirtualRun {
    std::string directory;            // the program's current directory: vyssa.xm and data/
    std::vector<double> key_seconds;  // machine times at which a key is pressed
    bool hash_frames = false;
    // Frames picture_from .. picture_to (inclusive) are kept as RGB pictures, and the run ends
    // after the last of them; none when picture_to < picture_from.
    int64_t picture_from = 0;
    int64_t picture_to = -1;
    // Main-flow stalls: at the first interrupt point at or after `at`, the machine is held up
    // for `length` (machine ticks both).
    struct Stall {
        int64_t at;
        int64_t length;
    };
    std::vector<Stall> stalls{};
    // At the start of this scene (1 to SCENE_COUNT) the run moves to a second virtual machine,
    // which takes the first one's state over (Machine::take_over) and hands its frames to the
    // same outputs; 0: one machine throughout.
    int hand_over_scene = 0;
};

struct SceneStart {
    std::string name;
    int64_t frame;  // the refresh period in which the scene started
};

struct RunResult {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
    std::vector<SceneStart> scenes;
    int64_t song_start = -1;  // the machine time at which the song started, -1 if it did not
    std::vector<uint64_t> frame_hashes;  // by frame number, from frame 0
    // Frames picture_from onwards, each 320x200 pixels of red, green, blue bytes.
    std::vector<std::vector<uint8_t>> pictures;
};

RunResult run_virtual(const VirtualRun& run);

// Seconds of machine time at the start of refresh period `frame`.
double frame_seconds(int64_t frame);
