// The pictures a screen showed lately, each from the retrace period in which it appeared, and the
// picture one refresh shows of them by the pacing rule: what the window's presenter keeps, and
// what any other screen drawn from display memory can keep. No device and no lock: its owner
// keeps it to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine.h"
#include "platform/pacing.h"

namespace platform {

class PacedPictures {
  public:
    // The display shows `rgb` (320x200) from retrace period `period` on. A later picture for the
    // same period replaces the earlier one.
    void add(int64_t period, const uint8_t* rgb);
    // Nothing is shown (text mode).
    void clear() { pictures_.clear(); }
    bool empty() const { return pictures_.empty(); }

    // What the refresh over [start, end) of the machine clock shows: the pictures the display
    // held during the frames the rule names, each with its share (pictures that follow one
    // another unchanged count once). Frames after the newest picture show it still; those before
    // the oldest kept, the oldest. Nothing when no picture is kept.
    struct Part {
        uint64_t serial;  // one number for each picture added, in order
        uint32_t share;   // 0.16 fixed point, as in the pacing rule
        std::shared_ptr<const std::vector<uint8_t>> rgb;
        bool operator==(const Part& other) const {
            return serial == other.serial && share == other.share;
        }
    };
    std::vector<Part> refresh(Pacing way, Ticks start, Ticks end) const;

    // The parts mixed into one picture (320x200 RGB).
    static void mix(const std::vector<Part>& parts, uint8_t* rgb);

  private:
    struct Picture {
        int64_t period;
        uint64_t serial;
        std::shared_ptr<const std::vector<uint8_t>> rgb;
    };
    std::vector<Picture> pictures_;  // the latest few, oldest first
    uint64_t serial_ = 0;
};

}  // namespace platform
