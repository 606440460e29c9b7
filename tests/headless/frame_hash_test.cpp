// The frame hash must tell apart every change to what the screen shows, the small ones a
// multiplying hash carries only upward included, and nothing else.
#include "tools/headless/frame_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "platform/machine.h"

using namespace platform;

namespace {

// A display with every byte of memory and DAC drawn from a fixed-seed generator.
struct Display {
    int mode = MODE_HICOLOR;
    std::vector<uint8_t> memory = std::vector<uint8_t>(DISPLAY_MEMORY_BYTES);
    std::vector<uint8_t> dac = std::vector<uint8_t>(DAC_BYTES);
    Display() {
        std::mt19937 random(21);
        for (uint8_t& b : memory) b = static_cast<uint8_t>(random());
        for (uint8_t& b : dac) b = static_cast<uint8_t>(random() & 63);
    }
    uint64_t hash() const { return frame_hash({mode, dac.data(), memory.data()}); }
};

// Flips bit `bit` (0..63) of 64-bit word `word` (little-endian) of display memory.
void flip(Display& d, int word, int bit) {
    d.memory[8 * word + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
}

}  // namespace

TEST(FrameHash, EverySmallChangeOfWhatTheScreenShowsChangesTheHash) {
    const struct {
        const char* what;
        int mode;
        std::function<void(Display&)> change;
    } cases[] = {
        {"top bit of two different words", MODE_HICOLOR,
         [](Display& d) { flip(d, 3, 63), flip(d, 9001, 63); }},
        {"top bit of two neighbouring words", MODE_HICOLOR,
         [](Display& d) { flip(d, 100, 63), flip(d, 101, 63); }},
        {"top bit of the first and the last word", MODE_HICOLOR,
         [](Display& d) { flip(d, 0, 63), flip(d, DISPLAY_MEMORY_BYTES / 8 - 1, 63); }},
        {"top bit of one word", MODE_HICOLOR, [](Display& d) { flip(d, 77, 63); }},
        {"the same bit of four words", MODE_HICOLOR,
         [](Display& d) {
             for (int w : {5, 6, 700, 15999}) flip(d, w, 62);
         }},
        {"lowest bit of the last byte", MODE_HICOLOR, [](Display& d) { d.memory.back() ^= 1; }},
        {"two words swapped", MODE_HICOLOR,
         [](Display& d) {
             uint8_t a[8];
             std::memcpy(a, &d.memory[8 * 40], 8);
             std::memcpy(&d.memory[8 * 40], &d.memory[8 * 41], 8);
             std::memcpy(&d.memory[8 * 41], a, 8);
         }},
        {"the mode", MODE_HICOLOR, [](Display& d) { d.mode = MODE_VGA256; }},
        {"one DAC bit in the 256-colour mode", MODE_VGA256, [](Display& d) { d.dac[700] ^= 32; }},
        {"two DAC entries swapped in the 256-colour mode", MODE_VGA256,
         [](Display& d) { std::swap(d.dac[0], d.dac[3]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Display before;
        before.mode = c.mode;
        if (before.mode == MODE_VGA256) {
            // Two DAC entries to swap that differ.
            before.dac[0] = 1, before.dac[3] = 2;
        }
        Display after = before;
        c.change(after);
        EXPECT_NE(after.hash(), before.hash());
    }
}

// What the screen does not show leaves the hash alone: the DAC in the hi-colour mode.
TEST(FrameHash, TheDacCountsOnlyInThe256ColourMode) {
    Display before;
    Display after = before;
    after.dac[10] ^= 1;
    EXPECT_EQ(after.hash(), before.hash());
}

// Random frames changed in the top bytes of two different words: none may hash as the frame it
// was made from (a word-at-a-time FNV-1a let 21 in 5,000 through).
TEST(FrameHash, TwoWordTopByteChangesNeverHashAsTheUnchangedFrame) {
    Display frame;
    const uint64_t unchanged = frame.hash();
    std::mt19937 random(5000);
    std::uniform_int_distribution<int> word(0, DISPLAY_MEMORY_BYTES / 8 - 1);
    std::uniform_int_distribution<int> change(1, 255);
    int equal = 0;
    for (int i = 0; i < 5000; ++i) {
        const int a = word(random);
        int b = word(random);
        while (b == a) b = word(random);
        const auto x = static_cast<uint8_t>(change(random));
        const auto y = static_cast<uint8_t>(change(random));
        frame.memory[8 * a + 7] ^= x;
        frame.memory[8 * b + 7] ^= y;
        equal += frame.hash() == unchanged;
        frame.memory[8 * a + 7] ^= x;
        frame.memory[8 * b + 7] ^= y;
    }
    EXPECT_EQ(equal, 0);
}
