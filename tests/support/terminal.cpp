/*
 * Runs a test body in a forked child on a pseudo-terminal of its own and keeps in seen_ everything
 * the child writes there. The drain methods read the terminal's master side and append what they
 * read to seen_, while type writes keys into it. wait and ended reap the child and set pid_ to -1,
 * so the destructor neither kills nor waits on it again.
 */
#include "tests/support/terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

TerminalChild::TerminalChild(const std::function<void()>& body) {
    // Flushing stdio first keeps output buffered before the fork from being written by both
    // processes.
    std::fflush(nullptr);
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
        body();
        // Exiting here keeps the child from returning into the test program's own code.
        std::exit(0);
    }
}

TerminalChild::~TerminalChild() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
}

void TerminalChild::drain(int quiet_ms) {
    pollfd p{terminal_, POLLIN, 0};
    char buffer[4096];
    ssize_t n;
    // Stops once nothing arrives within quiet_ms, or when read returns 0 or fails.
    while (poll(&p, 1, quiet_ms) > 0 && (n = read(terminal_, buffer, sizeof buffer)) > 0) {
        seen_.append(buffer, static_cast<size_t>(n));
    }
}

bool TerminalChild::drain_until(const std::string& text, int limit_ms, size_t count) {
    // The search restarts one byte past each hit, so overlapping hits count: "aa" in "aaa" counts
    // 2.
    const auto found = [&] {
        size_t n = 0;
        for (size_t at = seen_.find(text); at != std::string::npos; at = seen_.find(text, at + 1))
            ++n;
        return n >= count;
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!found() && std::chrono::steady_clock::now() < give_up) drain(50);
    return found();
}

void TerminalChild::drain_to_end() {
    char buffer[4096];
    // Blocking reads with no timeout, ending only when read returns 0 or fails.
    for (ssize_t n; (n = read(terminal_, buffer, sizeof buffer)) > 0;) {
        seen_.append(buffer, static_cast<size_t>(n));
    }
}

bool TerminalChild::type(const std::string& keys) {
    return write(terminal_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

int TerminalChild::wait() {
    int status = -1;
    // pid_ is cleared only when this child was reaped; otherwise status stays -1.
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
}

bool TerminalChild::ended(int& status) {
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
}
