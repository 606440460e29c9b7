#include "core/sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/buffers.h"
#include "common/stage.h"
#include "platform/virtual_machine.h"

namespace {

struct StageState {
    int32_t viewer_distance, spin_step, wire_enabled, fill_enabled, envmap_enabled, window_index;
    bool operator==(const StageState&) const = default;
};

StageState current_state() {
    return {viewer_distance, spin_step, wire_enabled, fill_enabled, envmap_enabled, window_index};
}

void set_state(const StageState& state) {
    viewer_distance = state.viewer_distance;
    spin_step = state.spin_step;
    wire_enabled = state.wire_enabled;
    fill_enabled = state.fill_enabled;
    envmap_enabled = state.envmap_enabled;
    window_index = state.window_index;
}

// The handler's pictures, each filled with its own pixel value, on a virtual machine in
// hi-colour mode with no key waiting.
class SyncHandlerTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::set_machine(&machine_);
        machine_.set_vesa_mode(platform::MODE_HICOLOR);
        overlay_image = new HiColorImage();
        flash_image = new HiColorImage();
        text_images = new HiColorImage[TEXT_IMAGE_COUNT];
        greeting_images = new HiColorImage[GREETING_IMAGE_COUNT];
        for (int k = 0; k < TEXT_IMAGE_COUNT; ++k) text_images[k].fill(uint16_t(0x0100 + k));
        for (int k = 0; k < GREETING_IMAGE_COUNT; ++k)
            greeting_images[k].fill(uint16_t(0x0200 + k));
        saved_ = current_state();
    }
    void TearDown() override {
        set_state(saved_);
        delete overlay_image;
        delete flash_image;
        delete[] text_images;
        delete[] greeting_images;
        platform::set_machine(nullptr);
    }

    bool display_is_white() const {
        const uint8_t* memory = machine_.display().memory;
        return std::all_of(memory, memory + sizeof(HiColorImage),
                           [](uint8_t b) { return b == 0xFF; });
    }

    platform::VirtualMachine machine_;
    StageState saved_;
};

// Each command, from a known state, changes exactly what it names; unlisted values change nothing.
TEST_F(SyncHandlerTest, StageCommands) {
    const StageState start{1300, 768, 1, 1, 1, 4};
    struct Case {
        uint32_t value;
        StageState before;
        StageState after;
    };
    const Case cases[] = {
        {0, start, start},
        {2, start, {1500, 768, 1, 1, 1, 4}},
        {3, start, {700, 768, 1, 1, 1, 4}},
        {4, {102, 768, 1, 1, 1, 4}, {-98, 768, 1, 1, 1, 4}},  // no bound
        {5, start, {3700, 768, 1, 1, 1, 4}},
        {6, start, {1300, 770, 1, 1, 1, 4}},
        {7, start, {1300, 769, 1, 1, 1, 4}},
        {8, {1300, 0, 1, 1, 1, 4}, {1300, -1, 1, 1, 1, 4}},  // no bound
        {9, start, {102, 768, 1, 1, 1, 4}},
        {10, start, {1300, 768, 1, 0, 0, 4}},  // outlines only
        {11, start, {1300, 768, 0, 1, 1, 4}},  // textured faces only
        {12, {1300, 768, 0, 0, 0, 4}, start},  // both
        {13, start, {102, 768, 1, 1, 1, 4}},
        {14, start, start},
        {15, start, start},
        {32, start, {1300, 768, 1, 1, 1, 5}},
        {32, {1300, 768, 1, 1, 1, 9}, {1300, 768, 1, 1, 1, 0}},  // wraps at 10
        {38, start, start},
        {255, start, start},
    };
    for (const Case& c : cases) {
        set_state(c.before);
        sync_handler(c.value, 3, 17);
        EXPECT_TRUE(current_state() == c.after) << "value " << c.value;
    }
}

TEST_F(SyncHandlerTest, TenWindowCommandsComeBackRound) {
    window_index = 3;
    for (int i = 0; i < 10; ++i) sync_handler(32, 0, 0);
    EXPECT_EQ(window_index, 3);
}

// Text commands replace the overlay: nothing of an earlier text remains.
TEST_F(SyncHandlerTest, TextCommandsReplaceTheOverlay) {
    sync_handler(16, 0, 0);
    EXPECT_TRUE(*overlay_image == text_images[0]);
    sync_handler(31, 0, 0);
    EXPECT_TRUE(*overlay_image == text_images[15]);
}

TEST_F(SyncHandlerTest, FlashPresentsAWhiteFrame) {
    const platform::Ticks before = machine_.now();
    sync_handler(1, 0, 0);
    EXPECT_TRUE(display_is_white());
    EXPECT_GT(machine_.now(), before);
    EXPECT_TRUE(current_state() == saved_);
}

// A greeting flashes, waits one more retrace with the white frame on the screen, and only then
// copies its picture and sets the viewer distance.
TEST_F(SyncHandlerTest, GreetingFlashesWaitsThenCopiesThenSetsDistance) {
    struct Seen {
        bool white;
        bool greeting;
        int32_t distance;
    };
    std::vector<Seen> seen;
    machine_.set_frame_sink([&](const platform::Frame&) {
        seen.push_back({display_is_white(), *overlay_image == greeting_images[2], viewer_distance});
    });
    viewer_distance = 1300;
    sync_handler(35, 0, 0);
    ASSERT_GE(seen.size(), 2u);
    const Seen& last = seen.back();  // the frame that the final retrace wait began
    EXPECT_TRUE(last.white);
    EXPECT_FALSE(last.greeting);
    EXPECT_EQ(last.distance, 1300);
    EXPECT_TRUE(*overlay_image == greeting_images[2]);
    EXPECT_EQ(viewer_distance, 500);

    const int32_t distances[] = {200, 800, 500, 180, 400};
    for (uint32_t value = 33; value <= 37; ++value) {
        sync_handler(value, 0, 0);
        EXPECT_TRUE(*overlay_image == greeting_images[value - 33]);
        EXPECT_EQ(viewer_distance, distances[value - 33]);
    }
}

}  // namespace
