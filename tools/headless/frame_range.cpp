#include "tools/headless/frame_range.h"

#include <algorithm>

using platform::Ticks;
using platform::TICKS_PER_RETRACE;
using platform::TICKS_PER_SAMPLE;

namespace {

// Ceiling division for non-negative numerators.
int64_t divide_up(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

}  // namespace

int64_t frame_sample(int64_t frame) {
    // frame * TICKS_PER_RETRACE stays far inside 64 bits for any recording (2^63 ticks are
    // 26 years).
    return divide_up(frame * TICKS_PER_RETRACE, TICKS_PER_SAMPLE);
}

int64_t first_frame_from(Ticks time) {
    return divide_up(time, TICKS_PER_RETRACE);
}

int64_t frame_at(Ticks time) {
    return time / TICKS_PER_RETRACE;
}

void FrameRange::set_first(int64_t first, int64_t next) {
    first_ = std::max(first, next);
}

void FrameRange::set_end(int64_t end) {
    end_ = std::max(end, first_.value_or(0));
}
