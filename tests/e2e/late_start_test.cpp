// A late start (core/run_ahead.h) is exact: the program runs ahead on one virtual machine and a
// second one takes over at the start point, standing for the real machine. For a table of
// starts, the second machine's frames are, frame for frame, the frames of a whole run from the
// same frame on; every sync value arrives at the same machine time as in a whole run; and the
// sound, muted while running ahead, is the whole run's, sample for sample, once the voices have
// faded in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/buffers.h"
#include "common/hash.h"
#include "core/lifecycle.h"
#include "core/run_ahead.h"
#include "core/sync.h"
#include "core/timeline.h"
#include "music/devices.h"
#include "platform/virtual_machine.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tools/headless/frame_hash.h"
#include "tools/headless/frame_range.h"

namespace fs = std::filesystem;

// The test program's link wraps the sync handler (CMakeLists.txt) so that a run can list every
// value delivered and when.
extern "C" void __real__Z12sync_handlerjii(uint32_t value, int32_t position, int32_t row);

namespace {

std::FILE* sync_log = nullptr;
bool syncs_dropped = false;  // no sync value reaches the handler

}  // namespace

extern "C" void __wrap__Z12sync_handlerjii(uint32_t value, int32_t position, int32_t row) {
    if (sync_log != nullptr) {
        std::fprintf(sync_log, "%u %lld\n", value,
                     static_cast<long long>(platform::machine().now()));
    }
    if (!syncs_dropped) __real__Z12sync_handlerjii(value, position, row);
}

namespace {

struct Run {
    std::optional<platform::Ticks> from;  // a late start at this time ...
    int scene = 0;                        // ... or at this scene; neither: a whole run
    int64_t quiet_until = 0;              // the sound must be silent before this sample
    int64_t frames = 0;                   // the run ends after this many frames; 0: at its end
};

constexpr int64_t SOUND_BLOCK = 441;  // samples a hash of the sound covers (10 ms)
// Unmuted, libxmp ramps each voice up from silence rather than click: the song is heard from
// the start point on and is the whole run's, sample for sample, once the ramp is over (40 ms
// at most in the default song).
constexpr int64_t FADE_IN = 2205;  // 50 ms
// FNV-1a, 64 bits, over each stereo frame as one word.
constexpr uint64_t SOUND_HASH_START = 0xcbf29ce484222325ULL;

struct Result {
    int status = -1;
    std::string out;
    int64_t first_frame = -1;  // on the machine that showed the frames (the late one's first)
    std::vector<uint64_t> hashes;
    std::vector<int64_t> scene_frames;  // a whole run's scene starts
    std::string syncs;                  // "value time" lines
    std::vector<uint64_t> sound;        // a hash of each SOUND_BLOCK samples, from sample 0
    int64_t loud_before = 0;            // samples before quiet_until that are not silent
};

std::FILE* frame_log = nullptr;
std::FILE* scene_log = nullptr;
platform::VirtualMachine* shown_on = nullptr;
Run child;
int64_t samples_seen = 0;
std::vector<uint64_t> sound_hashes;
int64_t loud_before = 0;

void take_sound(void*, const int16_t* frames, int count) {
    for (int i = 0; i < count; ++i, ++samples_seen) {
        if (samples_seen % SOUND_BLOCK == 0) sound_hashes.push_back(SOUND_HASH_START);
        // A stereo frame is 4 bytes: half a hash word, so left and right go in as one word.
        const uint64_t word = static_cast<uint16_t>(frames[2 * i]) |
                              static_cast<uint64_t>(static_cast<uint16_t>(frames[2 * i + 1])) << 16;
        sound_hashes.back() = (sound_hashes.back() ^ word) * 0x100000001b3ULL;
        if (samples_seen < child.quiet_until && word != 0) ++loud_before;
    }
}

[[noreturn]] void run_child(const Run& run, const fs::path& scratch) {
    child = run;
    if (chdir(scratch.c_str()) != 0) std::_Exit(120);
    frame_log = std::fopen("frames", "w");
    scene_log = std::fopen("scenes", "w");
    sync_log = std::fopen("syncs", "w");
    if (frame_log == nullptr || scene_log == nullptr || sync_log == nullptr ||
        chdir(GREYTIDE_ASSET_DIR) != 0) {
        std::_Exit(120);
    }
    // The files are written at the exit, whichever way the program ends; the log files are in
    // the scratch folder, opened before the program went to the assets' folder.
    static const std::string sound_file = (scratch / "sound").string();
    std::atexit([] {
        if (std::FILE* f = std::fopen(sound_file.c_str(), "w")) {
            std::fprintf(f, "%lld\n", static_cast<long long>(loud_before));
            for (const uint64_t h : sound_hashes)
                std::fprintf(f, "%llx\n", static_cast<unsigned long long>(h));
            std::fclose(f);
        }
    });
    static platform::VirtualMachine machine;  // the real machine's stand-in
    shown_on = &machine;
    machine.set_frame_sink([](const platform::Frame& frame) {
        static int64_t shown = 0;
        std::fprintf(frame_log, "%lld %llx\n", static_cast<long long>(frame.number),
                     static_cast<unsigned long long>(frame_hash(frame.display)));
        if (++shown == child.frames) std::exit(0);
    });
    select_music_device({MusicDevice::virtual_audio, "", take_sound, nullptr});
    if (!run.from && run.scene == 0) {
        set_scene_observer([](int) {
            std::fprintf(scene_log, "%lld\n",
                         static_cast<long long>(shown_on->now() / platform::TICKS_PER_RETRACE));
        });
        platform::set_machine(&machine);
        std::exit(run_presentation());
    }
    std::exit(run_presentation_from({run.from, run.scene}, machine, nullptr));
}

Result run_program(const Run& run) {
    Result result;
    const fs::path scratch = new_scratch_folder();
    if (scratch.empty()) return result;
    const ToolRun child_run = run_in_child([&] { run_child(run, scratch); }, scratch);
    result.status = child_run.status;
    result.out = child_run.out + child_run.err;
    std::istringstream frames(read_text(scratch / "frames"));
    long long number = 0;
    for (std::string hash; frames >> number >> hash;) {
        if (result.first_frame < 0) result.first_frame = number;
        EXPECT_EQ(number, result.first_frame + static_cast<long long>(result.hashes.size()));
        result.hashes.push_back(std::stoull(hash, nullptr, 16));
    }
    std::istringstream scenes(read_text(scratch / "scenes"));
    for (long long frame; scenes >> frame;) result.scene_frames.push_back(frame);
    result.syncs = read_text(scratch / "syncs");
    std::istringstream sound(read_text(scratch / "sound"));
    long long loud = -1;
    sound >> loud;
    result.loud_before = loud;
    for (std::string hash; sound >> hash;) result.sound.push_back(std::stoull(hash, nullptr, 16));
    fs::remove_all(scratch);
    return result;
}

TEST(LateStart, ShowsTheFramesSyncsAndSoundOfAWholeRunFromItsStartOn) {
    const Result whole = run_program({});
    ASSERT_EQ(whole.status, 0) << whole.out;
    ASSERT_EQ(whole.first_frame, 0);
    ASSERT_EQ(whole.scene_frames.size(), static_cast<size_t>(SCENE_COUNT));
    const int64_t frames = static_cast<int64_t>(whole.hashes.size());

    constexpr platform::Ticks S = platform::TICKS_PER_SECOND;
    constexpr platform::Ticks FRAME = platform::TICKS_PER_RETRACE;
    const platform::Ticks asteroid_start = whole.scene_frames[7] * FRAME;
    struct Case {
        const char* where;
        std::optional<platform::Ticks> from;
        int scene;
        int64_t first_frame;  // the frame whose period holds the start
    };
    const Case cases[] = {
        {"in the title", 3 * S + S / 3, 0, (3 * S + S / 3) / FRAME},
        {"inside a scene", 100 * S, 0, 100 * S / FRAME},
        {"on a scene's first frame, by time", asteroid_start, 0, whole.scene_frames[7]},
        {"at the tube scene", std::nullopt, 9, whole.scene_frames[8]},
        {"at the first scene", std::nullopt, 1, whole.scene_frames[0]},
        {"in the last scene", 200 * S + 7 * S / 10, 0, (200 * S + 7 * S / 10) / FRAME},
        {"on the last frame", (frames - 1) * FRAME, 0, frames - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const int64_t start_sample = frame_sample(c.first_frame);
        const Result late = run_program({c.from, c.scene, start_sample});
        EXPECT_EQ(late.status, whole.status);
        EXPECT_EQ(late.out, whole.out);
        ASSERT_EQ(late.first_frame, c.first_frame);
        ASSERT_EQ(static_cast<int64_t>(late.hashes.size()), frames - c.first_frame);
        for (int64_t f = c.first_frame; f < frames; ++f) {
            ASSERT_EQ(late.hashes[f - c.first_frame], whole.hashes[f]) << "frame " << f;
        }
        EXPECT_EQ(late.syncs, whole.syncs);
        EXPECT_EQ(late.loud_before, 0);  // muted while running ahead
        // Every block of sound after the fade-in is the whole run's.
        ASSERT_EQ(late.sound.size(), whole.sound.size());
        const size_t first_block = static_cast<size_t>((start_sample + FADE_IN) / SOUND_BLOCK) + 1;
        for (size_t b = first_block; b < whole.sound.size(); ++b)
            ASSERT_EQ(late.sound[b], whole.sound[b]) << "samples from " << b * SOUND_BLOCK;
    }
}

// The sync lines ("value time") of a run, one string each.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Late starts that run ahead without making the pictures nobody sees, at every scene's first
// frame (by time and by scene) and its last, and at a hundred times drawn at random (seeded):
// each shows the whole run's frames for a while from its start, the whole run's sync values up
// to there, and after the fade-in its sound, sample for sample.
TEST(LateStart, EverySceneBoundaryAndAHundredRandomTimesAreTheWholeRun) {
    const Result whole = run_program({});
    ASSERT_EQ(whole.status, 0) << whole.out;
    ASSERT_EQ(whole.scene_frames.size(), static_cast<size_t>(SCENE_COUNT));
    const int64_t frames = static_cast<int64_t>(whole.hashes.size());
    const std::vector<std::string> whole_syncs = lines_of(whole.syncs);

    constexpr platform::Ticks FRAME = platform::TICKS_PER_RETRACE;
    constexpr int64_t WATCHED = 40;  // frames compared after each start
    struct Case {
        std::string where;
        int64_t first_frame;
        int scene;  // by scene number, else by the time of first_frame
    };
    std::vector<Case> cases;
    for (int scene = 1; scene <= SCENE_COUNT; ++scene) {
        const int64_t first = whole.scene_frames[scene - 1];
        const int64_t last = scene < SCENE_COUNT ? whole.scene_frames[scene] - 1 : frames - 1;
        cases.push_back({"scene " + std::to_string(scene) + " by number", first, scene});
        cases.push_back({"scene " + std::to_string(scene) + "'s first frame", first, 0});
        cases.push_back({"scene " + std::to_string(scene) + "'s last frame", last, 0});
    }
    std::mt19937 random(2026);
    std::uniform_int_distribution<int64_t> any_frame(0, frames - 1);
    for (int k = 0; k < 100; ++k) {
        const int64_t frame = any_frame(random);
        cases.push_back({"frame " + std::to_string(frame), frame, 0});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const int64_t start_sample = frame_sample(c.first_frame);
        ::Run run{std::nullopt, c.scene, start_sample, WATCHED};
        // A time inside the frame's period, so that the period, not the time, decides.
        if (c.scene == 0) run.from = c.first_frame * FRAME + FRAME / 3;
        const Result late = run_program(run);
        ASSERT_EQ(late.first_frame, c.first_frame);
        const int64_t watched = std::min(WATCHED, frames - c.first_frame);
        ASSERT_GE(static_cast<int64_t>(late.hashes.size()), watched);
        for (int64_t f = c.first_frame; f < c.first_frame + watched; ++f) {
            ASSERT_EQ(late.hashes[f - c.first_frame], whole.hashes[f]) << "frame " << f;
        }
        // Every sync value delivered by the end of the watched frames, at the same time.
        const std::vector<std::string> late_syncs = lines_of(late.syncs);
        ASSERT_LE(late_syncs.size(), whole_syncs.size());
        for (size_t k = 0; k < late_syncs.size(); ++k) ASSERT_EQ(late_syncs[k], whole_syncs[k]);
        const platform::Ticks watched_end = (c.first_frame + watched) * FRAME;
        for (size_t k = late_syncs.size(); k < whole_syncs.size(); ++k) {
            ASSERT_GT(std::stoll(whole_syncs[k].substr(whole_syncs[k].find(' ') + 1)),
                      watched_end - FRAME)
                << "sync " << k << " missing";
        }
        EXPECT_EQ(late.loud_before, 0);
        // The sound's whole blocks after the fade-in, up to the last one the run completed.
        const size_t first_block = static_cast<size_t>((start_sample + FADE_IN) / SOUND_BLOCK) + 1;
        for (size_t b = first_block; b + 1 < late.sound.size(); ++b)
            ASSERT_EQ(late.sound[b], whole.sound[b]) << "samples from " << b * SOUND_BLOCK;
    }
}

// A hash of overlay_image as the tube scene begins, in a run that makes every picture or, with
// `skipping`, none before the last scene's. No sync value is carried out, so that no page
// replaces what the asteroid scene left.
uint64_t overlay_at_tube(bool skipping) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 0;
    static int write_end;
    write_end = pipe_ends[1];
    run_in_child([skipping] {
        if (chdir(GREYTIDE_ASSET_DIR) != 0) std::_Exit(120);
        static platform::VirtualMachine machine;
        syncs_dropped = true;
        select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
        if (skipping) skip_pictures_ahead_of({std::nullopt, SCENE_COUNT});
        set_scene_observer([](int scene) {
            if (scene != 9) return;
            const uint64_t h = hash64(overlay_image->data(), sizeof(HiColorImage));
            if (write(write_end, &h, sizeof h) != sizeof h) std::_Exit(121);
            std::_Exit(0);
        });
        platform::set_machine(&machine);
        run_presentation();
        std::_Exit(122);
    });
    close(pipe_ends[1]);
    uint64_t h = 0;
    if (read(pipe_ends[0], &h, sizeof h) != sizeof h) h = 0;
    close(pipe_ends[0]);
    return h;
}

// The tube scene adds the asteroid's last frame (band and object) onto its frames until a sync
// value brings a page (the default cues bring one at once; others need not): it is there
// though running ahead made no picture of the asteroid scene.
TEST(LateStart, TheTubeSceneFindsTheAsteroidsLastFrameThoughItWasSkipped) {
    const uint64_t whole = overlay_at_tube(false);
    ASSERT_NE(whole, 0u);
    EXPECT_EQ(overlay_at_tube(true), whole);
}

}  // namespace
