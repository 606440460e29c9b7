// list: the module's sync values in the cue-file format, in song order (position, row, then
// channel), each with its tracker spelling and the time it first sounds as its comment.
#include <cstdio>
#include <map>
#include <utility>

#include "music/xm_reader.h"
#include "programs/greytide-syncs/syncs.h"
#include "tools/command_line/option_values.h"
#include "tools/formats/sync_cues.h"
#include "tools/sync_plan/show_follow.h"
#include "tools/sync_plan/song_play.h"

// Plays the song only to time its rows. The listing then walks every position's pattern rows,
// whether played or not, so a value that is never reached still prints, marked "not played".
int list_command(const std::string& module_path, const ListOptions& options) {
    std::vector<uint8_t> bytes;
    XmSong song;
    if (!read_module(module_path, bytes, song)) return FAILED;
    SongPlay play;
    const Result<> played = play_song(song, options.seconds, play);
    if (!played.ok()) return fail(module_path, played.text());

    // The first time each position and row starts.
    std::map<std::pair<int, int>, double> first_start;
    // try_emplace keeps the first start of each position and row. If position 3 row 0 starts at
    // 12.5 s and again at 80 s after a loop, 12.5 s stays.
    for (const RowStart& r : play.rows) first_start.try_emplace({r.position, r.row}, r.seconds);

    std::printf("# %s: %s, %s; times from the first %g s of the song\n", module_path.c_str(),
                counted(song.song_length, "position").c_str(),
                counted(song.channels, "channel").c_str(), options.seconds);
    std::printf("# position row value   # effect, when it first sounds\n");
    for (int position = 0; position < song.song_length; ++position) {
        const int pattern = song.order[position];
        // Positions that share a pattern list that pattern's values once under each position.
        for (int row = 0; row < song.pattern_rows[pattern]; ++row) {
            const SyncValues values = song.syncs(pattern, row);
            for (int k = 0; k < values.count; ++k) {
                const int value = values.values[k];
                // Values of 0 are left out only with --no-zero.
                if (value == 0 && !options.zero_values) continue;
                // snprintf cuts the comment at 64 bytes instead of writing past it. W%02X prints
                // the value as two hex digits, so 10 gives W0A.
                char comment[64];
                const auto at = first_start.find({position, row});
                if (at == first_start.end()) {
                    std::snprintf(comment, sizeof comment, "W%02X not played", value);
                } else {
                    std::snprintf(comment, sizeof comment, "W%02X at %s", value,
                                  clock_time(at->second).c_str());
                }
                std::printf("%s\n", format_cue(position, row, value, comment).c_str());
            }
        }
    }
    return 0;
}
