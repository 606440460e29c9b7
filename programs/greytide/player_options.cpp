/*
 * Checks the player's command line and the folder it runs in before any window opens.
 * parse_player_options reads the options, answers help and version, and checks the start range on
 * its own; enter_player_folder then enters the folder, looks for the song and the data folder the
 * way the player matches names, and measures a late start against the show's plan. Each refusal is
 * one line on standard error and STATUS_USAGE, through bad(). The two text helpers at the end word
 * the progress of running ahead.
 */
#include "programs/greytide/player_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/assets.h"
#include "common/exit_status.h"
#include "core/timeline.h"
#include "platform/files.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/option_table.h"
#include "tools/command_line/option_values.h"
#include "tools/headless/show_length.h"

namespace {

// Returns the usage status so that callers can return bad(...) straight as their optional result.
std::optional<int> bad(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", PLAYER_NAME, reason.c_str());
    return STATUS_USAGE;
}

void usage() {
    std::printf(
        "usage: greytide [--dir DIR] [--from TIME | --scene N]\n"
        "\n"
        "Plays the show from the files in the current folder (vyssa.xm and data/).\n"
        "\n"
        "%s"
        "\n"
        "A late start runs the show from its beginning on a virtual clock, muted, up to\n"
        "that moment, then carries on in the window with sound. See man greytide.\n",
        options_help(Program::player).c_str());
}

// The folder entry that stands for `name` in the current folder: the name as written, else
// one that matches it case-insensitively (as the player opens its files).
bool folder_present(const char* name) {
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) return true;
    // When the exact name is not a folder, each entry of the current folder is compared ignoring
    // case; if the folder cannot be listed, the error-code iterator yields nothing and the answer
    // is false.
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        if (strcasecmp(entry.path().filename().c_str(), name) == 0 && entry.is_directory(error)) {
            return true;
        }
    }
    return false;
}

// Why the show's module cannot be opened in the current folder, found as the player finds it
// (the name as written, else one that matches it ignoring case); empty when it can.
std::string song_fault() {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path entry = assets::SONG;
    // symlink_status finds a link even when its target is gone, so such an entry is reported by
    // the checks below rather than as a missing song.
    if (!fs::exists(fs::symlink_status(entry, error))) {
        entry.clear();
        for (const auto& candidate : fs::directory_iterator(".", error)) {
            const fs::path name = candidate.path().filename();
            // Among several case variants, the smallest name is kept, so the choice does not
            // depend on the order the folder is listed in.
            if (strcasecmp(name.c_str(), assets::SONG) == 0 && (entry.empty() || name < entry))
                entry = name;
        }
    }
    const std::string name = assets::SONG;
    if (entry.empty()) return "no " + name;
    const fs::file_status status = fs::status(entry, error);
    if (error) return "cannot read " + name + ": " + error.message();
    if (fs::is_directory(status)) return name + " is a folder";
    if (!fs::is_regular_file(status)) return name + " is not a regular file";
    // Opening and closing the file shows that it can be read with the process's permissions, which
    // the status checks cannot tell.
    std::FILE* song = std::fopen(entry.c_str(), "rb");
    if (song == nullptr) return "cannot read " + name + ": " + std::strerror(errno);
    std::fclose(song);
    return "";
}

}  // namespace

std::optional<int> parse_player_options(int argc, char** argv, PlayerOptions& options) {
    CommandLine line;
    if (const std::optional<std::string> reason =
            read_command_line(Program::player, false, argc, argv, line)) {
        return bad(*reason);
    }
    // Help is looked at before version, so with both given only the usage is printed.
    if (line.help) {
        usage();
        return 0;
    }
    if (line.version) {
        print_version(PLAYER_NAME);
        return 0;
    }
    for (const GivenOption& given : line.options) {
        if (given.is("--dir")) options.directory = given.value.text;
        if (given.is("--from")) options.from = given.value.ticks;
        if (given.is("--scene")) options.scene = static_cast<int>(given.value.number);
    }
    // Runs before the folder is known; limits that need the song's plan are checked later, in
    // enter_player_folder.
    if (const auto reason = check_show_range(options.scene != 0, options.from, std::nullopt))
        return bad(*reason);
    return std::nullopt;
}

std::optional<int> enter_player_folder(const PlayerOptions& options) {
    // The folder is entered first, so every check below looks in it; errno from chdir gives the
    // reason.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
        return bad("cannot enter " + shown_argument(options.directory) + ": " +
                   std::strerror(errno));
    const std::string where =
        options.directory.empty() ? "the current folder" : shown_argument(options.directory);
    const std::string song = song_fault();
    const bool data = folder_present("data");
    // Both faults go on one line: with neither present, the song's fault, then " and ", then "no
    // data folder"; with only one missing, no joining word.
    if (!song.empty() || !data) {
        return bad(where + " holds no show: " + song + (!song.empty() && !data ? " and " : "") +
                   (data ? "" : "no data folder"));
    }
    // A start from the beginning needs no plan, so the song is only analysed for a late start.
    if (!options.from && options.scene == 0) return std::nullopt;
    // Where the song takes the show: a start it never reaches would run ahead for ever.
    const ShowPlan plan = plan_show();
    // With the end unknown nothing can be measured, so the start is let through unchecked.
    if (plan.end == ShowPlan::End::unknown) return std::nullopt;
    // A scene past the plan's count is refused; for a show that never ends, never_ending words the
    // reason instead of a count.
    if (options.scene > plan.scenes) {
        return bad("--scene " + std::to_string(options.scene) + ": " +
                   (plan.end == ShowPlan::End::never
                        ? never_ending(plan)
                        : "the show has " + std::to_string(plan.scenes) + " scenes"));
    }
    if (!options.from) return std::nullopt;
    const platform::Ticks from = *options.from;
    // With a known end, a time at or past it is refused: a show ending at 200 s refuses --from 200
    // and runs --from 199.9.
    if (plan.end == ShowPlan::End::at) {
        const platform::Ticks show_end = show_time(plan.end_sample);
        if (from >= show_end) {
            return bad("--from " + seconds_text(from, show_end) +
                       " s is past the show's end (it lasts " + seconds_text(show_end, from) +
                       " s)");
        }
        return std::nullopt;
    }
    // The show goes on, but from the settling on it only stays in one scene: no start there
    // is worth running ahead to for ever.
    const platform::Ticks settled = show_time(plan.settled_sample);
    // Same rule against the settling time: there the show only stays in one scene, so running
    // ahead could never arrive.
    if (from >= settled) {
        return bad("--from " + seconds_text(from, settled) + " s: " + never_ending(plan) +
                   "; choose an earlier time");
    }
    return std::nullopt;
}

namespace {

// Ticks as seconds: 2 * TICKS_PER_SECOND ticks give 2.0.
double seconds_of(platform::Ticks ticks) {
    return static_cast<double>(ticks) / static_cast<double>(platform::TICKS_PER_SECOND);
}

}  // namespace

std::string start_text(const StartPoint& start) {
    // A time, when present, names the start; otherwise the scene number does.
    return start.time ? clock_time(seconds_of(*start.time))
                      : "scene " + std::to_string(start.scene);
}

std::string run_ahead_text(const RunAheadProgress& progress) {
    // The clock so far is shown in minutes and seconds after the target.
    return "running ahead to " + start_text(progress.start) + " (" +
           clock_minutes(seconds_of(progress.now)) + ")";
}
