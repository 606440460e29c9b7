#include "tools/headless/headless_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/lifecycle.h"
#include "core/run_ahead.h"
#include "core/timeline.h"
#include "music/devices.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/option_values.h"
#include "tools/headless/frame_range.h"
#include "tools/headless/show_length.h"
#include "tools/headless/stop_signals.h"

Taken RunOutput::take_song(platform::Ticks, const int16_t*, int) {
    return Taken::more;
}

namespace {

// Why the run the options ask for has no picture or no end, by a scan of the song; "" when it
// is bounded and holds a picture, or the song cannot tell (the presentation's own message for
// a module it cannot read follows).
std::string run_bounds_fault(const RunOptions& options, int64_t least_frames,
                             const ShowPlan& plan) {
    if (plan.end == ShowPlan::End::unknown) return "";
    if (options.first_scene > plan.scenes) {
        return "--scene " + std::to_string(options.first_scene) + ": " + never_ending(plan);
    }
    if (options.first_scene == 0) {
        const platform::Ticks from = options.from.value_or(0);
        const int64_t first = first_frame_from(from);
        std::optional<int64_t> end;
        if (options.to) end = frame_at(*options.to);
        if (plan.end == ShowPlan::End::at) {
            const int64_t show_end = show_frames(0, plan.end_sample);
            const platform::Ticks show_time = show_end * platform::TICKS_PER_RETRACE;
            if (from >= show_time) {
                return "--from " + seconds_text(from, show_time) +
                       " s is past the show's end (it lasts " + seconds_text(show_time, from) +
                       " s)";
            }
            if (first >= show_end) {
                const platform::Ticks last = (show_end - 1) * platform::TICKS_PER_RETRACE;
                return "--from " + seconds_text(from, last) +
                       " s: the range holds no frame of the show, whose last begins at " +
                       seconds_text(last, from) + " s";
            }
            end = end ? std::min(*end, show_end) : show_end;
        }
        if (end && *end - first < least_frames) {
            const platform::Ticks to =
                options.to ? *options.to : *end * platform::TICKS_PER_RETRACE;
            const std::string range = "the range from " + seconds_text(from, to) + " s to " +
                                      seconds_text(to, from) + " s holds ";
            if (least_frames == 1) return range + "no frame of the show (each lasts 1/70.086 s)";
            return range + "no picture at this --fps (one needs " + std::to_string(least_frames) +
                   " of the show's frames, 1/70.086 s each)";
        }
    }
    // A key breaks the show at a sync value, which a song that comes back round keeps
    // sounding; without the hi-colour mode it ends at once.
    const bool ends = options.to || options.time_limit || plan.end == ShowPlan::End::at ||
                      (options.last_scene != 0 && options.last_scene < plan.scenes) ||
                      !options.key_presses.empty() || options.hicolor_missing;
    if (!ends) return never_ending(plan) + ": give --to";
    return "";
}

}  // namespace

bool enter_run_directory(HeadlessTool tool, const RunOptions& options, int64_t least_frames,
                         ShowPlan* plan) {
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
        usage_error(tool_name(tool), "cannot enter " + shown_argument(options.directory) + ": " +
                                         std::strerror(errno));
        return false;
    }
    const ShowPlan scanned = plan_show();
    if (plan != nullptr) *plan = scanned;
    const std::string fault = run_bounds_fault(options, least_frames, scanned);
    if (fault.empty()) return true;
    std::fprintf(stderr, "%s: %s\n", tool_name(tool), fault.c_str());
    return false;
}

HeadlessRun::HeadlessRun(const RunOptions& options) : options_(options) {
    // Taken between frames, so that no output is left half-written.
    catch_stop_signals();
    set_up(machine_);
}

void HeadlessRun::set_up(platform::VirtualMachine& machine) {
    machine.set_hicolor_missing(options_.hicolor_missing);
    for (platform::Ticks t : options_.key_presses) machine.add_key_press(t);
    machine.set_frame_sink([this](const platform::Frame& frame) { take_frame(frame); });
    machine.set_end_handler([this](int status) {
        end_from_inside({RunEndCause::program, status, 0, last_frame_, true});
    });
}

void HeadlessRun::hand_over(platform::VirtualMachine& next) {
    set_up(next);
    next.take_over(platform::machine());
}

HeadlessRun::~HeadlessRun() {
    set_scene_observer(nullptr);
    platform::set_machine(nullptr);
}

int HeadlessRun::run(RunOutput& output) {
    output_ = &output;
    if (options_.first_scene == 0) {
        output.set_first_frame(first_frame_from(options_.from.value_or(0)));
        if (options_.to) output.set_end_frame(frame_at(*options_.to));
    }
    // A range that starts late runs ahead as the player's late start does, making no picture
    // that the range does not show or read.
    if (options_.first_scene != 0) {
        skip_pictures_ahead_of({std::nullopt, options_.first_scene});
    } else if (options_.from) {
        skip_pictures_ahead_of({options_.from, 0});
    }
    set_scene_observer([this](int scene) { observe_scene(scene); });
    platform::set_machine(&machine_);
    MusicDeviceChoice device{MusicDevice::virtual_audio, "", nullptr, nullptr};
    if (output.hears_song()) {
        device.sink = [](void* run, const int16_t* frames, int count) {
            static_cast<HeadlessRun*>(run)->take_song(frames, count);
        };
        device.sink_user = this;
    }
    select_music_device(device);
    const int status = run_presentation();
    return output.finish({RunEndCause::program, status, 0, last_frame_, false});
}

void HeadlessRun::observe_scene(int scene) {
    skip_pictures_at_scene(scene);
    if (options_.first_scene != 0) {
        const int64_t frame = frame_at(platform::machine().now());
        if (scene == options_.first_scene) output_->set_first_frame(frame);
        if (scene == options_.last_scene + 1) output_->set_end_frame(frame);
    }
    if (scene_watcher_) scene_watcher_(scene);
}

void HeadlessRun::take_frame(const platform::Frame& frame) {
    skip_pictures_at_retrace(frame.time);
    // The run ends at the first retrace start past the limit, without that frame.
    if (options_.time_limit && frame.time > *options_.time_limit) {
        end_from_inside({RunEndCause::time_limit, STATUS_TIME_LIMIT, 0, last_frame_, true});
    }
    last_frame_ = frame.number;
    after_taking(output_->take_frame(frame));
}

void HeadlessRun::take_song(const int16_t* frames, int count) {
    after_taking(output_->take_song(music_start_ticks(), frames, count));
}

void HeadlessRun::after_taking(Taken taken) {
    if (taken == Taken::failed) {
        end_from_inside(
            {RunEndCause::output, failure_status(Tool::headless), 0, last_frame_, true});
    }
    if (const int signal = stop_signal(); signal != 0) {
        end_from_inside({RunEndCause::signal, signal_status(signal), signal, last_frame_, true});
    }
    if (taken == Taken::complete) {
        end_from_inside({RunEndCause::output, STATUS_DONE, 0, last_frame_, true});
    }
}

void HeadlessRun::end_from_inside(RunEnd end) {
    // The presentation is left where it stands: nothing of it runs again, and the process ends
    // as the program's own end would (standard output closed and checked, the other streams
    // flushed, the music kit's device closed).
    platform::exit_process(exit_status(tool_name(options_.tool), output_->finish(end),
                                       failure_status(Tool::headless)));
}
