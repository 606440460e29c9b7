// The frame queue hands the second thread copies of the frames, in order, and stops at the
// work's first failure.
#include "tools/headless/frame_queue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// One display the test rewrites between pushes: the queue must have copied it by then.
struct Source {
    std::vector<uint8_t> memory = std::vector<uint8_t>(DISPLAY_MEMORY_BYTES);
    std::vector<uint8_t> dac = std::vector<uint8_t>(DAC_BYTES);
    // Frame n: mode, DAC and memory (first, middle and last bytes) all say n.
    Frame frame(int64_t n) {
        const auto b = static_cast<uint8_t>(n);
        memory.front() = b;
        memory[DISPLAY_MEMORY_BYTES / 2] = static_cast<uint8_t>(b ^ 0x5A);
        memory.back() = static_cast<uint8_t>(b + 1);
        dac.back() = static_cast<uint8_t>(b & 63);
        return {n, 0, {static_cast<int>(n % 3), dac.data(), memory.data()}};
    }
};

struct Seen {
    int64_t number;
    int mode;
    uint8_t first, middle, last, dac_last;
};

// More frames than the queue has places, each rewritten right after its push.
TEST(FrameQueue, TheWorkSeesEveryFrameAsPushedInOrder) {
    constexpr int FRAMES = 5 * FrameQueue::SLOTS + 3;
    std::vector<Seen> seen;
    {
        FrameQueue queue([&](int64_t number, const DisplayState& d) -> Result<> {
            seen.push_back({number, d.mode, d.memory[0], d.memory[DISPLAY_MEMORY_BYTES / 2],
                            d.memory[DISPLAY_MEMORY_BYTES - 1], d.dac[DAC_BYTES - 1]});
            return {};
        });
        Source source;
        for (int64_t n = 0; n < FRAMES; ++n) ASSERT_TRUE(queue.push(source.frame(n)).ok());
        ASSERT_TRUE(queue.finish().ok());
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(FRAMES));
    for (int64_t n = 0; n < FRAMES; ++n) {
        const Seen& s = seen[static_cast<size_t>(n)];
        const auto b = static_cast<uint8_t>(n);
        EXPECT_EQ(s.number, n);
        EXPECT_EQ(s.mode, n % 3);
        EXPECT_EQ(s.first, b);
        EXPECT_EQ(s.middle, static_cast<uint8_t>(b ^ 0x5A));
        EXPECT_EQ(s.last, static_cast<uint8_t>(b + 1));
        EXPECT_EQ(s.dac_last, b & 63);
    }
}

// The frames after a failing one are not worked on; the failure comes back from a later push
// or from finish, with its text, and again from every later finish.
TEST(FrameQueue, StopsAtTheFirstFailure) {
    constexpr int64_t FAILING = 11;
    std::vector<int64_t> done;
    FrameQueue queue([&](int64_t number, const DisplayState&) -> Result<> {
        if (number >= FAILING) return {FileFault::cannot_write, "frame " + std::to_string(number)};
        done.push_back(number);
        return {};
    });
    Source source;
    bool push_failed = false;
    for (int64_t n = 0; n < 4 * FrameQueue::SLOTS + FAILING && !push_failed; ++n)
        push_failed = !queue.push(source.frame(n)).ok();
    const Result<> finished = queue.finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.text(), "frame 11");
    EXPECT_EQ(queue.finish().text(), "frame 11");
    ASSERT_EQ(done.size(), static_cast<size_t>(FAILING));
    for (int64_t n = 0; n < FAILING; ++n) EXPECT_EQ(done[static_cast<size_t>(n)], n);
}

}  // namespace
