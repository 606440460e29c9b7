// greytide-capture: a recording of the presentation, made on the virtual machine faster than
// real time. One picture per refresh at 70.086 a second (or at --fps, paced from those) and the
// song as the virtual sound device mixes it, on one timeline: every picture and every sample
// exactly where they were.
//
// Exit status: the presentation's own (0; 1 when an object file cannot be opened; 255 for a
// key break or a missing hi-colour mode); 0 when the range ends before the presentation does;
// STATUS_INTERRUPTED, STATUS_TERMINATED or STATUS_HUNG_UP after SIGINT, SIGTERM or SIGHUP (the
// recording is finished first); STATUS_TOOL_FAILED when the recording or standard output cannot
// be written; STATUS_USAGE on bad options, and when the range lies after the end of the show.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/timeline.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/option_values.h"
#include "tools/headless/headless_run.h"
#include "tools/headless/show_length.h"
#include "tools/headless/stop_signals.h"
#include "tools/recording/capture_options.h"
#include "tools/recording/capture_output.h"
#include "tools/recording/capture_progress.h"
#include "tools/recording/capture_session.h"
#include "tools/recording/video_encoder.h"

namespace {

constexpr const char* NAME = "greytide-capture";
constexpr int FAILED = failure_status(Tool::headless);

// One recording: the frames and sound of the run go into the session, the progress line and
// the presentation's own lines to the terminal.
class Recording : public RunOutput {
  public:
    // With a pacer, the pictures are its frames at its rate (--fps).
    Recording(const RunOptions& options, std::string path, std::optional<CapturePacer> pacer)
        : options_(options), path_(path), session_(&output_, std::move(pacer)) {}

    // Draws the progress line on standard error when that is a terminal; the presentation's
    // lines then reach the terminal each on a line of its own.
    void show_progress() {
        if (!isatty(STDERR_FILENO)) return;
        progress_.emplace(stderr);
        show_end_sample_ = show_end_sample();
        relay_.start();
    }
    // Makes the file or folder; false after its line.
    bool open(const CaptureTarget& target) {
        const Result<> opened = output_.open(target);
        if (!opened.ok()) say(opened.text());
        return opened.ok();
    }

    void set_first_frame(int64_t first) override { session_.set_first_frame(first); }
    void set_end_frame(int64_t end) override { session_.set_end_frame(end); }

    Taken take_frame(const platform::Frame& frame) override {
        if (!session_.take_frame(frame)) return Taken::failed;
        if (session_.complete()) return Taken::complete;
        relay_.pass_on(progress_ ? &*progress_ : nullptr);
        if (progress_) progress_->update(session_.frames_kept(), progress_total());
        return Taken::more;
    }
    bool hears_song() const override { return true; }
    Taken take_song(platform::Ticks song_start, const int16_t* frames, int count) override {
        if (!song_start_) song_start_ = song_start;
        if (!session_.take_song(song_start, frames, count)) return Taken::failed;
        return session_.complete() ? Taken::complete : Taken::more;
    }

    int finish(const RunEnd& end) override {
        relay_.stop(progress_ ? &*progress_ : nullptr);
        if (end.cause == RunEndCause::output && end.status == FAILED) {
            // ffmpeg's own words say more, when it has any.
            const std::string error = session_.error();
            const Result<> finished = output_.finish();
            say(finished.ok() ? error : finished.text());
            return FAILED;
        }
        // The show ended before the range began: nothing to finish, and an earlier file of the
        // name stays as it was.
        if (end.cause == RunEndCause::program && !end.from_inside) {
            const int range_status = check_range_reached(end.status);
            if (range_status != end.status) return range_status;
        }
        const Result<> written = session_.finish();
        const int64_t frames = session_.frames_kept();
        if (progress_) progress_->finish(frames, frames);
        std::fflush(stdout);
        if (!written.ok()) {
            say(written.text());
            return FAILED;
        }
        if (end.cause == RunEndCause::signal) {
            say(std::string("stopped by ") + stop_signal_name(end.signal) +
                "; the recording up to there is " + path_);
        } else if (end.cause == RunEndCause::program && end.from_inside && end.status != 0 &&
                   frames == 0) {
            // Ended before the first frame (a module the music kit refuses, a missing mode):
            // the recording is finished, and empty.
            say("the presentation ended with status " + std::to_string(end.status) +
                " before anything was recorded: " + path_ + " is empty");
        } else if (end.cause == RunEndCause::program && end.from_inside &&
                   end.status == STATUS_OBJECT_FILE) {
            say("the presentation stopped with status 1 (an object file cannot be opened); the "
                "recording up to there is " +
                path_);
        }
        return end.status;
    }

  private:
    // One line on standard error, on a line of its own.
    void say(const std::string& line) {
        if (progress_) progress_->end_line();
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", NAME, line.c_str());
    }

    // The frames the recording will hold, as far as it is known: the range's end, or the
    // show's end that the song scan gave.
    std::optional<int64_t> progress_total() const {
        const std::optional<int64_t> first = session_.first_frame();
        if (!first) return std::nullopt;
        std::optional<int64_t> end = session_.end_frame();
        const int last_scene = options_.last_scene;
        if ((last_scene == 0 || last_scene == SCENE_COUNT) && show_end_sample_ && song_start_) {
            const int64_t show_end = show_frames(*song_start_, *show_end_sample_);
            end = end ? std::min(*end, show_end) : show_end;
        }
        if (!end) return std::nullopt;
        return std::max<int64_t>(0, *end - *first);
    }

    // A range that the show never reached holds nothing: that is a bad --from or --scenes,
    // not a recording. Returns the status to end with.
    int check_range_reached(int status) {
        const bool range_asked = options_.from || options_.first_scene != 0;
        if (status != 0 || !range_asked || session_.frames_kept() > 0) return status;
        output_.discard();
        say("the show ended before the range began: nothing recorded, " + path_ + " not made");
        return STATUS_USAGE;
    }

    RunOptions options_;
    std::string path_;  // the output, absolute
    CaptureOutput output_;
    CaptureSession session_;
    std::optional<ProgressBar> progress_;
    StdoutRelay relay_;
    std::optional<int64_t> show_end_sample_;  // where the song ends the show, for the total
    std::optional<platform::Ticks> song_start_;
};

int run(int argc, char** argv) {
    CaptureOptions options;
    if (const auto status = parse_capture_options(argc, argv, options)) return *status;
    CaptureTarget target;
    std::optional<CapturePacer> pacer;
    if (const auto status = capture_target_from_options(options, target, pacer)) return *status;
    target.path = std::filesystem::absolute(target.path).string();
    const int64_t least_frames = pacer ? pacer->least_show_frames() : 1;
    Recording recording(options.run, target.path, std::move(pacer));
    if (format_needs_ffmpeg(target.format)) {
        target.ffmpeg = find_program(options.ffmpeg);
        if (target.ffmpeg.empty()) {
            std::fprintf(stderr,
                         "%s: writing %s needs ffmpeg, which is not installed (a folder name "
                         "records PNG frames and a WAV file without it)\n",
                         NAME, shown_argument(options.output).c_str());
            return FAILED;
        }
        // Absolute, as the presentation runs in --dir.
        target.ffmpeg = std::filesystem::absolute(target.ffmpeg).string();
    }
    if (!enter_run_directory(HeadlessTool::capture, options.run, least_frames)) return STATUS_USAGE;

    HeadlessRun run(options.run);
    recording.show_progress();
    if (!recording.open(target)) return FAILED;
    return run.run(recording);
}

}  // namespace

int main(int argc, char** argv) {
    return exit_status(NAME, run(argc, argv), FAILED);
}
