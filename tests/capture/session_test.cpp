// A recording's timeline on synthetic pictures and sound: which frames are kept, and that every
// sample of sound lands where the machine clock says it sounded.
#include <gtest/gtest.h>

#include <optional>

#include "capture_files.h"
#include "platform/virtual_machine.h"
#include "tests/support/files.h"
#include "tools/recording/capture_progress.h"
#include "tools/recording/capture_session.h"
#include "tools/recording/video_picture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A stand-in song: sample k holds k mod 20000 on the left and its negative on the right.
int16_t song_value(int64_t k) {
    return static_cast<int16_t>(k % 20000);
}

// Mixes the song up to the sample being heard at every interrupt point, in pieces of at most
// 4096 frames, as the music kit's virtual device does.
struct FakeSong {
    static inline CaptureSession* session = nullptr;
    static inline Ticks start = -1;  // -1: not started
    static inline int64_t mixed = 0;
    static void mix() {
        if (start < 0 || session == nullptr) return;
        const int64_t heard = (machine().now() - start) / TICKS_PER_SAMPLE;
        while (mixed <= heard) {
            const int n = static_cast<int>(std::min<int64_t>(heard + 1 - mixed, 4096));
            std::vector<int16_t> frames;
            for (int i = 0; i < n; ++i) {
                frames.push_back(song_value(mixed + i));
                frames.push_back(static_cast<int16_t>(-song_value(mixed + i)));
            }
            mixed += n;
            ASSERT_TRUE(session->take_song(start, frames.data(), n));
        }
    }
};

// Where the range is set: before the run, or while it runs (when the clock reaches a frame).
struct RangeCase {
    const char* name;
    int64_t first;
    std::optional<int64_t> end;
    bool set_while_running;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.name;
}

class CaptureSessionTest : public ::testing::TestWithParam<RangeCase> {
  protected:
    void TearDown() override {
        set_interrupt_hook(nullptr);
        set_machine(nullptr);
        FakeSong::session = nullptr;
        fs::remove_all(folder_);
    }
    fs::path folder_ = new_scratch_folder();
};

// Shows the number of the refresh period in every pixel (RGB565 of the number).
void show_period_number(VirtualMachine& vm) {
    const uint16_t n = static_cast<uint16_t>(vm.now() / TICKS_PER_RETRACE);
    uint8_t* memory = vm.window();
    for (int i = 0; i < 2 * WINDOW_BYTES / 2; i += 2) {
        memory[i] = static_cast<uint8_t>(n);
        memory[i + 1] = static_cast<uint8_t>(n >> 8);
    }
}

uint16_t period_number_of(const Picture& picture) {
    const uint8_t* p = picture.rgb.data();
    return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
}

}  // namespace

TEST_P(CaptureSessionTest, KeepsTheRangeAndItsSoundToTheSample) {
    const RangeCase& c = GetParam();
    CaptureOutput output;
    const Result<> opened = output.open({(folder_ / "out").string(), CaptureFormat::png, {}, ""});
    ASSERT_TRUE(opened.ok()) << opened.text();
    CaptureSession session(&output);
    if (!c.set_while_running) {
        session.set_first_frame(c.first);
        if (c.end) session.set_end_frame(*c.end);
    }

    VirtualMachine vm;
    set_machine(&vm);
    ASSERT_EQ(vm.set_vesa_mode(MODE_HICOLOR), 0);
    vm.set_frame_sink([&](const Frame& frame) { ASSERT_TRUE(session.take_frame(frame)); });
    FakeSong::session = &session;
    FakeSong::start = -1;
    FakeSong::mixed = 0;
    set_interrupt_hook(FakeSong::mix);

    // The song starts 2.4 periods in, between two samples; each period has a few polls.
    const Ticks song_start = 2 * TICKS_PER_RETRACE + 2 * TICKS_PER_RETRACE / 5 + 12345;
    bool completed_early = false;
    while (vm.now() < 40 * TICKS_PER_RETRACE + TICKS_PER_RETRACE / 3) {
        if (FakeSong::start < 0 && vm.now() >= song_start) FakeSong::start = vm.now();
        const int64_t period = vm.now() / TICKS_PER_RETRACE;
        if (c.set_while_running && period == c.first && !session.first_frame())
            session.set_first_frame(frame_at(vm.now()));
        if (c.set_while_running && c.end && period == *c.end && !session.end_frame())
            session.set_end_frame(frame_at(vm.now()));
        show_period_number(vm);
        for (int i = 0; i < 5 && !session.complete(); ++i) vm.idle();
        if (session.complete()) {
            completed_early = true;
            break;
        }
        vm.wait_retrace();
    }
    // Stopping the song mixes it up to now, as the kit does.
    FakeSong::mix();
    const Result<> finished = session.finish();
    ASSERT_TRUE(finished.ok()) << finished.text();
    EXPECT_EQ(completed_early, c.end.has_value());

    const int64_t first = c.first;
    const int64_t end = c.end.value_or(vm.now() / TICKS_PER_RETRACE);
    const std::vector<fs::path> pictures = picture_files(folder_ / "out");
    ASSERT_EQ(static_cast<int64_t>(pictures.size()), end - first);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture picture = read_picture(pictures[i]);
        ASSERT_EQ(picture.width, 320);
        EXPECT_EQ(period_number_of(picture), first + static_cast<int64_t>(i)) << pictures[i];
    }

    // Sample j of the recording's timeline sounds at j * TICKS_PER_SAMPLE: silence before the
    // song, the song's sample k at the nearest whole sample to its own time.
    const std::vector<int16_t> sound = read_wav(folder_ / "out" / "audio.wav");
    const int64_t first_sample = frame_sample(first);
    ASSERT_EQ(static_cast<int64_t>(sound.size()), 2 * (frame_sample(end) - first_sample));
    const int64_t song_at = (FakeSong::start + TICKS_PER_SAMPLE / 2) / TICKS_PER_SAMPLE;
    for (size_t i = 0; i < sound.size() / 2; ++i) {
        const int64_t j = first_sample + static_cast<int64_t>(i);
        const int16_t expected = j < song_at ? 0 : song_value(j - song_at);
        ASSERT_EQ(sound[2 * i], expected) << "sample " << j;
        ASSERT_EQ(sound[2 * i + 1], -expected) << "sample " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, CaptureSessionTest,
                         ::testing::Values(RangeCase{"Whole", 0, std::nullopt, false},
                                           RangeCase{"BeforeTheSong", 1, 3, false},
                                           RangeCase{"TimeRange", 7, 19, false},
                                           RangeCase{"OpenEnded", 11, std::nullopt, false},
                                           RangeCase{"SetWhileRunning", 9, 23, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureSession, AFirstFrameAlreadyPassedBecomesTheNextOne) {
    CaptureSession session(nullptr);
    DisplayState display{MODE_TEXT, nullptr, nullptr};
    for (int64_t n = 0; n < 5; ++n) session.take_frame({n, (n + 1) * TICKS_PER_RETRACE, display});
    session.set_first_frame(2);
    EXPECT_EQ(session.first_frame(), 5);
}

TEST(CaptureTimeline, FramesAndSamplesShareTheClock) {
    // A frame is 629.2 samples: frame n starts at sample ceil(n * 629.2...).
    EXPECT_EQ(frame_sample(0), 0);
    EXPECT_EQ(frame_sample(1), 630);
    EXPECT_EQ(frame_sample(5), 3147);  // 5 * 629.224... = 3146.1
    // 449 periods of 800 pixel clocks are exactly 44100 * 359200 / 25175000 * 449 samples:
    // after 25175000 / gcd frames, the two clocks meet again.
    EXPECT_EQ(frame_sample(125875) * TICKS_PER_SAMPLE, 125875 * TICKS_PER_RETRACE);
    EXPECT_EQ(first_frame_from(0), 0);
    EXPECT_EQ(first_frame_from(1), 1);
    EXPECT_EQ(first_frame_from(TICKS_PER_RETRACE), 1);
    EXPECT_EQ(frame_at(TICKS_PER_RETRACE - 1), 0);
    EXPECT_EQ(frame_at(TICKS_PER_RETRACE), 1);
}

TEST(CapturePicture, EveryPixelBecomesASolidBlock) {
    // 320x200 with a different colour at every pixel.
    std::vector<uint8_t> rgb(320 * 200 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 960);
    for (PictureScale scale : {PictureScale{1, 1}, PictureScale{3, 3}, PictureScale{5, 6}}) {
        const int w = 320 * scale.x_factor;
        std::vector<uint8_t> out(static_cast<size_t>(w) * 200 * scale.y_factor * 3, 0);
        enlarge_picture(rgb.data(), 320, 200, scale, out.data());
        for (int y = 0; y < 200 * scale.y_factor; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* got = &out[(static_cast<size_t>(y) * w + x) * 3];
                const uint8_t* want = &rgb[((y / scale.y_factor) * 320 + x / scale.x_factor) * 3];
                ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
                    << scale.x_factor << "x" << scale.y_factor << " at " << x << "," << y;
            }
        }
    }
}

TEST(CaptureProgress, LineShowsFramesSpeedAndTimeLeft) {
    // 701 frames (10 s of picture) in 2 s: 5x real time; the rest takes as long again.
    EXPECT_EQ(progress_line(701, 1402, 2.0),
              "frames 701/1402 [##########..........]  50%  5.0x real time, 0:02 left");
    EXPECT_EQ(progress_line(0, 1402, 0.0),
              "frames 0/1402 [....................]   0%  0.0x real time, -:-- left");
    EXPECT_EQ(progress_line(701, std::nullopt, 2.0), "frames 701  5.0x real time");
}
