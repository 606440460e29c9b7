// The progress line of a recording on a terminal:
//   "frames 1234/17000 [#####...............]   7%  23.4x real time, 0:12 left"
// Before the total is known the bar and the time left are left out.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// `done` frames of `total` recorded in `seconds` of wall time; frames play at 70.086 a second.
std::string progress_line(int64_t done, std::optional<int64_t> total, double seconds);

class ProgressBar {
  public:
    // Draws on `out` (a terminal), at most ten times a second.
    explicit ProgressBar(std::FILE* out);
    void update(int64_t done, std::optional<int64_t> total);
    // Draws the last state and ends the line.
    void finish(int64_t done, std::optional<int64_t> total);
    // Ends the line drawn so far, if any, so that other text starts on a line of its own.
    void end_line();

  private:
    void draw(int64_t done, std::optional<int64_t> total);

    std::FILE* out_;
    bool line_open_ = false;  // a progress line is on the terminal, not ended
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
};

// Standard output while a progress line is on the terminal: what the program prints goes into
// an unlinked temporary file in place of the terminal, and reaches the terminal between frames
// (pass_on), after the progress line has been ended, so that no line is written onto it.
class StdoutRelay {
  public:
    StdoutRelay() = default;
    StdoutRelay(const StdoutRelay&) = delete;
    StdoutRelay& operator=(const StdoutRelay&) = delete;
    // Passes on what is left and puts standard output back.
    ~StdoutRelay() { stop(nullptr); }

    // Puts the file in place of standard output (line-buffered, as on a terminal); standard
    // output stays as it is when that cannot be done. Before anything is printed.
    void start();
    // Writes what has come since the last call to the real standard output, ending `bar`'s
    // line first when there is something.
    void pass_on(ProgressBar* bar);
    // pass_on, and standard output back in its place.
    void stop(ProgressBar* bar);

  private:
    int terminal_ = -1;  // the real standard output
    int file_ = -1;      // reads the file from where pass_on stopped
};
