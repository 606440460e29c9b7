// The length of the show, known before it runs: the presentation ends in the frame in which its
// last scene sees the song reach SHOW_END_POSITION, so a silent scan of the module with the
// music kit's own player (a quarter of a second for the default song) gives the sample at
// which that happens, and with the machine time at which the song starts, the frame count.
// The same scan follows the scenes' marks (scenes/song_marks.h) row by row, so it also knows
// which scenes the song begins and whether it ever ends the show: a song that comes back round
// (a jump back, the end of its order list) plays only what it has played, so once a whole round
// meets no further mark, none is ever met. A recording's progress bar counts towards the end;
// the programs refuse, before any work, a start the show never reaches and a run without end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"

struct ShowPlan {
    enum class End {
        at,       // the show ends, at end_sample
        never,    // the song never carries the show to its end
        unknown,  // the module cannot be read (the program's own message follows), or the
                  // scan found no answer within an hour of song
    };
    End end = End::unknown;
    int64_t end_sample = 0;  // End::at: the output sample (0 at the song's start)
    int scenes = 0;          // the scenes the show begins, 1 to SCENE_COUNT (End::unknown: 0)
    // End::never: the sample of the last mark met; from there on the show stays in scene
    // `scenes` while the song repeats.
    int64_t settled_sample = 0;
};

// Scans "vyssa.xm" in the current directory.
ShowPlan plan_show();

// The machine time at which the show, its song starting at 0, has gone past `sample`: the end
// of the frame that holds it (the show's length, for its end sample).
platform::Ticks show_time(int64_t sample);

// "206.816": seconds with three decimals, or as many more (up to ten) as it takes to tell
// `ticks` from `other` when three would print them alike.
std::string seconds_text(platform::Ticks ticks, platform::Ticks other);

// One sentence on where a show that never ends stands: "the song never ends the show, which
// stays in scene 5 (sphere_scene_2) from 12.345 s on".
std::string never_ending(const ShowPlan& plan);

// The output sample (from 0 at the song's start) at which the show ends; nothing when it never
// does or the module cannot be read.
std::optional<int64_t> show_end_sample();

// The number of frames the whole show takes when its song starts at `song_start` and reaches
// the end position at `end_sample`: frames 0 up to the one that holds that sample.
int64_t show_frames(platform::Ticks song_start, int64_t end_sample);
