#include "tools/recording/capture_session.h"

#include <algorithm>
#include <limits>

using platform::Ticks;
using platform::TICKS_PER_RETRACE;
using platform::TICKS_PER_SAMPLE;

namespace {

constexpr int64_t NO_END = std::numeric_limits<int64_t>::max();

}  // namespace

void CaptureSession::set_first_frame(int64_t first) {
    range_.set_first(first, next_frame_);
}

void CaptureSession::set_end_frame(int64_t end) {
    range_.set_end(end);
}

const std::string& CaptureSession::error() const {
    return output_ != nullptr && finished_as_.ok() ? output_->error() : finished_as_.text();
}

bool CaptureSession::take_frame(const platform::Frame& frame) {
    next_frame_ = frame.number + 1;
    if (range_.contains(frame.number)) {
        ++kept_;
        if (output_ != nullptr && pacer_) {
            platform::screen_to_rgb(frame.display, rgb_.data());
            const bool added = pacer_->add(frame.number, rgb_.data(), [&](const uint8_t* rgb) {
                return output_->add_picture(rgb);
            });
            if (!added) return false;
        } else if (output_ != nullptr && !output_->add_screen(frame.display)) {
            return false;
        }
    }
    return release_sound(next_frame_);
}

void CaptureSession::hold_sound(const int16_t* frames, int64_t count) {
    if (frames == nullptr && held_.empty()) {
        const int64_t keep_from = frame_sample(range_.first().value_or(next_frame_));
        const int64_t skipped = std::clamp<int64_t>(keep_from - sound_end_, 0, count);
        sound_end_ += skipped;
        held_start_ = sound_end_;
        count -= skipped;
    }
    if (frames != nullptr) {
        held_.insert(held_.end(), frames, frames + 2 * count);
    } else {
        held_.resize(held_.size() + 2 * static_cast<size_t>(count), 0);
    }
    sound_end_ += count;
}

bool CaptureSession::take_song(Ticks song_start, const int16_t* frames, int count) {
    if (song_start != song_start_) {
        song_start_ = song_start;
        song_frames_ = 0;
    }
    // The song's sample k sounds at song_start + k * TICKS_PER_SAMPLE: on the recording's
    // timeline that is the nearest whole sample.
    const int64_t at = (song_start + TICKS_PER_SAMPLE / 2) / TICKS_PER_SAMPLE + song_frames_;
    song_frames_ += count;
    if (at > sound_end_) hold_sound(nullptr, at - sound_end_);
    // A song that starts again over sound already taken overwrites nothing: its overlap goes.
    const int64_t skip = std::min<int64_t>(count, sound_end_ - at);
    hold_sound(frames + 2 * skip, count - skip);
    return release_sound(next_frame_);
}

bool CaptureSession::release_sound(int64_t up_to_frame) {
    // Before the range is known it can start no earlier than the next frame.
    const std::optional<int64_t> first = range_.first();
    const int64_t keep_from = frame_sample(first.value_or(next_frame_));
    const int64_t limit =
        first ? frame_sample(std::min(up_to_frame, range_.end().value_or(NO_END))) : keep_from;
    int64_t from = std::max(held_start_, keep_from);
    const int64_t to = std::min(sound_end_, limit);
    if (output_ != nullptr && from < to) {
        if (!output_->add_sound(held_.data() + 2 * (from - held_start_), to - from)) return false;
    }
    from = std::max(from, to);
    // Everything before `from` is written or outside the range.
    const int64_t drop = std::min(from, sound_end_) - held_start_;
    if (drop > 0) {
        held_.erase(held_.begin(), held_.begin() + 2 * drop);
        held_start_ += drop;
    }
    return true;
}

bool CaptureSession::complete() const {
    const std::optional<int64_t> end = range_.end();
    return range_.first() && end && next_frame_ >= *end && sound_end_ >= frame_sample(*end);
}

Result<> CaptureSession::finish() {
    if (finished_) return finished_as_;
    finished_ = true;
    // The recording ends with its last picture; the sound runs to the same moment.
    const int64_t first = range_.first().value_or(next_frame_);
    const int64_t last = first + kept_;
    range_.set_first(first, first);
    range_.set_end(last);
    const int64_t wanted = frame_sample(last);
    if (sound_end_ < wanted) hold_sound(nullptr, wanted - sound_end_);
    // A write that fails here is the output's error, which its finish reports.
    static_cast<void>(release_sound(last));
    if (output_ != nullptr) finished_as_ = output_->finish();
    return finished_as_;
}
