/*
 * Paces numbered show frames onto the frames of a recording at another rate. Each show frame is
 * copied into held_, and each recording frame whose interval ends within the newest show frame is
 * mixed from the held frames using the weights that platform::frames_for_refresh gives, then
 * emitted. The first add fixes origin_, which anchors frame_start. After each recording frame, the
 * held frames that end by the next recording frame's start are dropped.
 */
#include "tools/recording/capture_pacing.h"

#include <algorithm>

#include "platform/screen.h"

using platform::Ticks;
using platform::TICKS_PER_RETRACE;
using platform::TICKS_PER_SECOND;

Ticks CapturePacer::frame_start(int64_t k) const {
    // k * seconds * TICKS_PER_SECOND passes 64 bits after a few hours at 60000/1001: 128 bits,
    // rounded down to the tick.
    return origin_ + static_cast<Ticks>(static_cast<__int128>(k) * rate_.seconds *
                                        TICKS_PER_SECOND / rate_.frames);
}

int64_t CapturePacer::least_show_frames() const {
    const Ticks length =
        static_cast<Ticks>(static_cast<__int128>(rate_.seconds) * TICKS_PER_SECOND / rate_.frames);
    // Rounds up to whole show frames: a recording frame 2.3 retraces long needs 3 show frames.
    return (length + TICKS_PER_RETRACE - 1) / TICKS_PER_RETRACE;
}

bool CapturePacer::add(int64_t number, const uint8_t* rgb, const Emit& emit) {
    // Recording frame 0 starts with the first show frame handed over, whatever its number.
    if (origin_ < 0) origin_ = number * TICKS_PER_RETRACE;
    held_.push_back({number, std::vector<uint8_t>(rgb, rgb + platform::SCREEN_RGB_BYTES)});
    // Recording frames that end after the newest show frame are left for later adds.
    const Ticks known_until = (number + 1) * TICKS_PER_RETRACE;
    for (Ticks start = frame_start(made_), end = frame_start(made_ + 1); end <= known_until;
         start = end, end = frame_start(made_ + 1)) {
        const std::vector<platform::FrameShare> shares =
            platform::frames_for_refresh(way_, start, end, held_.front().number, number);
        std::vector<const uint8_t*> pictures;
        std::vector<uint32_t> weights;
        for (const platform::FrameShare& share : shares) {
            // The offset from the front's number is the index in held_; this holds only while the
            // added numbers are consecutive.
            pictures.push_back(held_[share.frame - held_.front().number].rgb.data());
            weights.push_back(share.share);
        }
        mixed_.resize(platform::SCREEN_RGB_BYTES);
        platform::mix_pictures(pictures.data(), weights.data(), static_cast<int>(shares.size()),
                               mixed_.data(), mixed_.size());
        ++made_;
        // Frames that end at or before the next recording frame's start are done with.
        const Ticks next_start = end;
        while (!held_.empty() && (held_.front().number + 1) * TICKS_PER_RETRACE <= next_start)
            held_.pop_front();
        if (!emit(mixed_.data())) return false;
        // With nothing held there is nothing to mix, so the loop waits for the next add.
        if (held_.empty()) break;
    }
    return true;
}
