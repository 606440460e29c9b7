// One recording on the machine's timeline: which frames it keeps (tools/headless/frame_range.h) and
// the sound that goes with them, sample-exact.
//
// Sound sample j sounds at j * TICKS_PER_SAMPLE on the
// same clock: the recording's sound starts at tick 0 with silence until the song starts, so a
// recording of frames [first, end) carries the samples [frame_sample(first),
// frame_sample(end)), and its sound is as long as its pictures to within one sample.
//
// The range of frames may become known while the program runs (a scene's start): the sound is
// held back until the frames that it belongs to have come, so none of it is lost or early.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen.h"
#include "platform/virtual_machine.h"
#include "tools/headless/frame_range.h"
#include "tools/headless/headless_run.h"
#include "tools/recording/capture_output.h"
#include "tools/recording/capture_pacing.h"

class CaptureSession : public RangeTarget {
  public:
    // `output` takes the pictures and sound; nullptr: the session only counts frames. With a
    // pacer the pictures are the pacer's frames at its rate; the sound is the same either way.
    explicit CaptureSession(CaptureOutput* output, std::optional<CapturePacer> pacer = std::nullopt)
        : output_(output), pacer_(std::move(pacer)) {}

    // The range: frames from `first` on, and before `end`. Unknown until set: no frame is kept
    // before the first is known, and there is no end until one is set. A first frame already
    // passed becomes the next frame to come.
    void set_first_frame(int64_t first) override;
    void set_end_frame(int64_t end) override;

    // Every frame the machine hands over, in order.
    bool take_frame(const platform::Frame& frame);
    // Sound from the song, as the music kit mixes it: `count` stereo frames that follow those
    // taken before, for a song that started at `song_start` on the machine clock.
    bool take_song(platform::Ticks song_start, const int16_t* frames, int count);

    // Whether the range has ended and all its sound has come: the program may stop.
    bool complete() const;
    // Ends the recording: the sound is cut or filled with silence to the pictures' length.
    bool finish(std::string& error);

    int64_t frames_kept() const { return kept_; }
    int64_t next_frame() const { return next_frame_; }
    std::optional<int64_t> first_frame() const { return range_.first(); }
    std::optional<int64_t> end_frame() const { return range_.end(); }
    const std::string& error() const;

  private:
    // Appends `count` frames of sound (nullptr: silence) at sample sound_end_. Silence before
    // the range, with nothing held, is counted and not kept: memory does not grow with --from.
    void hold_sound(const int16_t* frames, int64_t count);
    // Writes out the held sound that belongs to frames already kept, drops what lies before
    // the range.
    bool release_sound(int64_t up_to_frame);

    CaptureOutput* output_;
    std::optional<CapturePacer> pacer_;
    FrameRange range_;
    int64_t next_frame_ = 0;  // the number of the next frame the machine will hand over
    int64_t kept_ = 0;
    std::vector<int16_t> held_;  // stereo frames of samples [held_start_, sound_end_)
    int64_t held_start_ = 0;
    int64_t sound_end_ = 0;
    platform::Ticks song_start_ = -1;
    int64_t song_frames_ = 0;  // frames of the current song taken so far
    std::vector<uint8_t> rgb_ = std::vector<uint8_t>(platform::SCREEN_RGB_BYTES);
    std::string error_;
    bool finished_ = false;
};
