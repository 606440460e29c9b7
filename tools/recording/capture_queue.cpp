#include "tools/recording/capture_queue.h"

#include "platform/vga.h"

CaptureQueue::CaptureQueue(Work work) : work_(std::move(work)) {
    thread_ = std::thread([this] { work_loop(); });
}

CaptureQueue::~CaptureQueue() {
    static_cast<void>(finish());
}

CaptureItem* CaptureQueue::next_slot() {
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait(held, [this] { return pushed_ - done_ < SLOTS || failed_; });
    if (failed_) return nullptr;
    // The slot is the show's thread's alone until pushed_ passes it.
    return &slots_[static_cast<size_t>(pushed_ % SLOTS)];
}

void CaptureQueue::pushed() {
    {
        const std::lock_guard<std::mutex> held(lock_);
        ++pushed_;
    }
    changed_.notify_all();
}

bool CaptureQueue::push_screen(const platform::DisplayState& screen) {
    CaptureItem* slot = next_slot();
    if (slot == nullptr) return false;
    slot->kind = CaptureItem::Kind::screen;
    slot->mode = screen.mode;
    slot->dac.assign(screen.dac, screen.dac + platform::DAC_BYTES);
    // Only what the mode shows: an index byte or two bytes of RGB565 a pixel, or nothing.
    constexpr size_t pixels = platform::DISPLAY_WIDTH * platform::DISPLAY_HEIGHT;
    const size_t shown = screen.mode == platform::MODE_HICOLOR  ? 2 * pixels
                         : screen.mode == platform::MODE_VGA256 ? pixels
                                                                : 0;
    slot->bytes.assign(screen.memory, screen.memory + shown);
    pushed();
    return true;
}

bool CaptureQueue::push_picture(const uint8_t* rgb) {
    CaptureItem* slot = next_slot();
    if (slot == nullptr) return false;
    slot->kind = CaptureItem::Kind::picture;
    slot->bytes.assign(rgb, rgb + platform::SCREEN_RGB_BYTES);
    pushed();
    return true;
}

bool CaptureQueue::push_sound(const int16_t* frames, int64_t count) {
    CaptureItem* slot = next_slot();
    if (slot == nullptr) return false;
    slot->kind = CaptureItem::Kind::sound;
    const auto* bytes = reinterpret_cast<const uint8_t*>(frames);
    slot->bytes.assign(bytes, bytes + static_cast<size_t>(count) * 2 * sizeof(int16_t));
    slot->sound_frames = count;
    pushed();
    return true;
}

void CaptureQueue::work_loop() {
    std::unique_lock<std::mutex> held(lock_);
    while (true) {
        changed_.wait(held, [this] { return done_ < pushed_ || stopping_; });
        if (done_ == pushed_) return;  // stopping, with nothing left
        const CaptureItem& slot = slots_[static_cast<size_t>(done_ % SLOTS)];
        const bool failed = failed_;
        held.unlock();
        const bool done = failed || work_(slot);
        held.lock();
        if (!done) failed_ = true;
        ++done_;
        changed_.notify_all();
    }
}

bool CaptureQueue::finish() {
    if (!finished_) {
        finished_ = true;
        {
            const std::lock_guard<std::mutex> held(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    return !failed_;
}
