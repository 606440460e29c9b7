// The command line of the player, greytide: where it runs and where in the show it starts.
// Its options are rows of the option table (tools/command_line/option_table.h), read by the
// same parsers as the tools':
//
//   --dir DIR     play the show from the files in DIR (its vyssa.xm and data/)
//   --from TIME   start at TIME: seconds ("107.5") or minutes and seconds ("1:47", "1:47.250")
//   --scene N     start on the first frame of scene N, 1 to 11 (also spelt --scenes)
//   --help, --version
//
// With none of them the player plays the whole show in the current folder, as it always did.
// A bad option or value, a time past the show's end, or a folder without the show's files
// gives one line "greytide: REASON" on standard error and STATUS_USAGE.
#pragma once

#include <optional>
#include <string>

#include "core/run_ahead.h"
#include "platform/machine.h"

struct PlayerOptions {
    std::string directory;                // "" = the current folder
    std::optional<platform::Ticks> from;  // a machine time (the song starts at 0)
    int scene = 0;                        // 1..SCENE_COUNT, or 0
    bool starts_late() const { return from.has_value() || scene != 0; }
};

// The name the player goes by in its messages.
constexpr const char* PLAYER_NAME = "greytide";

// Reads the command line. Nothing when the player is to run; else the status to exit with at
// once: 0 after --help or --version (printed on standard output), STATUS_USAGE after one line
// on standard error.
std::optional<int> parse_player_options(int argc, char** argv, PlayerOptions& options);

// Enters the folder and checks it holds the show's files (vyssa.xm and a data folder, names
// matched as the player matches them), and that a --from time lies within the show (when the
// module can be read: otherwise the player's own message for it follows). Nothing when the
// player is to run; else STATUS_USAGE after one line on standard error.
std::optional<int> enter_player_folder(const PlayerOptions& options);

// The start point as the progress names it: "1:47.000" or "scene 9".
std::string start_text(const StartPoint& start);
// What the progress of running ahead says, the same in the window's title, on a terminal and
// in the page: "running ahead to 1:47.000 (0:53)", or "running ahead to scene 9 (0:53)".
std::string run_ahead_text(const RunAheadProgress& progress);
