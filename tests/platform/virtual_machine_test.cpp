#include "platform/virtual_machine.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/screen.h"

using namespace platform;

namespace {

constexpr Ticks P = TICKS_PER_RETRACE;

struct HookLog {
    static inline std::vector<Ticks> times;
    static inline VirtualMachine* machine = nullptr;
    static void record() { times.push_back(machine->now()); }
};

class VirtualMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HookLog::times.clear();
        HookLog::machine = &vm_;
        set_machine(&vm_);
    }
    void TearDown() override {
        set_interrupt_hook(nullptr);
        set_machine(nullptr);
    }
    VirtualMachine vm_;
};

}  // namespace

TEST_F(VirtualMachineTest, RetraceWaitEndsAtTheNextRetraceStartStrictlyLater) {
    // Starting at 0 the clock sits at the start of a retrace: the wait must not return at once.
    vm_.wait_retrace();
    EXPECT_EQ(vm_.now(), P);
    vm_.wait_retrace();
    EXPECT_EQ(vm_.now(), 2 * P);

    // Inside the retrace, after it, and on its last tick: always the next start.
    for (Ticks offset : {Ticks{1}, P / 2, P - 1}) {
        VirtualMachine vm;
        while (vm.now() < 3 * P + offset) vm.idle();
        const Ticks before = vm.now();
        vm.wait_retrace();
        EXPECT_GT(vm.now(), before) << offset;
        EXPECT_LE(vm.now() - before, P) << offset;
        EXPECT_EQ(vm.now() % P, 0) << offset;
    }
}

TEST_F(VirtualMachineTest, IdleStepsTheClockByAFixedStep) {
    int polls = 0;
    while (vm_.now() < P) {
        ++polls;
        vm_.idle();
    }
    EXPECT_EQ(polls, (P + VIRTUAL_IDLE_STEP - 1) / VIRTUAL_IDLE_STEP);
}

TEST_F(VirtualMachineTest, SinkGetsEveryRetraceCrossedWithTheDisplayAsItStood) {
    std::vector<Frame> frames;
    std::vector<uint8_t> first_bytes;
    vm_.set_frame_sink([&](const Frame& f) {
        frames.push_back(f);
        first_bytes.push_back(f.display.memory[0]);
    });
    ASSERT_EQ(vm_.set_vesa_mode(MODE_HICOLOR), 0);
    vm_.window()[0] = 1;
    vm_.wait_retrace();  // frame 0 ends: it showed 1
    vm_.window()[0] = 2;
    while (vm_.now() < 3 * P + 5) vm_.idle();  // frames 1 and 2 end in idle: both showed 2
    vm_.window()[0] = 3;

    ASSERT_EQ(frames.size(), 3u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(frames[n].number, n);
        EXPECT_EQ(frames[n].time, (n + 1) * P);
        EXPECT_EQ(frames[n].display.mode, MODE_HICOLOR);
    }
    EXPECT_EQ(first_bytes, (std::vector<uint8_t>{1, 2, 2}));
}

TEST_F(VirtualMachineTest, HookRunsBeforeTheWaitAfterTheIdleStepAndInPump) {
    set_interrupt_hook(&HookLog::record);
    vm_.idle();
    vm_.wait_retrace();
    vm_.pump();
    EXPECT_EQ(HookLog::times, (std::vector<Ticks>{VIRTUAL_IDLE_STEP, VIRTUAL_IDLE_STEP, P}));
}

TEST_F(VirtualMachineTest, ScriptedKeyWaitsFromItsTickOn) {
    vm_.add_key_press(P + 1);
    vm_.wait_retrace();
    EXPECT_FALSE(vm_.key_waiting());
    vm_.idle();
    EXPECT_TRUE(vm_.key_waiting());
    EXPECT_TRUE(vm_.key_waiting());  // never taken
}

TEST_F(VirtualMachineTest, ModeSetsClearMemoryAndTheHicolorModeCanBeMissing) {
    vm_.window()[5] = 9;
    EXPECT_EQ(vm_.set_vesa_mode(MODE_HICOLOR), 0);
    EXPECT_EQ(vm_.display().mode, MODE_HICOLOR);
    EXPECT_EQ(vm_.display().memory[5], 0);
    EXPECT_NE(vm_.set_vesa_mode(0x111), 0);

    VirtualMachine missing;
    missing.set_hicolor_missing(true);
    EXPECT_NE(missing.set_vesa_mode(MODE_HICOLOR), 0);
    EXPECT_EQ(missing.display().mode, MODE_TEXT);

    vm_.set_window(1);
    vm_.window()[0] = 7;
    EXPECT_EQ(vm_.display().memory[WINDOW_BYTES], 7);
    vm_.set_mode(MODE_VGA256);
    EXPECT_EQ(vm_.window_position(), 0);
    EXPECT_EQ(vm_.display().memory[WINDOW_BYTES], 0);
}

TEST_F(VirtualMachineTest, DacStepsThroughEntriesKeepsSixBitsAndWraps) {
    vm_.dac_write_index(255);
    for (uint8_t v : {0x41, 0x42, 0xFF, 0x10}) vm_.dac_write_data(v);
    const uint8_t* dac = vm_.display().dac;
    EXPECT_EQ(dac[765], 0x01);
    EXPECT_EQ(dac[766], 0x02);
    EXPECT_EQ(dac[767], 0x3F);
    EXPECT_EQ(dac[0], 0x10);  // entry 255 is followed by entry 0
}

// A hand-over in the middle of a show: the machine that takes over has the same display, DAC
// (down to the component its next data write sets) and clock, gets its own copy of them, and
// its sink carries the frame numbers on with no period lost or repeated, whether the hand-over
// falls on a retrace start or inside a period.
TEST(MachineHandOver, TheNextMachineCarriesOnWithTheSameVgaStateAndClock) {
    const struct {
        const char* what;
        int idles;  // busy-wait turns after the last retrace wait
    } cases[] = {{"on a retrace start", 0}, {"inside a period", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> numbers;
        std::vector<uint8_t> last_pixel;  // first byte of the second window in each frame
        const FrameSink sink = [&](const Frame& frame) {
            numbers.push_back(frame.number);
            last_pixel.push_back(frame.display.memory[WINDOW_BYTES]);
            EXPECT_EQ(frame.time, (frame.number + 1) * P);
        };
        VirtualMachine first;
        first.set_frame_sink(sink);
        set_machine(&first);
        ASSERT_EQ(first.set_vesa_mode(MODE_HICOLOR), 0);
        first.set_window(1);
        first.window()[0] = 0x5A;
        first.dac_write_index(10);
        first.dac_write_data(1);
        first.dac_write_data(2);  // entry 10's blue is next
        for (int i = 0; i < 3; ++i) first.wait_retrace();
        for (int i = 0; i < c.idles; ++i) first.idle();
        const Ticks handed_at = first.now();

        VirtualMachine next;
        next.set_frame_sink(sink);
        next.take_over(first);
        EXPECT_EQ(&machine(), &next);
        EXPECT_TRUE(next.vga() == first.vga());
        EXPECT_EQ(next.now(), handed_at);
        EXPECT_EQ(next.window_position(), 1);

        next.dac_write_data(3);
        next.window()[1] = 0x77;
        EXPECT_EQ(next.display().dac[32], 3);
        EXPECT_EQ(first.display().dac[32], 0);  // a copy: the first machine is left as it was
        EXPECT_EQ(first.display().memory[WINDOW_BYTES + 1], 0);
        for (int i = 0; i < 2; ++i) next.wait_retrace();

        EXPECT_EQ(numbers, (std::vector<int64_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(last_pixel, (std::vector<uint8_t>(5, 0x5A)));
        set_machine(nullptr);
    }
}

TEST(Screen, PicturesThroughTheDacAsRgb565AndBlackInTextMode) {
    std::vector<uint8_t> memory(DISPLAY_MEMORY_BYTES, 0);
    std::vector<uint8_t> dac(DAC_BYTES, 0);
    std::vector<uint8_t> rgb(SCREEN_RGB_BYTES, 0x55);
    const auto pixel = [&](int i) {
        return std::vector<uint8_t>{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    };

    dac[3 * 7] = 63, dac[3 * 7 + 1] = 32, dac[3 * 7 + 2] = 0;
    memory[63999] = 7;
    screen_to_rgb({MODE_VGA256, dac.data(), memory.data()}, rgb.data());
    EXPECT_EQ(pixel(63999), (std::vector<uint8_t>{255, 130, 0}));
    EXPECT_EQ(pixel(0), (std::vector<uint8_t>{0, 0, 0}));

    const uint16_t colours[] = {0xF800, 0x07E0, 0x001F, 0x7BEF};
    for (int i = 0; i < 4; ++i) {
        memory[2 * i] = colours[i] & 0xFF;
        memory[2 * i + 1] = colours[i] >> 8;
    }
    memory[127998] = 0xFF, memory[127999] = 0xFF;  // the last pixel: white
    screen_to_rgb({MODE_HICOLOR, dac.data(), memory.data()}, rgb.data());
    EXPECT_EQ(pixel(0), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(pixel(1), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_EQ(pixel(2), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(pixel(3), (std::vector<uint8_t>{123, 125, 123}));
    EXPECT_EQ(pixel(63999), (std::vector<uint8_t>{255, 255, 255}));

    screen_to_rgb({MODE_TEXT, dac.data(), memory.data()}, rgb.data());
    EXPECT_EQ(rgb, std::vector<uint8_t>(SCREEN_RGB_BYTES, 0));
}
