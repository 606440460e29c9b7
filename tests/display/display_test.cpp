#include "display/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/buffers.h"
#include "platform/virtual_machine.h"

using namespace platform;

namespace {

// A virtual machine that logs the calls a present makes and what display memory held at each
// window move.
class LoggingMachine : public VirtualMachine {
  public:
    void wait_retrace() override {
        log.push_back("wait");
        VirtualMachine::wait_retrace();
    }
    void set_window(int position) override {
        log.push_back("window " + std::to_string(position));
        memory_at_window_move.emplace_back(display().memory,
                                           display().memory + DISPLAY_MEMORY_BYTES);
        VirtualMachine::set_window(position);
    }
    std::vector<std::string> log;
    std::vector<std::vector<uint8_t>> memory_at_window_move;
};

class Display : public ::testing::Test {
  protected:
    void SetUp() override {
        set_machine(&machine_);
        output_frame = &output_;
        flash_image = &flash_;
        ASSERT_EQ(set_hicolor_mode(), 0);
    }
    void TearDown() override {
        set_interrupt_hook(nullptr);
        set_machine(nullptr);
    }
    // Pixel i of display memory as the hi-colour mode reads it.
    uint16_t screen_pixel(int i) const {
        const uint8_t* m = machine_.display().memory;
        return static_cast<uint16_t>(m[2 * i] | (m[2 * i + 1] << 8));
    }

    LoggingMachine machine_;
    HiColorImage output_{};
    HiColorImage flash_{};
};

// Every pixel its own value, so a byte in the wrong place shows.
std::unique_ptr<HiColorImage> numbered_image() {
    auto image = std::make_unique<HiColorImage>();
    for (int i = 0; i < SCREEN_PIXELS; ++i) (*image)[i] = static_cast<uint16_t>(i * 7 + 1);
    return image;
}

}  // namespace

TEST_F(Display, PresentWaitsThenCopiesThroughPositionZeroAndThenOne) {
    std::memset(machine_.window() + 0, 0, WINDOW_BYTES);
    const auto image = numbered_image();
    const auto* bytes = reinterpret_cast<const uint8_t*>(image->data());
    present_frame(*image);

    EXPECT_EQ(machine_.log, (std::vector<std::string>{"wait", "window 0", "window 1"}));
    EXPECT_EQ(machine_.window_position(), 1);  // left at position 1
    const uint8_t* memory = machine_.display().memory;
    EXPECT_EQ(std::memcmp(memory, bytes, sizeof(HiColorImage)), 0);
    // Display memory past the frame (128000 to 131071) is not written.
    EXPECT_EQ(std::vector<uint8_t>(memory + 128000, memory + DISPLAY_MEMORY_BYTES),
              std::vector<uint8_t>(DISPLAY_MEMORY_BYTES - 128000, 0));

    // By the move to position 1, exactly the first 65536 bytes had gone through position 0.
    const std::vector<uint8_t>& at_second_move = machine_.memory_at_window_move[1];
    EXPECT_EQ(std::memcmp(at_second_move.data(), bytes, WINDOW_BYTES), 0);
    EXPECT_EQ(at_second_move[WINDOW_BYTES], 0);

    // Row 102 straddles the two positions: pixels 0..127 through position 0, 128.. through 1.
    const int row = 102 * SCREEN_WIDTH;
    EXPECT_EQ((row + 127) * 2 + 1, WINDOW_BYTES - 1);
    EXPECT_EQ(screen_pixel(row + 127), (*image)[row + 127]);
    EXPECT_EQ(screen_pixel(row + 128), (*image)[row + 128]);
}

TEST_F(Display, PresentStartsAtAFreshRetraceAndShowsFromTheNextPeriod) {
    std::vector<uint16_t> first_pixels;
    machine_.set_frame_sink([&](const Frame& f) {
        first_pixels.push_back(
            static_cast<uint16_t>(f.display.memory[0] | f.display.memory[1] << 8));
    });
    HiColorImage image;
    image.fill(0x1234);
    ASSERT_EQ(machine_.now(), 0);  // just after the mode set, at the retrace at tick 0
    present_frame(image);
    EXPECT_EQ(machine_.now(), TICKS_PER_RETRACE);
    wait_retrace();
    EXPECT_EQ(first_pixels, (std::vector<uint16_t>{0, 0x1234}));
}

TEST_F(Display, WhiteFlashFillsFlashImageAndShowsWhite) {
    flash_.fill(0x0101);
    white_flash();
    for (uint16_t p : flash_) ASSERT_EQ(p, 0xFFFF);
    EXPECT_EQ(screen_pixel(0), 0xFFFF);
    EXPECT_EQ(screen_pixel(SCREEN_PIXELS - 1), 0xFFFF);
}

// The sync handler may flash from the interrupt point of a present: the white frame is then
// on the screen for one whole period before the present's own frame follows.
TEST_F(Display, FlashFromTheInterruptPointOfAPresentIsShownForOnePeriod) {
    static bool flash_pending;
    flash_pending = true;
    set_interrupt_hook([] {
        if (!flash_pending) return;
        flash_pending = false;
        white_flash();
    });
    std::vector<uint16_t> shown;
    machine_.set_frame_sink([&](const Frame& f) {
        shown.push_back(static_cast<uint16_t>(f.display.memory[0] | f.display.memory[1] << 8));
    });
    HiColorImage image;
    image.fill(0x0042);
    present_frame(image);
    wait_retrace();
    EXPECT_EQ(shown, (std::vector<uint16_t>{0, 0xFFFF, 0x0042}));
}

TEST_F(Display, ComposeAddsOverlayPlainOrTurnedWithoutCarryBetweenFields) {
    const auto source = numbered_image();
    HiColorImage zero{};
    for (PixelOrder order : {PixelOrder::plain, PixelOrder::reversed}) {
        compose_frame(*source, zero, order);
        EXPECT_EQ(output_, *source);
    }

    HiColorImage half_max;
    half_max.fill(0x7BEF);
    compose_frame(half_max, half_max, PixelOrder::plain);
    EXPECT_EQ(output_[0], 0xF7DE);

    // The sum wraps modulo 65536; it never clamps.
    HiColorImage ones;
    ones.fill(1);
    HiColorImage full;
    full.fill(0xFFFF);
    compose_frame(full, ones, PixelOrder::plain);
    EXPECT_EQ(output_[100], 0);

    // Reversed: (0, 0) takes the overlay's (319, 199), (319, 199) its (0, 0), and so every
    // pixel its mirror (the work goes several pixels at a time: each one is checked).
    const auto overlay = numbered_image();
    compose_frame(zero, *overlay, PixelOrder::reversed);
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        ASSERT_EQ(output_[i], (*overlay)[SCREEN_PIXELS - 1 - i]) << i;
    }
    // The inputs are only read.
    EXPECT_EQ(*overlay, *numbered_image());
}

TEST_F(Display, HicolorStatusIsStoredAndAnyNonZeroIsFailure) {
    EXPECT_EQ(vesa_status, 0);
    VirtualMachine missing;
    missing.set_hicolor_missing(true);
    set_machine(&missing);
    const uint8_t status = set_hicolor_mode();
    EXPECT_NE(status, 0);
    EXPECT_EQ(vesa_status, status);
    EXPECT_EQ(video_window, 0xA0000u);
}

TEST_F(Display, The256ColourScreenIsReachedAtVideoWindowInOneBlock) {
    set_video_mode(0x13);
    std::vector<uint8_t> picture(SCREEN_PIXELS);
    for (int i = 0; i < SCREEN_PIXELS; ++i) picture[i] = static_cast<uint8_t>(i % 251);
    std::memcpy(window_memory(video_window), picture.data(), picture.size());
    EXPECT_EQ(machine_.display().mode, 0x13);
    EXPECT_EQ(std::memcmp(machine_.display().memory, picture.data(), picture.size()), 0);
}

// output_frame may itself be an input: then each pixel is read as the pixels before it left it.
TEST_F(Display, ComposeOntoOutputFrameItself) {
    const auto start = numbered_image();
    output_ = *start;
    HiColorImage ones;
    ones.fill(1);
    compose_frame(output_, ones, PixelOrder::plain);
    EXPECT_EQ(output_[0], (*start)[0] + 1);
    EXPECT_EQ(output_[63999], static_cast<uint16_t>((*start)[63999] + 1));

    // Turned onto itself: the second half reads the first half as already written.
    output_ = *start;
    HiColorImage zero{};
    compose_frame(zero, output_, PixelOrder::reversed);
    EXPECT_EQ(output_[0], (*start)[63999]);
    EXPECT_EQ(output_[63999], (*start)[63999]);
}
