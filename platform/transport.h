// The viewer's transport on a machine whose own clock runs on whatever happens (the computer's
// counter): the show's clock is that clock less the time spent paused. Paused, it stands; a frame
// step lets it run on to the next retrace start and stand there again. Pure: no device, no lock;
// the machine that owns it reads and moves it from one thread at a time.
//
// The show only sees the clock it reads, so a pause inserts nothing into it: after play the show
// goes on from the time it stood at, as a whole run goes on from there.
#pragma once

#include <optional>

#include "platform/machine.h"

namespace platform {

// What a window key asks of the transport.
enum class TransportKey {
    pause_or_play,   // Pause, F5
    step,            // F6: one frame; pauses when playing
    back,            // F7: 10 s back
    forward,         // F8: 10 s on
    previous_scene,  // Shift+F7: the start of the scene under way, or of the one before
    next_scene,      // Shift+F8: the start of the next scene
};

// How far F7 and F8 move the show.
constexpr Ticks SEEK_STEP_TICKS = 10 * TICKS_PER_SECOND;

class TransportClock {
  public:
    // The show's time when the machine's own clock reads `source`.
    Ticks read(Ticks source) const;
    // From `source` on the show's clock reads `show` and runs on (a take-over); paused, it
    // stands at `show`.
    void set(Ticks source, Ticks show);

    // Paused, or running a frame step (the sound stays paused through steps).
    bool paused() const { return limit_.has_value(); }
    // Whether the show's clock stands at `source`: paused, and no step running.
    bool standing(Ticks source) const { return limit_ && source - offset_ >= *limit_; }

    // The clock stands where it reads at `source`. Paused already (or stepping): nothing changes.
    void pause(Ticks source);
    // The clock runs on from where it stands (a step under way is given up where it has got).
    void play(Ticks source);
    // Paused: the clock runs on from where it stands to the next retrace start and stands there;
    // asked again while a step runs, one period further. Playing: pauses, as pause() does.
    void step(Ticks source);

  private:
    Ticks offset_ = 0;  // the show's time is the machine's own clock less this ...
    // ... up to this, while paused: where the clock stands, or where a step makes it stand.
    std::optional<Ticks> limit_;
};

}  // namespace platform
