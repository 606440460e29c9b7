// The frames the runner takes, handed from the show's thread to a second thread that hashes and
// writes them, one at a time and in the order taken. The show's thread copies each taken
// display (its mode, the DAC and all of display memory, 132 KB) into one of SLOTS places and
// goes on drawing; it waits only when every place is full. So the output is byte for byte what
// doing the work on the show's thread would give, while the two threads share the run.
//
// The work stops at its first failure: the frames taken after it are not done, and the failure
// is kept for the show's thread to see at its next push or at finish. (The web build has one
// thread: the work is done at the push.)
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "common/result.h"
#include "platform/vga.h"
#include "platform/virtual_machine.h"
#include "tools/headless/slot_ring.h"

class FrameQueue {
  public:
    // What is done with each frame, on the second thread: its number and its display.
    using Work = std::function<Result<>(int64_t number, const platform::DisplayState& display)>;

    // Finishes when destroyed (what is queued is done) unless finish() has run.
    explicit FrameQueue(Work work);

    // Queues a copy of the frame's display. Returns the work's first failure once there has
    // been one (the frame is then not queued).
    Result<> push(const platform::Frame& frame);
    // Waits until every frame queued is done and ends the second thread; returns the work's
    // first failure. Later calls return the same.
    Result<> finish();

    static constexpr int SLOTS = 8;

  private:
    struct Slot {
        int64_t number = 0;
        int mode = 0;
        std::array<uint8_t, platform::DAC_BYTES> dac{};
        std::array<uint8_t, platform::DISPLAY_MEMORY_BYTES> memory{};
    };

    Work work_;
    // The work's first failure: written on the second thread before the ring learns of it,
    // read on the show's thread only after the ring has said so.
    Result<> failure_;
    SlotRing<Slot, SLOTS> ring_;  // last: its thread ends before the members above go
};
