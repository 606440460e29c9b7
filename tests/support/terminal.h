// A child of the test program on a pseudo-terminal of its own, as a program started from a
// terminal: what it draws is read from the terminal's other side, and keys are typed there.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

class TerminalChild {
  public:
    // Forks; the child runs `body` with the new terminal as its controlling terminal and
    // standard streams, and ends with status 0 if `body` returns.
    explicit TerminalChild(const std::function<void()>& body);
    // Closes the terminal; a child still running is killed and waited for.
    ~TerminalChild();
    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int terminal() const { return terminal_; }
    // Everything the child has drawn so far.
    const std::string& seen() const { return seen_; }

    // Reads what the child draws until nothing comes for `quiet_ms`.
    void drain(int quiet_ms);
    // Reads until `text` has been drawn `count` times, or `limit_ms` passes; true when it was.
    bool drain_until(const std::string& text, int limit_ms, size_t count = 1);
    // Reads until the child closes the terminal (it has ended).
    void drain_to_end();
    // Types `keys`; false when they could not all be written.
    bool type(const std::string& keys);
    // Waits for the child to end: its wait status (WIFEXITED ...).
    int wait();
    // True once the child has ended, its wait status then in `status` (without waiting).
    bool ended(int& status);

  private:
    pid_t pid_ = -1;
    int terminal_ = -1;
    std::string seen_;
};
