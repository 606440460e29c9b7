#include <gtest/gtest.h>

#include "platform/machine.h"

using namespace platform;

// One clock serves the picture and the sound: both periods must be whole numbers of ticks.
TEST(Clock, RetraceAndSamplePeriodsAreExact) {
    EXPECT_EQ(TICKS_PER_SAMPLE * 44100, TICKS_PER_SECOND);
    EXPECT_EQ(TICKS_PER_RETRACE, 800LL * 449 * 441);
    const double hz = static_cast<double>(TICKS_PER_SECOND) / TICKS_PER_RETRACE;
    EXPECT_NEAR(hz, 70.086, 0.0005);
}
