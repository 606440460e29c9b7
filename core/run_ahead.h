// A late start: the show from a moment after its beginning, exactly as a whole run shows it from
// there. The program runs from its start on a virtual machine (platform/virtual_machine.h),
// whose clock moves only as the program waits, with the song held muted on that clock
// (hold_music_output), up to the start point; there the real machine takes over in the same
// run (platform::schedule_take_over): the display, the clock, the song (from the sample being
// heard, now to the chosen sound output) and the presentation's own state all go on as they
// stand. The frames after the start point are those of a whole run.
#pragma once

#include <optional>

#include "core/timeline.h"
#include "platform/machine.h"
#include "platform/screen.h"

struct StartPoint {
    // The frame whose refresh period holds this machine time (the song starts at 0) is the
    // first that the real machine shows...
    std::optional<platform::Ticks> time;
    // ... or the frame in which scene `scene` (1 to SCENE_COUNT) begins.
    int scene = 0;
};

// What running ahead has got to: the virtual clock, the scene under way (0 before the first),
// and the display as it stands. Reported at every displayed second of the show while running
// ahead, and once more (`done`) when the real machine has taken over.
struct RunAheadProgress {
    const StartPoint& start;
    platform::Ticks now;
    int scene;
    platform::DisplayState display;
    bool done;
};
using RunAheadReport = void (*)(const RunAheadProgress& progress);

// While running ahead the show makes no picture that no frame from the start on reads
// (common/pictures.h). A picture is read by the next turn of its scene's loop at most (the
// asteroid's ghost), by nothing later (the asteroid's last frame, which the tube scene shows
// through, is drawn when its scene ends), and the last one presented stays on the display
// through a hold of a few song rows at most. So pictures are made again from PICTURE_MARGIN
// before a start time, or from the start of the scene before a start scene, on.
constexpr platform::Ticks PICTURE_MARGIN = 5 * platform::TICKS_PER_SECOND;
// Starts skipping pictures, when `start` lies far enough into the show, before the program runs.
void skip_pictures_ahead_of(const StartPoint& start);
// Told each retrace start that the clock passes and each scene as it begins, while running
// ahead: ends the skipping in time.
void skip_pictures_at_retrace(platform::Ticks time);
void skip_pictures_at_scene(int scene);

// The whole program (run_presentation) with a late start at `start`, handed to `real` there.
// `real` answers the hi-colour test first, so that a machine without the mode ends at once as
// it always does. `scenes` is told each scene as it begins, ahead and after (the timeline's one
// scene observer is the run-ahead's). Returns the exit status; the program may also end inside
// (platform::end_program).
int run_presentation_from(const StartPoint& start, platform::Machine& real, RunAheadReport report,
                          SceneObserver scenes = nullptr);
