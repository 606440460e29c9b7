// greytide-capture: a recording of the presentation, made on the virtual machine faster than
// real time. One picture per refresh at 70.086 a second (or at --fps, paced from those) and the
// song as the virtual sound device mixes it, on one timeline: every picture and every sample
// exactly where they were.
//
// Exit status: the presentation's own (0; 1 when an object file cannot be opened; 255 for a
// key break or a missing hi-colour mode); 0 when the range ends before the presentation does;
// 128 + the signal after SIGINT, SIGTERM or SIGHUP (the recording is finished first);
// STATUS_TOOL_FAILED when the recording or standard output cannot be written; STATUS_USAGE on
// bad options, and when the range lies after the end of the show.
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/timeline.h"
#include "music/devices.h"
#include "platform/virtual_machine.h"
#include "tools/command_line/command_line.h"
#include "tools/headless/headless_run.h"
#include "tools/headless/run_options.h"
#include "tools/headless/show_length.h"
#include "tools/headless/stop_signals.h"
#include "tools/recording/capture_output.h"
#include "tools/recording/capture_progress.h"
#include "tools/recording/capture_session.h"
#include "tools/recording/video_encoder.h"

namespace {

constexpr const char* NAME = "greytide-capture";

// Everything one recording needs, reached from the machine's and the music kit's callbacks.
struct Capture {
    RunOptions options;
    std::string path;  // the output, absolute
    CaptureOutput output;
    std::optional<CaptureSession> session;
    std::optional<ProgressBar> progress;
    std::optional<int64_t> show_end_sample;  // where the song ends the show, for the total
    std::optional<platform::Ticks> song_start;
    bool finished = false;
    bool written = true;
};

Capture capture;

// One line on standard error, on a line of its own.
void say(const std::string& line) {
    if (capture.progress) capture.progress->end_line();
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", NAME, line.c_str());
}

// Standard output on a terminal goes through here: the presentation's lines start on a line of
// their own, after the progress line.
ssize_t write_stdout(void*, const char* data, size_t size) {
    if (capture.progress) capture.progress->end_line();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Ends the process from inside the machine's callbacks, where no destructor may run: what
// went to standard output must have arrived, or a recording that was made fails.
[[noreturn]] void end_process(int status) {
    if (!close_standard_output(NAME) && status == 0) status = STATUS_TOOL_FAILED;
    std::_Exit(status);
}

// The frames the recording will hold, as far as it is known: the range's end, or the show's
// end that the song scan gave.
std::optional<int64_t> progress_total() {
    const std::optional<int64_t> first = capture.session->first_frame();
    if (!first) return std::nullopt;
    std::optional<int64_t> end = capture.session->end_frame();
    const int last_scene = capture.options.last_scene;
    if ((last_scene == 0 || last_scene == SCENE_COUNT) && capture.show_end_sample &&
        capture.song_start) {
        const int64_t show_end = show_frames(*capture.song_start, *capture.show_end_sample);
        end = end ? std::min(*end, show_end) : show_end;
    }
    if (!end) return std::nullopt;
    return std::max<int64_t>(0, *end - *first);
}

// Finishes the recording once, whichever way the program ends; false after its line when it
// cannot be finished.
bool finish_capture() {
    if (capture.finished) return capture.written;
    capture.finished = true;
    std::string error;
    capture.written = capture.session->finish(error);
    const int64_t frames = capture.session->frames_kept();
    if (capture.progress) capture.progress->finish(frames, frames);
    std::fflush(stdout);
    if (!capture.written) say(error);
    return capture.written;
}

[[noreturn]] void fail_capture() {
    std::string error = capture.session->error();
    capture.finished = true;
    capture.written = false;
    std::string finish_error;
    capture.output.finish(finish_error);  // ffmpeg's own words say more, when it has any
    if (!finish_error.empty()) error = finish_error;
    say(error);
    end_process(STATUS_TOOL_FAILED);
}

[[noreturn]] void stop_by_signal() {
    const int signal = stop_signal();
    if (!finish_capture()) end_process(STATUS_TOOL_FAILED);
    say(std::string("stopped by ") + stop_signal_name(signal) + "; the recording up to there is " +
        capture.path);
    end_process(128 + signal);
}

// After every frame and every piece of sound: the range may have ended, or a signal come.
void after_taking(bool taken) {
    if (!taken) fail_capture();
    if (stop_signal() != 0) stop_by_signal();
    if (capture.session->complete()) {
        end_process(finish_capture() ? 0 : STATUS_TOOL_FAILED);
    }
}

void take_frame(const platform::Frame& frame) {
    after_taking(capture.session->take_frame(frame));
    if (capture.progress)
        capture.progress->update(capture.session->frames_kept(), progress_total());
}

void take_song(void*, const int16_t* frames, int count) {
    if (!capture.song_start) capture.song_start = music_start_ticks();
    after_taking(capture.session->take_song(music_start_ticks(), frames, count));
}

// A range that the show never reached holds nothing: that is a bad --from or --scenes, not a
// recording. Returns the status to end with.
int check_range_reached(int status) {
    const bool range_asked = capture.options.from || capture.options.first_scene != 0;
    if (status != 0 || !range_asked || capture.session->frames_kept() > 0) return status;
    capture.finished = true;  // nothing to finish: an earlier file of the name stays as it was
    capture.output.discard();
    say("the show ended before the range began: nothing recorded, " + capture.path + " not made");
    return STATUS_USAGE;
}

// The presentation ends the process with std::exit on a key break, a missing mode or an object
// file that cannot be opened: the recording is finished on the way out.
void finish_at_exit(int status, void*) {
    const bool ended_by_presentation = !capture.finished;  // not by main's return
    if (!finish_capture()) end_process(STATUS_TOOL_FAILED);
    // Ended before the first frame (a module the music kit refuses, a missing mode): the
    // recording is finished, and empty.
    if (ended_by_presentation && status != 0 && capture.session->frames_kept() == 0) {
        say("the presentation ended with status " + std::to_string(status) +
            " before anything was recorded: " + capture.path + " is empty");
        return;
    }
    if (status == STATUS_OBJECT_FILE) {
        say("the presentation stopped with status 1 (an object file cannot be opened); the "
            "recording up to there is " +
            capture.path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    check_standard_output_at_exit(NAME, STATUS_TOOL_FAILED);
    RunOptions& options = capture.options;
    if (const auto status = parse_run_options(HeadlessTool::capture, argc, argv, options))
        return *status;

    CaptureTarget target;
    target.path = capture.path = std::filesystem::absolute(options.output).string();
    target.format = options.format;
    target.scale = options.scale;
    if (options.frame_rate) {
        target.frame_rate = std::to_string(options.frame_rate->frames) + "/" +
                            std::to_string(options.frame_rate->seconds);
    }
    if (format_needs_ffmpeg(target.format)) {
        target.ffmpeg = find_program(options.ffmpeg);
        if (target.ffmpeg.empty()) {
            say("writing " + options.output +
                " needs ffmpeg, which is not installed (a folder "
                "name records PNG frames and a WAV file without it)");
            return STATUS_TOOL_FAILED;
        }
        // Absolute, as the presentation runs in --dir.
        target.ffmpeg = std::filesystem::absolute(target.ffmpeg).string();
    }
    if (!enter_run_directory(HeadlessTool::capture, options)) return STATUS_USAGE;

    catch_stop_signals();

    if (isatty(STDERR_FILENO)) {
        capture.progress.emplace(stderr);
        capture.show_end_sample = show_end_sample();
        if (std::FILE* out = fopencookie(nullptr, "w", {nullptr, write_stdout, nullptr, nullptr})) {
            setvbuf(out, nullptr, _IOLBF, 0);
            stdout = out;
        }
    }
    std::string error;
    if (!capture.output.open(target, error)) {
        say(error);
        return STATUS_TOOL_FAILED;
    }
    std::optional<CapturePacer> pacer;
    if (options.frame_rate) pacer.emplace(options.pacing, *options.frame_rate);
    capture.session.emplace(&capture.output, std::move(pacer));
    on_exit(finish_at_exit, nullptr);

    const int status = run_headless(options, *capture.session, take_frame, take_song);
    const int range_status = check_range_reached(status);
    if (!finish_capture()) return STATUS_TOOL_FAILED;
    return range_status;
}
