// The commands of greytide-syncs. Each returns the program's exit status: STATUS_DONE, or
// FAILED after one line on standard error (a file that cannot be read or written, a bad module
// or cue file), or, for check, when the show would not reach its end.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/xm_reader.h"
#include "tools/command_line/command_line.h"
#include "tools/sync_plan/show_follow.h"
#include "tools/sync_plan/song_play.h"

constexpr const char* PROGRAM = "greytide-syncs";
constexpr int FAILED = failure_status(Tool::syncs);
constexpr double DEFAULT_SECONDS = 600;  // of the song played to time values and follow scenes
// The most that may be played: an hour, about 1 s of work and 1 MB of row starts, where a
// million seconds took minutes and grew without bound.
constexpr int MAX_SECONDS = 3600;

struct ListOptions {
    double seconds = DEFAULT_SECONDS;
    bool zero_values = true;  // false: leave out the cues whose value is 0
};

int list_command(const std::string& module_path, const ListOptions& options);
int write_command(const std::string& cues_path, const std::string& module_path,
                  const std::string& out_path);
int strip_command(const std::string& module_path, const std::string& out_path);
int check_command(const std::string& module_path, double seconds);
// Draws the chart into OUT_PATH, a PNG or SVG picture by its name's end.
int chart_command(const std::string& module_path, const std::string& out_path, double seconds);
bool chart_format_known(const std::string& out_path);

// Helpers shared by the commands. Each reports its failure on standard error itself.
// A file is read whole, up to the music kit's limit for a module (XM_MAX_FILE_SIZE).
bool read_file(const std::string& path, std::vector<uint8_t>& bytes);
// Reads a module as the player does: what it cannot load, no command takes.
bool read_module(const std::string& path, std::vector<uint8_t>& bytes, XmSong& song);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// One line "greytide-syncs: <where>: <what>" on standard error; returns FAILED.
int fail(const std::string& where, const std::string& what);
// Reads MODULE and plays its first `seconds` (with its loudness when asked); 0, or FAILED after
// one line on standard error (a file that cannot be read, a bad module, a song that plays no
// row).
int read_and_play(const std::string& module_path, double seconds, bool loudness, XmSong& song,
                  SongPlay& play);
