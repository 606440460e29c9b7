// The window's seeks (platform/transport.h): where each key takes the show, and the player
// started again there. A late start is exact (core/run_ahead.h), so the show from the new moment
// is a whole run's, wherever the old one stood; the program's state is global, and starting
// again is the one way back.
#pragma once

#include <optional>

#include "core/run_ahead.h"
#include "platform/machine.h"
#include "platform/transport.h"
#include "tools/headless/show_length.h"

// Where the show stands when a seek key is pressed.
struct SeekFrom {
    platform::Ticks now;          // the show's clock
    int scene;                    // the scene under way, 0 before the first
    platform::Ticks scene_began;  // the show's clock when it began
};

// Shift+F7 goes to the start of the scene under way once it has played this long, else to the
// start of the one before: pressed twice, it goes back a scene.
constexpr platform::Ticks SCENE_REPLAY_TICKS = 2 * platform::TICKS_PER_SECOND;

// Where `key` takes the show: 10 s back (not before the start) or on, the start of the scene
// under way or of the one before, the next scene's start (before the first scene, the show's
// start); nothing for a time past the show's end or its settling, or a scene it never begins
// (`plan`, when known).
std::optional<StartPoint> seek_start(platform::TransportKey key, const SeekFrom& from,
                                     const ShowPlan& plan);

// The player again from `start` in the current folder (an exec of itself: `program` is its
// argv[0]), with the sound device in use (GREYTIDE_SOUND) and the window as it stands,
// fullscreen and paused (GREYTIDE_WINDOW). Returns only when the exec fails.
void start_again(const char* program, const StartPoint& start, bool fullscreen, bool paused);
