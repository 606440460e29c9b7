/*
 * Formats the progress line and draws it on a terminal, and holds back standard output so that
 * printed text cannot land inside that line. ProgressBar redraws at most once per DRAW_INTERVAL by
 * returning the cursor and erasing to the end of the line, and it tracks whether a line is left
 * open. StdoutRelay points descriptor 1 at an unlinked temporary file and keeps the real output.
 * Between frames it copies the new text across, ending the bar's line first.
 */
#include "tools/recording/capture_progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>

#include "platform/machine.h"

namespace {

constexpr int BAR_WIDTH = 20;
constexpr auto DRAW_INTERVAL = std::chrono::milliseconds(100);
// Seconds of picture a frame shows: one refresh period.
constexpr double FRAME_SECONDS =
    static_cast<double>(platform::TICKS_PER_RETRACE) / platform::TICKS_PER_SECOND;

}  // namespace

std::string progress_line(int64_t done, std::optional<int64_t> total, double seconds) {
    char text[160];
    // Seconds of show per wall second: 1402 frames at 70.086 a second is 20 s of show, so 10 s of
    // wall time gives 2.0x.
    const double speed = seconds > 0 ? done * FRAME_SECONDS / seconds : 0;
    if (!total || *total <= 0) {
        std::snprintf(text, sizeof text, "frames %" PRId64 "  %.1fx real time", done, speed);
        return text;
    }
    // Capped at the total, so the bar and the percentage stop at full.
    const int64_t shown = done < *total ? done : *total;
    // Integer division: 1234 of 17000 fills 1234 * 20 / 17000 = 1 mark, and the percentage is 7.
    const int filled = static_cast<int>(shown * BAR_WIDTH / *total);
    const std::string bar = std::string(filled, '#') + std::string(BAR_WIDTH - filled, '.');
    // Time left at the speed so far; unknown until a frame is done.
    char left[32] = "-:--";
    if (done > 0 && seconds > 0) {
        // The seconds per frame so far times the frames left, rounded: 1000 frames in 10 s with
        // 2000 left gives 20 s, shown as 0:20.
        const int64_t s =
            static_cast<int64_t>(seconds * static_cast<double>(*total - shown) / done + 0.5);
        std::snprintf(left, sizeof left, "%" PRId64 ":%02" PRId64, s / 60, s % 60);
    }
    std::snprintf(text, sizeof text,
                  "frames %" PRId64 "/%" PRId64 " [%s] %3d%%  %.1fx real time, %s left", shown,
                  *total, bar.c_str(), static_cast<int>(shown * 100 / *total), speed, left);
    return text;
}

ProgressBar::ProgressBar(std::FILE* out)
    : out_(out), start_(std::chrono::steady_clock::now()), last_draw_(start_) {}

void ProgressBar::draw(int64_t done, std::optional<int64_t> total) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Back to the start of the line, the line, then clear what a longer line left.
    std::fprintf(out_, "\r%s\033[K", progress_line(done, total, seconds).c_str());
    std::fflush(out_);
    line_open_ = true;
    last_draw_ = now;
}

void ProgressBar::end_line() {
    if (!line_open_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    line_open_ = false;
}

void ProgressBar::update(int64_t done, std::optional<int64_t> total) {
    const auto now = std::chrono::steady_clock::now();
    // The speed counts from the first frame recorded, not from the run up to the range.
    if (done == 0) start_ = now;
    if (now - last_draw_ >= DRAW_INTERVAL) draw(done, total);
}

void ProgressBar::finish(int64_t done, std::optional<int64_t> total) {
    draw(done, total);
    end_line();
}

namespace {

// Writes all of `data` to `fd`, through interruptions; false when it cannot.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        // A result of zero also returns false; without that check the loop would never end.
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void StdoutRelay::start() {
    char name[] = "/tmp/greytide-stdout-XXXXXX";
    const int writer = mkstemp(name);
    if (writer < 0) return;
    // A second, read-only descriptor has its own offset, so each pass_on reads from where the last
    // one stopped.
    file_ = open(name, O_RDONLY | O_CLOEXEC);
    // The file stays alive while its descriptors are open.
    unlink(name);
    // Keeps a copy of the real standard output so that stop can put it back.
    terminal_ = file_ < 0 ? -1 : fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    // On any failure the descriptors opened so far are closed and standard output is left
    // untouched.
    if (terminal_ < 0 || dup2(writer, STDOUT_FILENO) < 0) {
        if (file_ >= 0) close(file_);
        if (terminal_ >= 0) close(terminal_);
        file_ = terminal_ = -1;
    } else {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    }
    // From here descriptor 1 alone writes the file.
    close(writer);
}

void StdoutRelay::pass_on(ProgressBar* bar) {
    if (file_ < 0) return;
    // Text still in stdio's buffer must reach the file before it is read.
    std::fflush(stdout);
    char buffer[4096];
    bool ended = false;
    ssize_t n = 0;
    // Reading stops once it has caught up with what was written; an interrupted read is retried.
    while ((n = read(file_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n < 0) continue;
        // The bar's line is ended once, and only when there is text to show.
        if (!ended && bar != nullptr) bar->end_line();
        ended = true;
        if (!write_all(terminal_, buffer, static_cast<size_t>(n))) break;
    }
}

void StdoutRelay::stop(ProgressBar* bar) {
    if (file_ < 0) return;
    pass_on(bar);
    dup2(terminal_, STDOUT_FILENO);
    close(terminal_);
    close(file_);
    file_ = terminal_ = -1;
}
