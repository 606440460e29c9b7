#include "platform/transport.h"

#include <algorithm>

namespace platform {

Ticks TransportClock::read(Ticks source) const {
    const Ticks running = source - offset_;
    return limit_ ? std::min(running, *limit_) : running;
}

void TransportClock::set(Ticks source, Ticks show) {
    offset_ = source - show;
    if (limit_) limit_ = show;
}

void TransportClock::pause(Ticks source) {
    if (!limit_) limit_ = read(source);
}

void TransportClock::play(Ticks source) {
    if (!limit_) return;
    offset_ = source - read(source);
    limit_.reset();
}

void TransportClock::step(Ticks source) {
    if (!limit_) {
        pause(source);
        return;
    }
    if (standing(source)) {
        // The clock runs from where it stands: the time spent standing is left out.
        offset_ = source - *limit_;
    }
    limit_ = (*limit_ / TICKS_PER_RETRACE + 1) * TICKS_PER_RETRACE;
}

}  // namespace platform
