/*
 * Runs the whole program in a child process on a virtual machine and gathers what it leaves
 * behind. run_virtual makes a scratch folder and hands it to run_child. run_child sets up key
 * presses, stalls and an optional machine hand-over on a HeadlessRun. The child then writes into
 * that folder: scene starts as text lines, frame hashes as raw 64-bit words, and the chosen frames
 * as RGB bytes. The parent parses those files into a RunResult and removes the folder.
 */
#include "tests/e2e/virtual_run.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "music/devices.h"
#include "platform/screen.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tools/headless/frame_hash.h"
#include "tools/headless/headless_run.h"

namespace fs = std::filesystem;

namespace {

// The child's output: every frame's hash, the chosen frames' pictures (the run ends after the
// last of them), into files of the scratch folder that the parent reads.
class ChildOutput : public RunOutput {
  public:
    ChildOutput(const VirtualRun& run, std::FILE* hashes, std::FILE* pictures)
        : run_(run), hashes_(hashes), pictures_(pictures) {}

    void set_first_frame(int64_t) override {}
    void set_end_frame(int64_t) override {}
    // Hashes go out as raw uint64_t bytes in host order, one per frame from the first taken, which
    // is the layout run_virtual copies back with memcpy.
    Taken take_frame(const platform::Frame& frame) override {
        if (hashes_ != nullptr) {
            const uint64_t hash = frame_hash(frame.display);
            std::fwrite(&hash, sizeof hash, 1, hashes_);
        }
        if (pictures_ != nullptr && frame.number >= run_.picture_from) {
            platform::screen_to_rgb(frame.display, rgb_.data());
            std::fwrite(rgb_.data(), 1, rgb_.size(), pictures_);
            // Returning complete at picture_to ends the run there, so a run with pictures stops
            // early.
            if (frame.number == run_.picture_to) return Taken::complete;
        }
        return Taken::more;
    }
    int finish(const RunEnd& end) override {
        std::fflush(nullptr);
        return end.status;
    }

  private:
    const VirtualRun& run_;
    std::FILE* hashes_;
    std::FILE* pictures_;
    std::vector<uint8_t> rgb_ = std::vector<uint8_t>(platform::SCREEN_RGB_BYTES);
};

[[noreturn]] void run_child(const VirtualRun& run, const fs::path& scratch) {
    std::FILE* trace = std::fopen((scratch / "scenes").c_str(), "w");
    std::FILE* hashes = run.hash_frames ? std::fopen((scratch / "hashes").c_str(), "wb") : nullptr;
    std::FILE* pictures = run.picture_to >= run.picture_from
                              ? std::fopen((scratch / "pictures").c_str(), "wb")
                              : nullptr;
    // Status 120 marks a child that could not open its trace file or enter the program's folder;
    // _Exit skips exit handlers and stream flushing.
    if (trace == nullptr || chdir(run.directory.c_str()) != 0) std::_Exit(120);

    RunOptions options;
    for (double seconds : run.key_seconds) {
        // Key times are rounded to the nearest machine tick.
        options.key_presses.push_back(std::llround(seconds * platform::TICKS_PER_SECOND));
    }
    HeadlessRun headless(options);
    for (const VirtualRun::Stall& stall : run.stalls) {
        headless.machine().add_stall(stall.at, stall.length);
    }
    // Static: the program ends the process from inside itself, and a machine must outlive
    // every static that still talks to it.
    static platform::VirtualMachine second;
    // Scene numbers start at 1, so SCENE_MARKS is indexed with scene - 1. The number written is
    // the retrace period of the current machine time, and after a hand-over that is the second
    // machine's.
    headless.on_scene([&headless, &run, trace](int scene) {
        if (scene == run.hand_over_scene) headless.hand_over(second);
        // The song starts before the first scene.
        if (scene == 1)
            std::fprintf(trace, "song %lld\n", static_cast<long long>(music_start_ticks()));
        std::fprintf(
            trace, "%s %lld\n", SCENE_MARKS[scene - 1].scene,
            static_cast<long long>(platform::machine().now() / platform::TICKS_PER_RETRACE));
        // Flushing after each line keeps the scenes already started in the file even if the child
        // later ends abnormally.
        std::fflush(trace);
    });
    ChildOutput output(run, hashes, pictures);
    std::exit(headless.run(output));  // exit flushes the streams, as the program's own exits do
}

}  // namespace

// The multiplication stays in integer ticks and only the division is done in doubles.
double frame_seconds(int64_t frame) {
    return static_cast<double>(frame * platform::TICKS_PER_RETRACE) / platform::TICKS_PER_SECOND;
}

RunResult run_virtual(const VirtualRun& run) {
    RunResult result;
    const fs::path scratch = new_scratch_folder();
    if (scratch.empty()) return result;

    const ToolRun child = run_in_child([&] { run_child(run, scratch); }, scratch);
    result.status = child.status;
    result.out = child.out;
    result.err = child.err;
    std::istringstream scenes(read_text(scratch / "scenes"));
    SceneStart start;
    // Each line is a name and a number. The "song" line becomes song_start, and every other line
    // becomes a scene start, kept in the order written.
    while (scenes >> start.name >> start.frame) {
        if (start.name == "song") {
            result.song_start = start.frame;
        } else {
            result.scenes.push_back(start);
        }
    }
    const std::string hashes = read_text(scratch / "hashes");
    // The integer division drops a trailing partial hash.
    result.frame_hashes.resize(hashes.size() / sizeof(uint64_t));
    // The copy is skipped when no whole hash was read.
    if (!result.frame_hashes.empty()) {
        std::memcpy(result.frame_hashes.data(), hashes.data(),
                    result.frame_hashes.size() * sizeof(uint64_t));
    }
    const std::string pictures = read_text(scratch / "pictures");
    // Only whole pictures are kept: bytes for two and a half pictures yield two.
    for (size_t at = 0; at + platform::SCREEN_RGB_BYTES <= pictures.size();
         at += platform::SCREEN_RGB_BYTES) {
        result.pictures.emplace_back(
            pictures.begin() + static_cast<long>(at),
            pictures.begin() + static_cast<long>(at + platform::SCREEN_RGB_BYTES));
    }
    fs::remove_all(scratch);
    return result;
}
