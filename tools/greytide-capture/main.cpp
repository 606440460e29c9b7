// greytide-capture: a recording of the presentation, made on the virtual machine faster than
// real time. One picture per refresh at 70.086 a second and the song as the virtual sound
// device mixes it, on one timeline: every picture and every sample exactly where they were.
//
// Exit status: the presentation's own (0, or 255 for a key break or a missing hi-colour mode),
// 0 when the chosen range ends before the presentation does, 1 when the recording cannot be
// written, 2 on bad options.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/lifecycle.h"
#include "core/timeline.h"
#include "music/devices.h"
#include "options.h"
#include "platform/virtual_machine.h"
#include "tools/lib/capture_output.h"
#include "tools/lib/capture_progress.h"
#include "tools/lib/capture_session.h"
#include "tools/lib/video_encoder.h"

namespace {

constexpr int STATUS_FAILED = 1;
constexpr int STATUS_USAGE = 2;

// Everything one recording needs, reached from the machine's and the music kit's callbacks.
struct Capture {
    CaptureOptions options;
    CaptureOutput output;
    std::optional<CaptureSession> session;
    std::optional<ProgressBar> progress;
    // For the progress bar's total, a second process runs the same presentation without
    // output and counts the frames; it reports on this pipe.
    pid_t counter = -1;
    int counter_fd = -1;
    std::optional<int64_t> total;
    bool counting = false;  // this process is the counter
    bool finished = false;
};

Capture capture;

void report_count() {
    const int64_t frames = capture.session->frames_kept();
    const ssize_t written = write(capture.counter_fd, &frames, sizeof frames);
    _Exit(written == sizeof frames ? 0 : STATUS_FAILED);
}

// Reads the counter's total when it has come.
void poll_counter() {
    if (capture.counter_fd < 0) return;
    int64_t frames = 0;
    const ssize_t n = read(capture.counter_fd, &frames, sizeof frames);
    if (n == sizeof frames) capture.total = frames;
    if (n == sizeof frames || n == 0) {
        close(capture.counter_fd);
        capture.counter_fd = -1;
    }
}

void stop_counter() {
    if (capture.counter <= 0) return;
    kill(capture.counter, SIGKILL);
    waitpid(capture.counter, nullptr, 0);
    capture.counter = -1;
}

// Finishes the recording once, whichever way the program ends; a recording that cannot be
// finished ends the process with STATUS_FAILED.
void finish_capture() {
    if (capture.finished) return;
    capture.finished = true;
    if (capture.counting) report_count();
    std::string error;
    const bool written = capture.session->finish(error);
    stop_counter();
    // The recording is done, so its length is the total.
    const int64_t frames = capture.session->frames_kept();
    if (capture.progress) capture.progress->finish(frames, frames);
    std::fflush(stdout);
    if (!written) {
        std::fprintf(stderr, "greytide-capture: %s\n", error.c_str());
        _Exit(STATUS_FAILED);
    }
}

[[noreturn]] void fail_capture() {
    std::string error = capture.session->error();
    capture.finished = true;
    std::string finish_error;
    capture.output.finish(finish_error);  // ffmpeg's own words say more, when it has any
    if (!finish_error.empty()) error = finish_error;
    stop_counter();
    if (capture.progress) std::fputc('\n', stderr);
    std::fflush(stdout);
    std::fprintf(stderr, "greytide-capture: %s\n", error.c_str());
    _Exit(STATUS_FAILED);
}

// After every frame and every piece of sound: the range may have ended.
void after_taking(bool taken) {
    if (!taken) fail_capture();
    if (capture.session->complete()) {
        finish_capture();
        _Exit(0);
    }
}

void take_frame(const platform::Frame& frame) {
    after_taking(capture.session->take_frame(frame));
    if (capture.progress) {
        poll_counter();
        capture.progress->update(capture.session->frames_kept(), capture.total);
    }
}

void take_song(void*, const int16_t* frames, int count) {
    after_taking(capture.session->take_song(music_start_ticks(), frames, count));
}

void observe_scene(int scene) {
    const int64_t frame = frame_at(platform::machine().now());
    if (scene == capture.options.first_scene) capture.session->set_first_frame(frame);
    if (scene == capture.options.last_scene + 1) capture.session->set_end_frame(frame);
}

// Starts the counter for the progress bar: this process forks, and the child runs on with no
// output, its text thrown away.
void start_counter() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        capture.counting = true;
        capture.counter_fd = fds[1];
        return;
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    capture.counter = pid;
    capture.counter_fd = fds[0];
}

}  // namespace

int main(int argc, char** argv) {
    CaptureOptions& options = capture.options;
    if (!parse_capture_options(argc, argv, options)) return STATUS_USAGE;

    CaptureTarget target;
    target.path = std::filesystem::absolute(options.output).string();
    target.format = options.format;
    target.scale = options.scale;
    if (format_needs_ffmpeg(target.format)) {
        target.ffmpeg = find_program(options.ffmpeg);
        if (target.ffmpeg.empty()) {
            std::fprintf(stderr,
                         "greytide-capture: writing %s needs ffmpeg, which is not installed (a "
                         "folder name records PNG frames and a WAV file without it)\n",
                         options.output.c_str());
            return STATUS_FAILED;
        }
        // Absolute, as the presentation runs in --dir.
        target.ffmpeg = std::filesystem::absolute(target.ffmpeg).string();
    }
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
        std::fprintf(stderr, "greytide-capture: cannot enter %s\n", options.directory.c_str());
        return STATUS_USAGE;
    }

    if (isatty(STDERR_FILENO)) {
        start_counter();
        if (!capture.counting) capture.progress.emplace(stderr);
    }
    if (capture.counting) {
        capture.session.emplace(nullptr);
    } else {
        std::string error;
        if (!capture.output.open(target, error)) {
            stop_counter();
            std::fprintf(stderr, "greytide-capture: %s\n", error.c_str());
            return STATUS_FAILED;
        }
        capture.session.emplace(&capture.output);
    }

    if (options.first_scene == 0) {
        capture.session->set_first_frame(first_frame_from(options.from.value_or(0)));
    }
    if (options.to) capture.session->set_end_frame(frame_at(*options.to));

    // Static: the presentation may end the process from inside itself (std::exit), and the
    // machine must outlive every static that still talks to it.
    static platform::VirtualMachine machine;
    machine.set_hicolor_missing(options.hicolor_missing);
    for (platform::Ticks t : options.key_presses) machine.add_key_press(t);
    machine.set_frame_sink(take_frame);
    platform::set_machine(&machine);
    select_music_device({MusicDevice::virtual_audio, "", take_song, nullptr});
    if (options.first_scene != 0) set_scene_observer(observe_scene);
    // A key break or a failed start ends the presentation with std::exit: the recording is
    // finished on the way out, and the presentation's status stays.
    std::atexit(finish_capture);

    const int status = run_presentation();
    finish_capture();
    return status;
}
