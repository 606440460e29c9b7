// The length of the show, known before it runs: the presentation ends in the frame in which its
// last scene sees the song reach SHOW_END_POSITION, so a silent scan of the module with the
// music kit's own player (a quarter of a second for the default song) gives the sample at
// which that happens, and with the machine time at which the song starts, the frame count.
// This is what a recording's progress bar counts towards; nothing else depends on it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

// The output sample (from 0 at the song's start) at which the song first reaches
// SHOW_END_POSITION or a later order position, read from "vyssa.xm" in the current directory;
// nothing when the module cannot be read or does not get there within an hour.
std::optional<int64_t> show_end_sample();

// The number of frames the whole show takes when its song starts at `song_start` and reaches
// the end position at `end_sample`: frames 0 up to the one that holds that sample.
int64_t show_frames(platform::Ticks song_start, int64_t end_sample);
