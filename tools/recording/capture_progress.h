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
