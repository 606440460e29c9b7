// The events that the mixing side posts for the main flow: one producer (the side that renders
// the module), one consumer (the delivery at interrupt points). Fixed size, no lock: the
// producer only moves `tail`, the consumer only moves `head`.
#pragma once

#include <atomic>
#include <cstdint>

struct MusicEvent {
    enum Kind : uint8_t { ROW, SYNC };
    int64_t sample;  // the output sample (from 0 at the start of playback) at which it sounds
    Kind kind;
    uint8_t value;  // SYNC: the sync value
    int16_t position;
    int16_t pattern;
    int16_t row;
};

class EventQueue {
  public:
    static constexpr uint32_t CAPACITY = 4096;  // a power of two

    // Producer: room for `n` more events?
    bool has_room(uint32_t n) const {
        const uint32_t used =
            tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire);
        return CAPACITY - used >= n;
    }
    // Producer: appends `e`; the caller has made sure of the room.
    void push(const MusicEvent& e) {
        const uint32_t t = tail_.load(std::memory_order_relaxed);
        slots_[t & (CAPACITY - 1)] = e;
        tail_.store(t + 1, std::memory_order_release);
    }
    // Consumer: the oldest event, or nullptr when there is none. It stays until pop().
    const MusicEvent* front() const {
        const uint32_t h = head_.load(std::memory_order_relaxed);
        if (h == tail_.load(std::memory_order_acquire)) return nullptr;
        return &slots_[h & (CAPACITY - 1)];
    }
    void pop() {
        head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

  private:
    MusicEvent slots_[CAPACITY];
    std::atomic<uint32_t> head_{0};  // counts wrap at 2^32; differences stay right
    std::atomic<uint32_t> tail_{0};
};
