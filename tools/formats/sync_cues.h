// Sync cue files: the sync values (effect W) of a module as plain text, one cue a line.
//
//   # the title flashes as the drums come in
//   0 48 1    # flash
//   1 63 1
//
// A cue is three whole decimal numbers separated by blanks: the song (order) position, the row
// within that position's pattern, and the value 0..255. Anything after '#' is a comment, and
// the comment of a cue line is its purpose. Blank lines and comment lines are skipped. Several
// cues on one position and row are delivered in the order of their lines; cues of different
// rows may stand in any order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

struct SyncCue {
    int position = 0;  // order position, 0..255
    int row = 0;       // row of the pattern at that position, 0..255
    uint8_t value = 0;
    std::string purpose;  // the line's comment, without '#' and outer blanks
    int line = 0;         // line number in the file, from 1 (0: not from a file)
};

// Parses cue text into `cues`, in line order. Lines end with "\n", "\r\n" or "\r", and a
// UTF-8 byte-order mark at the start is skipped. The first bad line fails (bad_content) with
// "line N: <reason>", which shows the field it quotes with its control bytes as \xNN and cut
// when long.
[[nodiscard]] Result<> parse_cues(std::string_view text, std::vector<SyncCue>& cues);

// `cues` ordered by position and row; cues of one row keep their order.
std::vector<SyncCue> cues_in_song_order(std::vector<SyncCue> cues);

// One cue as a line of a cue file, without the newline: "P R V", then "  # comment" when
// `comment` is not empty.
std::string format_cue(int position, int row, int value, std::string_view comment);
