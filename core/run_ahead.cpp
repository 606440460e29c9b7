#include "core/run_ahead.h"

#include <utility>

#include "common/pictures.h"
#include "core/lifecycle.h"
#include "core/timeline.h"
#include "music/devices.h"
#include "platform/virtual_machine.h"

namespace {

constexpr int64_t REPORT_FRAMES = 70;  // about one displayed second of the show

// The run-ahead's state: the callbacks below are plain functions.
struct RunAhead {
    StartPoint start;
    platform::Machine* real = nullptr;
    RunAheadReport report = nullptr;
    SceneObserver scenes;
    platform::Ticks due_at = 0;  // with start.time: the start of the first frame shown
    int scene = 0;               // under way
    bool scene_reached = false;  // with start.scene
};
RunAhead run_ahead;

// Pictures are made again from this machine time, or from the start of this scene, on.
struct PictureSkip {
    platform::Ticks until = 0;
    int until_scene = 0;
};
PictureSkip skip;

// Static: the program may end from inside itself (std::exit), and the machine must outlive
// every static made later that still talks to it.
platform::VirtualMachine ahead;

void observe_scene(int scene) {
    skip_pictures_at_scene(scene);
    run_ahead.scene = scene;
    if (scene == run_ahead.start.scene) run_ahead.scene_reached = true;
    if (run_ahead.scenes) run_ahead.scenes(scene);
}

bool take_over_due() {
    return run_ahead.start.time ? ahead.now() >= run_ahead.due_at : run_ahead.scene_reached;
}

void taken_over() {
    release_music_output();
    pictures_skipped = false;
    ahead.set_frame_sink(nullptr);
    if (run_ahead.report != nullptr) {
        run_ahead.report(
            {run_ahead.start, ahead.now(), run_ahead.scene, run_ahead.real->vga().display(), true});
    }
}

}  // namespace

void skip_pictures_ahead_of(const StartPoint& start) {
    skip = {};
    if (start.time && *start.time >= PICTURE_MARGIN) {
        skip.until = *start.time - PICTURE_MARGIN;
    } else if (start.scene > 2) {
        skip.until_scene = start.scene - 1;
    }
    pictures_skipped = skip.until > 0 || skip.until_scene > 0;
}

void skip_pictures_at_retrace(platform::Ticks time) {
    if (pictures_skipped && skip.until > 0 && time >= skip.until) pictures_skipped = false;
}

void skip_pictures_at_scene(int scene) {
    if (pictures_skipped && skip.until_scene > 0 && scene >= skip.until_scene)
        pictures_skipped = false;
}

int run_presentation_from(const StartPoint& start, platform::Machine& real, RunAheadReport report,
                          SceneObserver scenes) {
    run_ahead.start = start;
    run_ahead.real = &real;
    run_ahead.report = report;
    run_ahead.scenes = std::move(scenes);
    if (start.time) {
        run_ahead.due_at = *start.time / platform::TICKS_PER_RETRACE * platform::TICKS_PER_RETRACE;
    }
    // The real machine's own answer: without the mode the show ends at once, not after running
    // ahead.
    ahead.set_hicolor_missing(real.set_vesa_mode(platform::MODE_HICOLOR) != 0);
    skip_pictures_ahead_of(start);
    ahead.set_frame_sink([](const platform::Frame& frame) {
        skip_pictures_at_retrace(frame.time);
        if (run_ahead.report != nullptr && frame.number % REPORT_FRAMES == 0)
            run_ahead.report({run_ahead.start, frame.time, run_ahead.scene, frame.display, false});
    });
    set_scene_observer(observe_scene);
    hold_music_output();
    platform::set_machine(&ahead);
    platform::schedule_take_over(real, take_over_due, taken_over);
    return run_presentation();
}
