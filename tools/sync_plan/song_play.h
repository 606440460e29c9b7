// A module played through the music kit's mixer, row by row: when each row starts and each sync
// value sounds, as the kit delivers them to the presentation, and, when asked, how loud the song
// is along the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "music/xm_reader.h"

struct RowStart {
    double seconds;  // from the start of the song
    int position;
    int pattern;
    int row;
};

struct SoundedValue {
    double seconds;
    int position;
    int row;
    uint8_t value;
};

// The loudness is measured over steps of this many stereo frames (20 ms at 44100 Hz).
constexpr int LOUDNESS_FRAMES = 882;

struct SongPlay {
    std::vector<RowStart> rows;  // every row start in playing order (repeats of a row included)
    std::vector<SoundedValue> values;
    // With loudness asked for: the root mean square of both channels over each step of
    // LOUDNESS_FRAMES, as a fraction of full scale (0 silent, 1 a full-scale square wave).
    std::vector<float> loudness;
};

// Plays the first `seconds` of `song`, muted unless `loudness`; a failure carries the kit's text.
[[nodiscard]] Result<> play_song(const XmSong& song, double seconds, SongPlay& play,
                                 bool loudness = false);
