// Which frames a headless run takes, and the sound that goes with them: one rule for the
// runner and the recorder.
//
// Frame n is the picture of refresh period n, [n * TICKS_PER_RETRACE, (n + 1) *
// TICKS_PER_RETRACE) on the machine clock. A range from time A to time B takes the frames whose
// whole period lies within [A, B]: frames first_frame_from(A) up to, not including,
// frame_at(B). A scene range takes the frames from the one in which the first scene begins to
// the last before the scene after the last begins.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

// The first sample at or after the start of frame n.
int64_t frame_sample(int64_t frame);
// The first frame that starts at or after `time`, and the frame whose period holds `time`.
int64_t first_frame_from(platform::Ticks time);
int64_t frame_at(platform::Ticks time);

// The range may become known while the program runs (a scene's start). Until its first frame
// is known it holds no frame; until its end is known it runs on.
class FrameRange {
  public:
    // A first frame already passed (before `next`, the next frame to come) becomes `next`.
    void set_first(int64_t first, int64_t next);
    // An end before the first frame makes the range empty.
    void set_end(int64_t end);

    bool contains(int64_t frame) const {
        return first_ && frame >= *first_ && (!end_ || frame < *end_);
    }
    std::optional<int64_t> first() const { return first_; }
    std::optional<int64_t> end() const { return end_; }

  private:
    std::optional<int64_t> first_;
    std::optional<int64_t> end_;
};
