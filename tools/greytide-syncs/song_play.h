// A module played through the music kit's mixer (muted), row by row: when each row starts and
// each sync value sounds, as the kit delivers them to the presentation.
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

struct SongPlay {
    std::vector<RowStart> rows;  // every row start in playing order (repeats of a row included)
    std::vector<SoundedValue> values;
};

// Plays the first `seconds` of `song`; a failure carries the kit's text.
[[nodiscard]] Result<> play_song(const XmSong& song, double seconds, SongPlay& play);
