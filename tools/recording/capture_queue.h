// A recording's pictures and sound handed from the show's thread to a second thread that
// converts and writes them, one at a time and in the order handed over. The show's thread
// copies each item (a display: its mode, the DAC and the display memory that mode shows; an RGB
// picture; a piece of sound) into one of SLOTS places and goes on; it waits only when every
// place is full. So what is written is byte for byte what writing on the show's thread would
// give, while the conversion and the pipes to the encoder run beside the show.
//
// The work stops at its first failure: the items handed over after it are not done, and the
// failure is seen by the show's thread at its next hand-over or at finish.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/screen.h"
#include "tools/headless/slot_ring.h"

struct CaptureItem {
    enum class Kind { screen, picture, sound };
    Kind kind = Kind::screen;
    int mode = 0;                // screen: the display's mode
    std::vector<uint8_t> dac;    // screen: platform::DAC_BYTES
    std::vector<uint8_t> bytes;  // screen: display memory; picture: RGB; sound: stereo frames
    int64_t sound_frames = 0;    // sound: how many stereo frames `bytes` holds
};

class CaptureQueue {
  public:
    // What is done with each item, on the second thread; false: it failed.
    using Work = std::function<bool(const CaptureItem& item)>;

    // Finishes when destroyed (what is queued is done) unless finish() has run.
    explicit CaptureQueue(Work work) : ring_(std::move(work)) {}

    // Queue a copy of a display, a 320x200 RGB picture, or `count` stereo frames of sound.
    // False once the work has failed (the item is then not queued).
    bool push_screen(const platform::DisplayState& screen);
    bool push_picture(const uint8_t* rgb);
    bool push_sound(const int16_t* frames, int64_t count);
    // Waits until every item queued is done and ends the second thread; false when the work
    // failed. Later calls return the same.
    bool finish() { return ring_.finish(); }

    static constexpr int SLOTS = 16;

  private:
    SlotRing<CaptureItem, SLOTS> ring_;
};
