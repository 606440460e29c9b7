/*
 * Copies each taken display into a ring slot on the show's thread, while the ring's callback runs
 * the work on the other thread and keeps its first failure.
 */
#include "tools/headless/frame_queue.h"

#include <algorithm>

FrameQueue::FrameQueue(Work work)
    : work_(std::move(work)), ring_([this](const Slot& slot) {
          Result<> done = work_(slot.number, {slot.mode, slot.dac.data(), slot.memory.data()});
          if (done.ok()) return true;
          // failure_ is stored before returning false, so it is set by the time the ring reports
          // the stop.
          failure_ = std::move(done);
          return false;
      }) {}

Result<> FrameQueue::push(const platform::Frame& frame) {
    Slot* slot = ring_.next();
    // A null slot means the ring has stopped after a failure, so the frame is dropped.
    if (slot == nullptr) return failure_;
    slot->number = frame.number;
    slot->mode = frame.display.mode;
    std::copy_n(frame.display.dac, platform::DAC_BYTES, slot->dac.data());
    std::copy_n(frame.display.memory, platform::DISPLAY_MEMORY_BYTES, slot->memory.data());
    if (!ring_.pushed()) return failure_;
    return {};
}

Result<> FrameQueue::finish() {
    ring_.finish();
    return failure_;
}
