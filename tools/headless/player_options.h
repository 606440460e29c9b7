// The command line of the player, greytide: where it runs and where in the show it starts.
//
//   --dir DIR     play the show from the files in DIR (its vyssa.xm and data/)
//   --from TIME   start at TIME: seconds ("107.5") or minutes and seconds ("1:47", "1:47.250")
//   --scene N     start on the first frame of scene N, 1 to 11
//   --help, --version
//
// With none of them the player plays the whole show in the current folder, as it always did.
// A bad option or value, a time past the show's end, or a folder without the show's files
// gives one line "greytide: REASON" on standard error and STATUS_USAGE.
#pragma once

#include <optional>
#include <string>

#include "platform/machine.h"

struct PlayerOptions {
    std::string directory;                // "" = the current folder
    std::optional<platform::Ticks> from;  // a machine time (the song starts at 0)
    int scene = 0;                        // 1..SCENE_COUNT, or 0
    bool starts_late() const { return from.has_value() || scene != 0; }
};

// "107.5" or "1:47.250" (minutes, then seconds below 60) to ticks, rounded to the nearest
// tick; false for anything else (a sign, an exponent, an empty part, a time past 1e6 s).
bool parse_show_time(const char* text, platform::Ticks& ticks);

// Reads the command line. Nothing when the player is to run; else the status to exit with at
// once: 0 after --help or --version, STATUS_USAGE after one line on standard error.
std::optional<int> parse_player_options(int argc, char** argv, PlayerOptions& options);

// Enters the folder and checks it holds the show's files (vyssa.xm and a data folder, names
// matched as the player matches them), and that a --from time lies within the show (when the
// module can be read: otherwise the player's own message for it follows). Nothing when the
// player is to run; else STATUS_USAGE after one line on standard error.
std::optional<int> enter_player_folder(const PlayerOptions& options);
