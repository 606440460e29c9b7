// The capture queue hands the second thread copies of displays, pictures and sound, in the
// order handed over, with only the display memory each mode shows; it stops at the work's
// first failure.
#include "tools/recording/capture_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vga.h"

using namespace platform;

namespace {

constexpr size_t PIXELS = DISPLAY_WIDTH * DISPLAY_HEIGHT;

// What the work saw of an item: its kind and a few bytes the test wrote into it.
struct Seen {
    CaptureItem::Kind kind;
    int mode;
    size_t bytes;
    int first, last, dac_last;
    int64_t sound_frames;
};

Seen seen_of(const CaptureItem& item) {
    const bool empty = item.bytes.empty();
    return {item.kind,
            item.kind == CaptureItem::Kind::screen ? item.mode : -1,
            item.bytes.size(),
            empty ? -1 : item.bytes.front(),
            empty ? -1 : item.bytes.back(),
            item.kind == CaptureItem::Kind::screen ? item.dac.back() : -1,
            item.kind == CaptureItem::Kind::sound ? item.sound_frames : -1};
}

// More items than the queue has places, of every kind in turn, each source rewritten right
// after its push: the queue must have copied it by then.
TEST(CaptureQueue, TheWorkSeesEveryItemAsPushedInOrder) {
    constexpr int ITEMS = 5 * CaptureQueue::SLOTS + 2;
    std::vector<uint8_t> memory(DISPLAY_MEMORY_BYTES);
    std::vector<uint8_t> dac(DAC_BYTES);
    std::vector<uint8_t> rgb(SCREEN_RGB_BYTES);
    std::vector<int16_t> sound(2 * 4096);
    const int modes[] = {MODE_HICOLOR, MODE_VGA256, MODE_TEXT};
    std::vector<Seen> seen;
    std::vector<Seen> wanted;
    {
        CaptureQueue queue([&](const CaptureItem& item) {
            seen.push_back(seen_of(item));
            return true;
        });
        for (int n = 0; n < ITEMS; ++n) {
            const auto b = static_cast<uint8_t>(n);
            if (n % 3 == 0) {
                const int mode = modes[n / 3 % 3];
                const size_t shown = mode == MODE_HICOLOR  ? 2 * PIXELS
                                     : mode == MODE_VGA256 ? PIXELS
                                                           : 0;
                memory.front() = b;
                if (shown > 0) memory[shown - 1] = static_cast<uint8_t>(b + 1);
                dac.back() = static_cast<uint8_t>(b ^ 0x3F);
                ASSERT_TRUE(queue.push_screen({mode, dac.data(), memory.data()}));
                wanted.push_back({CaptureItem::Kind::screen, mode, shown, shown ? b : -1,
                                  shown ? static_cast<uint8_t>(b + 1) : -1,
                                  static_cast<uint8_t>(b ^ 0x3F), -1});
            } else if (n % 3 == 1) {
                rgb.front() = b;
                rgb.back() = static_cast<uint8_t>(b + 2);
                ASSERT_TRUE(queue.push_picture(rgb.data()));
                wanted.push_back({CaptureItem::Kind::picture, -1, rgb.size(), b,
                                  static_cast<uint8_t>(b + 2), -1, -1});
            } else {
                const int64_t frames = 1 + n * 37;
                sound[0] = b;
                sound[2 * frames - 1] = static_cast<int16_t>(0x0100 * (b & 0x7F));
                ASSERT_TRUE(queue.push_sound(sound.data(), frames));
                wanted.push_back({CaptureItem::Kind::sound, -1, static_cast<size_t>(frames) * 4, b,
                                  b & 0x7F, -1, frames});
            }
            memory.front() = rgb.front() = 0xEE;
            sound[0] = 0x7EE;
        }
        ASSERT_TRUE(queue.finish());
    }
    ASSERT_EQ(seen.size(), wanted.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        const Seen& w = wanted[i];
        EXPECT_TRUE(s.kind == w.kind && s.mode == w.mode && s.bytes == w.bytes &&
                    s.first == w.first && s.last == w.last && s.dac_last == w.dac_last &&
                    s.sound_frames == w.sound_frames)
            << "item " << i;
    }
}

// The items after a failing one are not worked on; the failure comes back from a later push or
// from finish, and again from every later finish.
TEST(CaptureQueue, StopsAtTheFirstFailure) {
    constexpr int FAILING = 11;
    std::vector<int> done;
    std::vector<uint8_t> rgb(SCREEN_RGB_BYTES);
    CaptureQueue queue([&](const CaptureItem& item) {
        if (item.bytes.front() >= FAILING) return false;
        done.push_back(item.bytes.front());
        return true;
    });
    bool push_failed = false;
    for (int n = 0; n < 4 * CaptureQueue::SLOTS + FAILING && !push_failed; ++n) {
        rgb.front() = static_cast<uint8_t>(n);
        push_failed = !queue.push_picture(rgb.data());
    }
    EXPECT_FALSE(queue.finish());
    EXPECT_FALSE(queue.finish());
    ASSERT_EQ(done.size(), static_cast<size_t>(FAILING));
    for (int n = 0; n < FAILING; ++n) EXPECT_EQ(done[static_cast<size_t>(n)], n);
}

}  // namespace
