// A ring of SLOTS places between two threads: the show's thread fills a free place and hands it
// over; a second thread does the work on the places in the order handed over. The show's
// thread waits only when every place is full, so the work's results are byte for byte what
// doing it on the show's thread would give. The work stops at its first failure: the places
// handed over after it are not worked on, and the show's thread learns it at its next
// next() (nullptr) or at finish(). The web build has one thread: the work is done at the
// hand-over.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

template <class Slot, int SLOTS>
class SlotRing {
  public:
    // What is done with each place handed over, on the second thread; false: it failed.
    using Work = std::function<bool(const Slot& slot)>;

    explicit SlotRing(Work work) : work_(std::move(work)) {
#ifndef __EMSCRIPTEN__
        thread_ = std::thread([this] { work_loop(); });
#endif
    }
    SlotRing(const SlotRing&) = delete;
    SlotRing& operator=(const SlotRing&) = delete;
    // Finishes (what was handed over is done) unless finish() has run.
    ~SlotRing() {
        static_cast<void>(finish());
    }

    // The next free place, waiting for one; nullptr once the work has failed. The place is the
    // show's thread's alone until pushed() hands it over.
    Slot* next() {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [this] { return pushed_ - done_ < SLOTS || failed_; });
        if (failed_) return nullptr;
        return &(*slots_)[static_cast<size_t>(pushed_ % SLOTS)];
    }

    // Hands over the place next() gave. False when the work on it failed, which only the
    // one-thread build knows at once.
    bool pushed() {
#ifdef __EMSCRIPTEN__
        if (!work_((*slots_)[static_cast<size_t>(pushed_ % SLOTS)])) failed_ = true;
        ++pushed_;
        ++done_;
        return !failed_;
#else
        {
            const std::lock_guard<std::mutex> held(lock_);
            ++pushed_;
        }
        changed_.notify_all();
        return true;
#endif
    }

    // Waits until every place handed over is done and ends the second thread; false when the
    // work failed. Later calls return the same.
    bool finish() {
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

  private:
    void work_loop() {
        std::unique_lock<std::mutex> held(lock_);
        while (true) {
            changed_.wait(held, [this] { return done_ < pushed_ || stopping_; });
            if (done_ == pushed_) return;  // stopping, with nothing left
            const Slot& slot = (*slots_)[static_cast<size_t>(done_ % SLOTS)];
            const bool failed = failed_;
            held.unlock();
            const bool done = failed || work_(slot);
            held.lock();
            if (!done) failed_ = true;
            ++done_;
            changed_.notify_all();
        }
    }

    Work work_;
    // On the heap: a place may hold a whole display (132 KB).
    std::unique_ptr<std::array<Slot, SLOTS>> slots_ = std::make_unique<std::array<Slot, SLOTS>>();
    std::mutex lock_;
    std::condition_variable changed_;
    // Under lock_: places are filled at pushed_ % SLOTS and done at done_ % SLOTS, in order.
    int64_t pushed_ = 0;
    int64_t done_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
};
