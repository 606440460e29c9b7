#include "tools/headless/frame_queue.h"

#include <algorithm>

FrameQueue::FrameQueue(Work work) : work_(std::move(work)) {
#ifndef __EMSCRIPTEN__
    thread_ = std::thread([this] { work_loop(); });
#endif
}

FrameQueue::~FrameQueue() {
    static_cast<void>(finish());
}

void FrameQueue::work_on(const Slot& slot) {
    Result<> done = work_(slot.number, {slot.mode, slot.dac.data(), slot.memory.data()});
    if (done.ok()) return;
    const std::lock_guard<std::mutex> held(lock_);
    if (failure_.ok()) failure_ = std::move(done);
}

Result<> FrameQueue::push(const platform::Frame& frame) {
    std::unique_lock<std::mutex> held(lock_);
    if (!failure_.ok()) return failure_;
    changed_.wait(held, [this] { return pushed_ - done_ < SLOTS; });
    Slot& slot = (*slots_)[static_cast<size_t>(pushed_ % SLOTS)];
    // The slot is the show's thread's alone until pushed_ passes it.
    held.unlock();
    slot.number = frame.number;
    slot.mode = frame.display.mode;
    std::copy_n(frame.display.dac, platform::DAC_BYTES, slot.dac.data());
    std::copy_n(frame.display.memory, platform::DISPLAY_MEMORY_BYTES, slot.memory.data());
#ifdef __EMSCRIPTEN__
    work_on(slot);
    return failure_;
#else
    held.lock();
    ++pushed_;
    held.unlock();
    changed_.notify_all();
    return {};
#endif
}

void FrameQueue::work_loop() {
    std::unique_lock<std::mutex> held(lock_);
    while (true) {
        changed_.wait(held, [this] { return done_ < pushed_ || stopping_; });
        if (done_ == pushed_) return;  // stopping, with nothing left
        const Slot& slot = (*slots_)[static_cast<size_t>(done_ % SLOTS)];
        const bool failed = !failure_.ok();
        held.unlock();
        if (!failed) work_on(slot);
        held.lock();
        ++done_;
        changed_.notify_all();
    }
}

Result<> FrameQueue::finish() {
    if (!finished_) {
        finished_ = true;
        {
            const std::lock_guard<std::mutex> held(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    return failure_;
}
