#include "tools/recording/video_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr int PICTURES_FD = 3;  // the child's descriptors, as its command line names them
constexpr int SOUND_FD = 4;
constexpr int FIRST_FREE_FD = 10;      // our pipe ends are moved above the child's numbers
constexpr int PIPE_BYTES = 1 << 20;    // a larger pipe means fewer switches between processes
constexpr size_t MESSAGE_LIMIT = 400;  // characters of ffmpeg's message passed on
// Waits for room in a pipe are cut into steps; between them ffmpeg is looked at.
constexpr int WAIT_STEP_MS = 100;
// ffmpeg that has said something (at -loglevel error, only errors) and taken nothing for this
// long has failed: it may wait on one input while the other is full, and never end by itself.
constexpr int FAILED_MS = 1'000;
// ffmpeg takes a picture in milliseconds; half a minute without taking any means it never will.
constexpr int STALL_MS = 30'000;

bool executable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Moves `fd` to a number at or above FIRST_FREE_FD, closed on exec.
int move_up(int fd) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, FIRST_FREE_FD);
    close(fd);
    return moved;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// ffmpeg's standard error on one line: its lines joined with "; ", cut to a readable length.
std::string one_line(int fd) {
    std::string text;
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.pop_back();
        if (!part.empty()) line += (line.empty() ? "" : "; ") + part;
        start = end + 1;
    }
    if (line.size() > MESSAGE_LIMIT) line = line.substr(0, MESSAGE_LIMIT) + "...";
    return line;
}

}  // namespace

std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return executable(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (executable(folder + "/" + name)) return folder + "/" + name;
        start = end + 1;
    }
    return "";
}

VideoEncoder::~VideoEncoder() {
    close_pipes();
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    close_fd(messages_fd_);
}

void VideoEncoder::close_pipes() {
    close_fd(pictures_.fd);
    close_fd(sound_.fd);
}

Result<> VideoEncoder::start(const std::string& program, const std::vector<std::string>& arguments,
                             size_t pictures_waiting) {
    pictures_waiting_ = pictures_waiting;
    // A write to a pipe whose reader has gone must fail with EPIPE, not end this program.
    signal(SIGPIPE, SIG_IGN);

    char messages_name[] = "/tmp/greytide-ffmpeg-XXXXXX";
    messages_fd_ = mkostemp(messages_name, O_CLOEXEC);
    if (messages_fd_ < 0) {
        return {FileFault::failed,
                std::string("cannot make a temporary file: ") + std::strerror(errno)};
    }
    unlink(messages_name);

    int pictures[2];
    int sound[2];
    if (pipe2(pictures, O_CLOEXEC) != 0 || pipe2(sound, O_CLOEXEC) != 0) {
        return {FileFault::failed, std::string("cannot make a pipe: ") + std::strerror(errno)};
    }
    for (int* fd : {&pictures[0], &pictures[1], &sound[0], &sound[1]}) *fd = move_up(*fd);
    // A smaller pipe only costs speed.
    fcntl(pictures[1], F_SETPIPE_SZ, PIPE_BYTES);
    fcntl(sound[1], F_SETPIPE_SZ, PIPE_BYTES);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages_fd_, 2);
    posix_spawn_file_actions_adddup2(&actions, pictures[0], PICTURES_FD);
    posix_spawn_file_actions_adddup2(&actions, sound[0], SOUND_FD);
    // A process group of its own: Ctrl-C on the terminal reaches only this program, which then
    // finishes the recording through ffmpeg (ffmpeg itself would stop reading at once).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pictures[0]);
    close(sound[0]);
    pictures_.fd = pictures[1];
    sound_.fd = sound[1];
    if (spawned != 0) {
        pid_ = -1;
        close_pipes();
        return {FileFault::failed, "cannot run " + program + ": " + std::strerror(spawned)};
    }
    // Writes never block: a full pipe is waited for with poll, on both pipes at once.
    fcntl(pictures_.fd, F_SETFL, O_NONBLOCK);
    fcntl(sound_.fd, F_SETFL, O_NONBLOCK);
    return {};
}

bool VideoEncoder::write_what_fits(int fd, const uint8_t* data, size_t size, size_t& written) {
    written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else {
            broken_ = true;
            return false;
        }
    }
    return true;
}

bool VideoEncoder::flush(Pipe& pipe) {
    size_t written = 0;
    if (!write_what_fits(pipe.fd, pipe.waiting.data() + pipe.done, pipe.left(), written))
        return false;
    pipe.done += written;
    // Keep the buffer from growing: drop what has been written once it is most of it.
    if (pipe.left() == 0) {
        pipe.waiting.clear();
        pipe.done = 0;
    } else if (pipe.done > pipe.waiting.size() / 2) {
        pipe.waiting.erase(pipe.waiting.begin(),
                           pipe.waiting.begin() + static_cast<ptrdiff_t>(pipe.done));
        pipe.done = 0;
    }
    return true;
}

bool VideoEncoder::put(Pipe& pipe, const uint8_t* data, size_t size) {
    if (!flush(pipe)) return false;
    size_t written = 0;
    if (pipe.left() == 0 && !write_what_fits(pipe.fd, data, size, written)) return false;
    pipe.waiting.insert(pipe.waiting.end(), data + written, data + size);
    return true;
}

bool VideoEncoder::has_said_something() const {
    struct stat st;
    return messages_fd_ >= 0 && fstat(messages_fd_, &st) == 0 && st.st_size > 0;
}

bool VideoEncoder::write_some() {
    if (!flush(sound_) || !flush(pictures_)) return false;
    pollfd fds[2];
    nfds_t count = 0;
    for (Pipe* pipe : {&pictures_, &sound_}) {
        if (pipe->left() > 0) fds[count++] = {pipe->fd, POLLOUT, 0};
    }
    if (count == 0) return true;
    const int ready = poll(fds, count, WAIT_STEP_MS);
    if (ready != 0) {  // room, or a signal: the caller carries on
        waited_ms_ = 0;
        return true;
    }
    waited_ms_ += WAIT_STEP_MS;
    if ((waited_ms_ >= FAILED_MS && has_said_something()) || waited_ms_ >= STALL_MS) {
        stalled_ = broken_ = true;
        return false;
    }
    return true;
}

bool VideoEncoder::write_sound(const uint8_t* data, size_t size) {
    if (broken_ || sound_.fd < 0) return false;
    return put(sound_, data, size) && flush(pictures_);
}

bool VideoEncoder::write_pictures(const uint8_t* data, size_t size) {
    if (broken_ || pictures_.fd < 0) return false;
    if (!flush(sound_) || !put(pictures_, data, size)) return false;
    while (pictures_.left() > pictures_waiting_) {
        if (!write_some()) return false;
    }
    return true;
}

Result<> VideoEncoder::finish() {
    if (pid_ < 0) {
        return {FileFault::failed, "ffmpeg is not running"};
    }
    // The pictures end first: ffmpeg may need their end before it takes the last sound.
    while (!broken_ && pictures_.left() > 0) write_some();
    close_fd(pictures_.fd);
    while (!broken_ && sound_.left() > 0) write_some();
    // What was left for ffmpeg when it stopped reading tells which input it waited on.
    const std::string stall = "ffmpeg read nothing for " + std::to_string(STALL_MS / 1000) +
                              " s while " + std::to_string(pictures_.left()) +
                              " bytes of pictures and " + std::to_string(sound_.left()) +
                              " bytes of sound waited for it";
    close_pipes();
    if (stalled_) kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    const std::string messages = one_line(messages_fd_);
    close_fd(messages_fd_);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !broken_) return {};
    if (!messages.empty()) return {FileFault::failed, "ffmpeg failed: " + messages};
    if (stalled_) return {FileFault::failed, stall};
    if (WIFSIGNALED(status))
        return {FileFault::failed, "ffmpeg ended by signal " + std::to_string(WTERMSIG(status))};
    return {FileFault::failed, "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status))};
}
