#include "tools/headless/headless_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/lifecycle.h"
#include "core/timeline.h"
#include "tools/command_line/command_line.h"
#include "tools/headless/frame_range.h"

namespace {

RangeTarget* scene_range = nullptr;
int first_scene = 0;
int last_scene = 0;

void observe_scene(int scene) {
    const int64_t frame = frame_at(platform::machine().now());
    if (scene == first_scene) scene_range->set_first_frame(frame);
    if (scene == last_scene + 1) scene_range->set_end_frame(frame);
}

}  // namespace

bool enter_run_directory(HeadlessTool tool, const RunOptions& options) {
    if (options.directory.empty() || chdir(options.directory.c_str()) == 0) return true;
    usage_error(tool_name(tool), "cannot enter " + options.directory + ": " + std::strerror(errno));
    return false;
}

int run_headless(const RunOptions& options, RangeTarget& range, platform::FrameSink frames,
                 MusicSink song) {
    if (options.first_scene == 0) {
        range.set_first_frame(first_frame_from(options.from.value_or(0)));
        if (options.to) range.set_end_frame(frame_at(*options.to));
    } else {
        scene_range = &range;
        first_scene = options.first_scene;
        last_scene = options.last_scene;
        set_scene_observer(observe_scene);
    }
    // Static: the presentation may end the process from inside itself (std::exit), and the
    // machine must outlive every static made later that still talks to it.
    static platform::VirtualMachine machine;
    machine.set_hicolor_missing(options.hicolor_missing);
    for (platform::Ticks t : options.key_presses) machine.add_key_press(t);
    machine.set_frame_sink(std::move(frames));
    platform::set_machine(&machine);
    select_music_device({MusicDevice::virtual_audio, "", song, nullptr});
    return run_presentation();
}
