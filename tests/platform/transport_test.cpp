// The window's transport without a window: the show's clock on a clock that runs on through a
// pause, and the sound output's frames kept for the replay after one.
#include "platform/transport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/rendered_frames.h"

using namespace platform;

namespace {

constexpr Ticks MS = TICKS_PER_SECOND / 1000;
constexpr Ticks PERIOD = TICKS_PER_RETRACE;

}  // namespace

TEST(TransportClock, APauseLeavesNoTimeInTheShowsClock) {
    TransportClock clock;
    clock.set(1000 * MS, 50 * MS);  // a take-over: the show stands at 50 ms
    EXPECT_EQ(clock.read(1100 * MS), 150 * MS);
    clock.pause(1100 * MS);
    EXPECT_TRUE(clock.paused());
    EXPECT_TRUE(clock.standing(1100 * MS));
    EXPECT_EQ(clock.read(5000 * MS), 150 * MS);
    clock.pause(6000 * MS);  // paused already: it stays where it stood
    EXPECT_EQ(clock.read(6000 * MS), 150 * MS);
    clock.play(9000 * MS);
    EXPECT_FALSE(clock.paused());
    EXPECT_EQ(clock.read(9000 * MS), 150 * MS);
    EXPECT_EQ(clock.read(9010 * MS), 160 * MS);
    clock.play(9020 * MS);  // playing already: nothing
    EXPECT_EQ(clock.read(9020 * MS), 170 * MS);
}

TEST(TransportClock, AStepRunsToTheNextRetraceStartAndStandsThere) {
    TransportClock clock;
    const Ticks paused_at = 10 * PERIOD + PERIOD / 3;
    clock.set(0, paused_at);
    clock.step(0);  // playing: a step pauses
    ASSERT_TRUE(clock.standing(0));
    EXPECT_EQ(clock.read(7 * PERIOD), paused_at);

    // Pressed after a long pause: the clock runs on from where it stood, not from the counter.
    clock.step(7 * PERIOD);
    EXPECT_FALSE(clock.standing(7 * PERIOD));
    EXPECT_TRUE(clock.paused());
    EXPECT_EQ(clock.read(7 * PERIOD + PERIOD / 3), paused_at + PERIOD / 3);
    EXPECT_EQ(clock.read(9 * PERIOD), 11 * PERIOD);
    EXPECT_TRUE(clock.standing(9 * PERIOD));

    // Two presses before the first step has stood: two periods.
    clock.step(9 * PERIOD);
    clock.step(9 * PERIOD + 1);
    EXPECT_EQ(clock.read(20 * PERIOD), 13 * PERIOD);

    // Play mid-step: it runs on from where the step had got to.
    clock.step(20 * PERIOD);
    clock.play(20 * PERIOD + PERIOD / 2);
    EXPECT_FALSE(clock.paused());
    EXPECT_EQ(clock.read(20 * PERIOD + PERIOD / 2), 13 * PERIOD + PERIOD / 2);
    EXPECT_EQ(clock.read(22 * PERIOD), 15 * PERIOD);
}

TEST(TransportClock, ATakeOverWhilePausedStandsAtTheTimeHandedOver) {
    TransportClock clock;
    clock.pause(0);
    clock.set(500 * MS, 180 * TICKS_PER_SECOND);
    EXPECT_TRUE(clock.standing(900 * MS));
    EXPECT_EQ(clock.read(900 * MS), 180 * TICKS_PER_SECOND);
    clock.play(1000 * MS);
    EXPECT_EQ(clock.read(1001 * MS), 180 * TICKS_PER_SECOND + MS);
}

namespace {

// Renders frame n as the sample pair (n, -n), truncated to 16 bits, and counts the calls.
struct NumberedRender {
    int64_t next = 0;
    int calls = 0;
    static void render(void* user, int16_t* out, int frames) {
        auto* self = static_cast<NumberedRender*>(user);
        ++self->calls;
        for (int i = 0; i < frames; ++i, ++self->next) {
            out[2 * i] = static_cast<int16_t>(self->next);
            out[2 * i + 1] = static_cast<int16_t>(-self->next);
        }
    }
};

// Whether `out` holds frames first, first + 1, ... as NumberedRender made them.
::testing::AssertionResult numbered_from(int64_t first, const std::vector<int16_t>& out) {
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const int64_t n = first + static_cast<int64_t>(i);
        if (out[2 * i] != static_cast<int16_t>(n) || out[2 * i + 1] != static_cast<int16_t>(-n))
            return ::testing::AssertionFailure() << "frame " << i << " is not frame " << n;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(RenderedFrames, PlaysAgainWhatWasRenderedAfterTheFrameHeardThenRendersOn) {
    NumberedRender song;
    RenderedFrames frames;
    std::vector<int16_t> out(2 * 700);
    // Straight through, across the end of the kept ring.
    int64_t next = 0;
    for (int i = 0; i < 20; ++i, next += 700) {
        frames.output(next, out.data(), 700, NumberedRender::render, &song);
        ASSERT_TRUE(numbered_from(next, out));
    }
    EXPECT_EQ(frames.rendered(), next);
    EXPECT_EQ(frames.oldest(), next - RenderedFrames::KEPT);

    // A pause with frame `heard` being heard: play goes on from the frame after it, the frames
    // rendered since played again from what is kept, then new ones.
    const int64_t heard = next - 1000;
    const int calls = song.calls;
    std::vector<int16_t> replay(2 * 1500);
    frames.output(heard + 1, replay.data(), 1500, NumberedRender::render, &song);
    EXPECT_TRUE(numbered_from(heard + 1, replay));
    EXPECT_EQ(song.calls, calls + 1);  // once, for the 501 frames never rendered
    EXPECT_EQ(frames.rendered(), heard + 1 + 1500);

    // The oldest kept frame is still there whole.
    std::vector<int16_t> oldest(2 * 10);
    frames.output(frames.oldest(), oldest.data(), 10, NumberedRender::render, &song);
    EXPECT_TRUE(numbered_from(frames.oldest(), oldest));
}

TEST(RenderedFrames, FramesSteppedOverAreRenderedUnheardAndPlayGoesOnAfterThem) {
    NumberedRender song;
    RenderedFrames frames;
    std::vector<int16_t> out(2 * 512);
    frames.output(0, out.data(), 512, NumberedRender::render, &song);
    frames.render_to(512 + 3 * 629, NumberedRender::render, &song);  // three frame steps
    EXPECT_EQ(frames.rendered(), 512 + 3 * 629);
    frames.render_to(100, NumberedRender::render, &song);  // behind: nothing
    EXPECT_EQ(frames.rendered(), 512 + 3 * 629);
    frames.output(512 + 3 * 629, out.data(), 512, NumberedRender::render, &song);
    EXPECT_TRUE(numbered_from(512 + 3 * 629, out));
}
