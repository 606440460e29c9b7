/*
 * Reads the player's command line, then checks before the show starts that the chosen folder holds
 * a show and that a late start falls inside it; it also builds the text shown while running ahead.
 * parse_player_options fills PlayerOptions first, and enter_player_folder must come after it,
 * since it changes into --dir and reads the song there. Both return std::nullopt to mean go on, or
 * else the status to exit with: 0 after --help or --version, or STATUS_USAGE after one line on
 * standard error.
 */
#include "tools/greytide/player_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// Callers return this result as it stands, so every refusal exits with the usage status.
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
    // With the error code, a name that cannot be checked counts as not a folder instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) return true;
    // A folder that cannot be listed gives no entries, so the answer is then false.
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        if (strcasecmp(entry.path().filename().c_str(), name) == 0 && entry.is_directory(error)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<int> parse_player_options(int argc, char** argv, PlayerOptions& options) {
    CommandLine line;
    if (const std::optional<std::string> reason =
            read_command_line(Program::player, false, argc, argv, line)) {
        return bad(*reason);
    }
    if (line.help) {
        usage();
        return 0;
    }
    if (line.version) {
        print_version(PLAYER_NAME);
        return 0;
    }
    // An option given twice keeps its last value, since each one overwrites.
    for (const GivenOption& given : line.options) {
        if (given.is("--dir")) options.directory = given.value.text;
        if (given.is("--from")) options.from = given.value.ticks;
        if (given.is("--scene")) options.scene = static_cast<int>(given.value.number);
    }
    // A scene of 0 means none was chosen; the player takes no end time, so none is passed.
    if (const auto reason = check_show_range(options.scene != 0, options.from, std::nullopt))
        return bad(*reason);
    return std::nullopt;
}

std::optional<int> enter_player_folder(const PlayerOptions& options) {
    // errno is read straight after the failed chdir, before any other call can change it.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
        return bad("cannot enter " + shown_argument(options.directory) + ": " +
                   std::strerror(errno));
    const std::string where =
        options.directory.empty() ? "the current folder" : shown_argument(options.directory);
    // The song is opened only to see that it can be found, and it is closed at once.
    std::FILE* song = platform::open_dos_file(assets::SONG);
    if (song != nullptr) std::fclose(song);
    const bool data = folder_present("data");
    // With both missing this reads "… holds no show: no vyssa.xm and no data folder"; with only
    // the folder missing, "… holds no show: no data folder".
    if (song == nullptr || !data) {
        return bad(where + " holds no show: " +
                   (song == nullptr ? std::string("no vyssa.xm") : std::string("")) +
                   (song == nullptr && !data ? " and " : "") + (data ? "" : "no data folder"));
    }
    // When the song cannot say where the show ends, the start is accepted. A start equal to the
    // end is also refused, since no frame follows it.
    if (options.from) {
        if (const std::optional<int64_t> end = show_end_sample()) {
            const platform::Ticks show_end = show_frames(0, *end) * platform::TICKS_PER_RETRACE;
            if (*options.from >= show_end) {
                // snprintf cuts the message to fit 120 bytes rather than overrunning.
                char text[120];
                std::snprintf(text, sizeof text,
                              "--from %.3f s is past the show's end (it lasts %.3f s)",
                              static_cast<double>(*options.from) / platform::TICKS_PER_SECOND,
                              static_cast<double>(show_end) / platform::TICKS_PER_SECOND);
                return bad(text);
            }
        }
    }
    return std::nullopt;
}

namespace {

double seconds_of(platform::Ticks ticks) {
    return static_cast<double>(ticks) / static_cast<double>(platform::TICKS_PER_SECOND);
}

}  // namespace

std::string start_text(const StartPoint& start) {
    // A start given as a time is shown as a clock time, and a start given as a scene as, for
    // example, "scene 3".
    return start.time ? clock_time(seconds_of(*start.time))
                      : "scene " + std::to_string(start.scene);
}

std::string run_ahead_text(const RunAheadProgress& progress) {
    return "running ahead to " + start_text(progress.start) + " (" +
           clock_minutes(seconds_of(progress.now)) + ")";
}
