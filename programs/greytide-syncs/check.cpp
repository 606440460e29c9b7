// check: the show's scenes followed through a module (tools/sync_plan/show_follow.h), printed as a
// table with every way the show would stall or end early.
#include <cstdio>

#include "music/xm_reader.h"
#include "programs/greytide-syncs/syncs.h"
#include "tools/command_line/option_values.h"
#include "tools/sync_plan/show_follow.h"
#include "tools/sync_plan/song_play.h"

// Plays without loudness, follows the scenes and prints them. It returns FAILED only when the show
// would not reach its end; problems alone still give 0.
int check_command(const std::string& module_path, double seconds) {
    XmSong song;
    SongPlay play;
    if (const int status = read_and_play(module_path, seconds, false, song, play)) return status;

    std::printf("%s: %s, %s; the first %g s of the song played\n", module_path.c_str(),
                counted(song.song_length, "position").c_str(),
                counted(song.channels, "channel").c_str(), seconds);
    std::printf("   scene                starts                           ends\n");
    const ShowFollow show = follow_show(song, play, seconds);
    // One line per scene, numbered from 1. A scene that never ends prints "never" in the end
    // column.
    for (size_t s = 0; s < show.scenes.size(); ++s) {
        const SceneSpan& span = show.scenes[s];
        std::printf("%2zu %-20s %s  %-20s  ", s + 1, span.scene, clock_time(span.start).c_str(),
                    song_place(span.start_row).c_str());
        if (span.ends) {
            std::printf("%s  %s\n", clock_time(span.end).c_str(), song_place(span.end_row).c_str());
        } else {
            std::printf("never\n");
        }
    }
    if (show.reaches_end) {
        std::printf("The show ends at %s, %s.\n", clock_time(show.end).c_str(),
                    song_place(show.end_row).c_str());
        // The wait at front() is the one printed as the longest.
        if (!show.key_waits.empty()) {
            const KeyWait& longest = show.key_waits.front();
            // The tail text names either the end or the position and row of the next value. Its
            // temporary string lives until printf returns, so its c_str() stays valid for the
            // call.
            std::printf(
                "A key ends the show at the next sync value: the longest wait is %.2f s, from "
                "%s%s.\n",
                longest.length(), clock_time(longest.from).c_str(),
                longest.to_end ? " to the end"
                               : (" to the value at position " + std::to_string(longest.position) +
                                  " row " + std::to_string(longest.row))
                                     .c_str());
        }
    }
    // Problems are printed whether or not the end is reached; only reaching the end decides the
    // status.
    for (const std::string& problem : show.problems) std::printf("problem: %s\n", problem.c_str());
    if (!show.reaches_end) {
        std::printf("The show would not reach its end.\n");
        return FAILED;
    }
    // Picks the closing line by whether any problem was printed above.
    std::printf(show.problems.empty() ? "The module carries the show to its end.\n"
                                      : "The module carries the show to its end, with the "
                                        "problems above.\n");
    return 0;
}
