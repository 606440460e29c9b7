// A recording at another frame rate than the show's: the show's frames (70.086 a second) paced
// onto the recording's by the pacing rule (platform/pacing.h). Recording frame k covers
// [k, k + 1) / rate seconds from the start of the first frame kept; a frame whose time the kept
// show frames do not reach to its end is not made, so the pictures end within one recording
// frame of the sound.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pacing.h"
#include "tools/command_line/option_values.h"

class CapturePacer {
  public:
    // Each recording frame, 320x200 RGB, goes to `emit`; false from it stops the taking.
    using Emit = std::function<bool(const uint8_t* rgb)>;
    CapturePacer(platform::Pacing way, FrameRate rate) : way_(way), rate_(rate) {}

    // The next kept show frame, numbered (one after the other), as 320x200 RGB. Emits every
    // recording frame that it completes; false as soon as `emit` says false.
    bool add(int64_t number, const uint8_t* rgb, const Emit& emit);

    int64_t frames_made() const { return made_; }
    // The fewest kept show frames that make a recording frame: those that reach the end of
    // recording frame 0.
    int64_t least_show_frames() const;

  private:
    // Where recording frame k starts on the machine clock.
    platform::Ticks frame_start(int64_t k) const;

    platform::Pacing way_;
    FrameRate rate_;
    platform::Ticks origin_ = -1;  // where recording frame 0 starts; -1 before the first frame
    int64_t made_ = 0;
    struct Held {
        int64_t number;
        std::vector<uint8_t> rgb;
    };
    std::deque<Held> held_;  // the show frames that the next recording frame may show
    std::vector<uint8_t> mixed_;
};
