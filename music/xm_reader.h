// The kit's own reading of an XM module: it checks the file, collects the sync values (effect
// W) of every row, and makes the copy of the file that the player gets.
//
// The player library plays W as an arpeggio, so the copy has every W cell blanked (effect and
// parameter set to 0, which plays nothing; the layout and length of the file stay the same).
// The copy also makes two song-end rules explicit: a position jump (Bxx) past the last order
// goes to the restart position, and a restart position past the last order is 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

constexpr int XM_MAX_CHANNELS = 64;
constexpr int XM_MAX_ROWS = 256;
constexpr int XM_MAX_PATTERNS = 256;
constexpr int XM_MAX_INSTRUMENTS = 128;
// The largest module file the kit reads, in bytes: 256 MB, far above any real module (the
// default one is under 1 MB; sample data makes the bulk of any XM file).
constexpr uint64_t XM_MAX_FILE_SIZE = uint64_t{256} << 20;

// The sync values of one row in channel order: `count` bytes at `values`.
struct SyncValues {
    const uint8_t* values;
    int count;
};

struct XmSong {
    int channels = 0;
    int song_length = 0;  // orders, 1..256
    int restart = 0;  // restart position as the player uses it (0 when the file's is past the end)
    std::array<uint8_t, 256> order{};  // pattern number of every order position
    std::vector<int> pattern_rows;     // 1..256 rows, one entry a pattern
    // Sync values of pattern p, row r: values[row_first[pattern_row0[p] + r]] up to
    // values[row_first[pattern_row0[p] + r + 1]]. row_first ends with values.size().
    std::vector<uint32_t> pattern_row0;
    std::vector<uint32_t> row_first;
    std::vector<uint8_t> values;
    std::vector<uint8_t> player_copy;  // the file for the player: W blanked, jumps in range

    // The sync values of `row` of `pattern`; none when the pair is outside the song.
    SyncValues syncs(int pattern, int row) const;
};

// Reads the XM file in `data` (`size` bytes) into `song`. Fails with bad_content when the file
// is not a valid XM 0x0104 module, the text being the kit's words for the fault ("Unexpected
// end of module file"). Nothing is read outside the `size` bytes.
FileResult read_xm(const uint8_t* data, size_t size, XmSong& song);
