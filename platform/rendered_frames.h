// The frames a sound output rendered lately, numbered from its first, so that a paused output can
// go on from the frame that was being heard: the frames rendered after that one were in the
// device's buffer when it paused (heard in the pause's first moments, or not at all), and they
// are played again on play. No device and no lock: the output's render side owns it, and the main
// flow only while the device is paused.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio.h"

namespace platform {

class RenderedFrames {
  public:
    // Stereo frames kept: 186 ms, several times a device's buffer (AUDIO_BUFFER_FRAMES).
    static constexpr int64_t KEPT = 8192;

    RenderedFrames() : kept_(static_cast<size_t>(KEPT) * 2, 0) {}
    // Nothing rendered yet: frame 0 is the next.
    void clear() { rendered_ = 0; }
    // The frames rendered so far.
    int64_t rendered() const { return rendered_; }
    // The oldest frame still kept.
    int64_t oldest() const { return rendered_ > KEPT ? rendered_ - KEPT : 0; }

    // Fills `count` frames at `out` (left, right interleaved) with frames `first` on: those
    // rendered already are copied from what is kept, the rest rendered by `render` and kept.
    // `first` lies from oldest() to rendered().
    void output(int64_t first, int16_t* out, int count, AudioRender render, void* user);
    // Renders the frames up to `end` (not included) that no one is to hear: a paused output
    // moving on with the show's clock.
    void render_to(int64_t end, AudioRender render, void* user);

  private:
    // Renders `count` frames at `out` and keeps them.
    void render_kept(int16_t* out, int count, AudioRender render, void* user);

    std::vector<int16_t> kept_;  // frame n at (n % KEPT) * 2
    int64_t rendered_ = 0;
};

}  // namespace platform
