/*
 * Splits a long hashing run in two on Linux. This process draws from the range's start up to a
 * split frame, while a forked child runs ahead to the split and draws on to the end, writing its
 * hashes, standard output and standard error into memory files. split_frame chooses the split or
 * refuses, and start forks. at_frame acts only in the child, dropping the text it printed before
 * the split. The parent later waits in join and appends the child's output with copy_hashes and
 * copy_text, and stop kills and reaps the child. Elsewhere, start refuses and the other calls do
 * nothing.
 */
#include "tools/headless/later_part.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "common/exit_status.h"
#include "tools/headless/frame_range.h"
#include "tools/headless/stop_signals.h"

std::optional<int64_t> LaterPart::split_frame(const RunOptions& options, const ShowPlan& plan,
                                              long every) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Only a run over a fixed range of time is split; key presses, a missing mode, a time limit,
    // scene ranges or an every below 1 keep it whole.
    if (!options.key_presses.empty() || options.hicolor_missing || options.time_limit ||
        options.first_scene != 0 || every < 1) {
        return std::nullopt;
    }
    // On one processor the second part would only add its run ahead.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    // At least two processors must be in this process's affinity set.
    if (sched_getaffinity(0, sizeof processors, &processors) != 0 || CPU_COUNT(&processors) < 2) {
        return std::nullopt;
    }
    // The range's end must be known from the song, so the show has to end at a known sample.
    if (plan.end != ShowPlan::End::at) return std::nullopt;
    const int64_t first = first_frame_from(options.from.value_or(0));
    int64_t end = show_frames(0, plan.end_sample);
    if (options.to) end = std::min(end, frame_at(*options.to));
    if (end - first < LEAST_FRAMES) return std::nullopt;
    // This part runs ahead to `first` and draws up to the split; the child runs ahead to the
    // split and draws to the end.
    const double split =
        (static_cast<double>(end) + (1 - SKIP_COST) * static_cast<double>(first)) / (2 - SKIP_COST);
    // Rounds down to first plus a multiple of every, so the split is a frame the every-Nth rule
    // counts from first. For example, first 10, split 37 and every 4 give 34.
    return first + (static_cast<int64_t>(split) - first) / every * every;
#else
    static_cast<void>(options);
    static_cast<void>(plan);
    static_cast<void>(every);
    return std::nullopt;
#endif
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

namespace {

// A memory file for one of the child's outputs; -1 when none can be made.
int memory_file(const char* name) {
    // MFD_CLOEXEC closes the file across exec; the data lives in memory.
    return memfd_create(name, MFD_CLOEXEC);
}

// Copies the whole memory file `fd` to `to`; false with errno set when it cannot.
bool copy_out(int fd, std::FILE* to) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return false;
    std::vector<char> bytes(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        // pread reads at an offset without moving the file position. An interrupted read is
        // retried, and an early end of file counts as failure.
        const ssize_t got =
            pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    // An empty file writes nothing and succeeds.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size();
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    // Setting -1 makes a second close of the same field do nothing.
    fd = -1;
}

}  // namespace

LaterPart::~LaterPart() {
    // Only the parent kills and reaps; the child leaves its descriptors and streams to the
    // process's end.
    if (!in_child_) stop();
}

bool LaterPart::start(int64_t split) {
    split_ = split;
    hash_fd_ = memory_file("later-hashes");
    out_fd_ = memory_file("later-stdout");
    err_fd_ = memory_file("later-stderr");
    // If any of the three files fails, the ones that were made are closed.
    if (hash_fd_ < 0 || out_fd_ < 0 || err_fd_ < 0) {
        stop();
        return false;
    }
    // Nothing buffered is printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    // The parent's id is read before the fork so the child can tell whether it has already lost
    // its parent.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        stop();
        return false;
    }
    if (child > 0) {
        child_ = child;
        return true;
    }
    in_child_ = true;
    // The child ends with this process, and a key break at the terminal reaches this process
    // alone, which then ends the child.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the death signal was set, the parent id has changed, and the child
    // leaves.
    if (getppid() != parent) _exit(STATUS_TOOL_FAILED);
    setpgid(0, 0);
    if (dup2(out_fd_, STDOUT_FILENO) < 0 || dup2(err_fd_, STDERR_FILENO) < 0) {
        _exit(STATUS_TOOL_FAILED);
    }
    hashes_ = fdopen(hash_fd_, "w");
    if (hashes_ == nullptr) _exit(STATUS_TOOL_FAILED);
    // The stream now owns the descriptor, so clearing the field keeps close_fd and stop from
    // closing it under the stream.
    hash_fd_ = -1;  // the stream's now
    return true;
}

void LaterPart::at_frame(int64_t number) {
    // This runs once, in the child, at frame split − 1 (499 for a split of 500). It empties
    // everything printed while running ahead.
    if (!in_child_ || text_dropped_ || number + 1 < split_) return;
    text_dropped_ = true;
    // Buffered text is flushed first so that it lands before the truncation instead of after it.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        static_cast<void>(ftruncate(fd, 0));
        lseek(fd, 0, SEEK_SET);
    }
}

Result<LaterPart::Joined> LaterPart::join() {
    Joined joined;
    int wait_status = 0;
    // waitpid is retried when interrupted; between tries, a stop signal kills the child and the
    // signal is reported.
    while (waitpid(child_, &wait_status, 0) < 0) {
        if (errno != EINTR) {
            const int error = errno;
            child_ = 0;
            return Result<Joined>(FileFault::failed, std::string("cannot wait for the later part "
                                                                 "of the run: ") +
                                                         std::strerror(error));
        }
        if (const int signal = stop_signal(); signal != 0) {
            stop();
            joined.stopped_by = signal;
            return joined;
        }
    }
    child_ = 0;
    // A child that ended by a signal is a failure, reported with that signal's number.
    if (!WIFEXITED(wait_status)) {
        return Result<Joined>(FileFault::failed, "the later part of the run ended by signal " +
                                                     std::to_string(WTERMSIG(wait_status)));
    }
    joined.status = WEXITSTATUS(wait_status);
    return joined;
}

bool LaterPart::copy_hashes(std::FILE* to) {
    const bool copied = copy_out(hash_fd_, to);
    // errno is saved across the close so the caller sees the copy's error.
    const int error = errno;
    close_fd(hash_fd_);
    errno = error;
    return copied;
}

void LaterPart::copy_text() {
    // Standard output and error fail, when they do, at the process's end (exit_status).
    static_cast<void>(copy_out(out_fd_, stdout));
    static_cast<void>(copy_out(err_fd_, stderr));
    close_fd(out_fd_);
    close_fd(err_fd_);
}

void LaterPart::stop() {
    if (child_ > 0) {
        // The child is killed and then reaped, retrying while the wait is interrupted, so no
        // zombie is left.
        kill(child_, SIGKILL);
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = 0;
    }
    close_fd(hash_fd_);
    close_fd(out_fd_);
    close_fd(err_fd_);
}

#else

LaterPart::~LaterPart() = default;

// start always fails here, so the run stays in one process.
bool LaterPart::start(int64_t) {
    return false;
}

void LaterPart::at_frame(int64_t) {}

Result<LaterPart::Joined> LaterPart::join() {
    return Joined{};
}

bool LaterPart::copy_hashes(std::FILE*) {
    return true;
}

void LaterPart::copy_text() {}

void LaterPart::stop() {}

#endif
