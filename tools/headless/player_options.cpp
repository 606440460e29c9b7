#include "tools/headless/player_options.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/assets.h"
#include "common/exit_status.h"
#include "core/timeline.h"
#include "platform/files.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/option_values.h"
#include "tools/headless/show_length.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* PLAYER = "greytide";

std::optional<int> bad(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", PLAYER, reason.c_str());
    return STATUS_USAGE;
}

void usage() {
    std::printf(
        "usage: greytide [--dir DIR] [--from TIME | --scene N]\n"
        "\n"
        "Plays the show from the files in the current folder (vyssa.xm and data/).\n"
        "\n"
        "  --dir DIR     play the files in DIR instead\n"
        "  --from TIME   start at TIME into the show: seconds (107.5) or m:ss.sss (1:47.5)\n"
        "  --scene N     start on the first frame of scene N (1 to %d)\n"
        "  --help        this text;  --version  the program's version\n"
        "\n"
        "A late start runs the show from its beginning on a virtual clock, muted, up to that\n"
        "moment, then carries on in the window with sound. See man greytide.\n",
        SCENE_COUNT);
}

// The folder entry that stands for `name` in the current folder: the name as written, else
// one that matches it case-insensitively (as the player opens its files).
bool folder_present(const char* name) {
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) return true;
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
    std::error_code error;
    fs::path entry = assets::SONG;
    if (!fs::exists(fs::symlink_status(entry, error))) {
        entry.clear();
        for (const auto& candidate : fs::directory_iterator(".", error)) {
            const fs::path name = candidate.path().filename();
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
    std::FILE* song = std::fopen(entry.c_str(), "rb");
    if (song == nullptr) return "cannot read " + name + ": " + std::strerror(errno);
    std::fclose(song);
    return "";
}

}  // namespace

bool parse_show_time(const char* text, platform::Ticks& ticks) {
    // Digits, a point and one colon only: no sign, exponent or hexadecimal that strtod takes.
    if (std::strspn(text, "0123456789.:") != std::strlen(text)) return false;
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) return parse_seconds(text, ticks);
    const std::string minutes_text(text, colon);
    long minutes = 0;
    platform::Ticks seconds = 0;
    if (!parse_whole(minutes_text.c_str(), 0, 1000000 / 60, minutes) ||
        !parse_seconds(colon + 1, seconds) || seconds >= 60 * platform::TICKS_PER_SECOND) {
        return false;
    }
    ticks = minutes * 60 * platform::TICKS_PER_SECOND + seconds;
    return true;
}

std::optional<int> parse_player_options(int argc, char** argv, PlayerOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            usage();
            return 0;
        }
        if (option == "--version") {
            print_version(PLAYER);
            return 0;
        }
        if (option != "--dir" && option != "--from" && option != "--scene")
            return bad("unknown option '" + option + "' (see man greytide)");
        if (i + 1 == argc) return bad(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--dir") {
            options.directory = value;
        } else if (option == "--from") {
            platform::Ticks ticks = 0;
            if (!parse_show_time(value, ticks)) {
                return bad(std::string("bad time '") + value +
                           "': seconds (107.5) or minutes and seconds (1:47.5)");
            }
            options.from = ticks;
        } else {
            long scene = 0;
            if (!parse_whole(value, 1, SCENE_COUNT, scene))
                return bad(std::string("no scene '") + value + "': the show has scenes 1 to 11");
            options.scene = static_cast<int>(scene);
        }
    }
    if (options.from && options.scene != 0) return bad("--from and --scene: choose one");
    return std::nullopt;
}

std::optional<int> enter_player_folder(const PlayerOptions& options) {
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
        return bad("cannot enter " + options.directory + ": " + std::strerror(errno));
    const std::string where = options.directory.empty() ? "the current folder" : options.directory;
    const std::string song = song_fault();
    const bool data = folder_present("data");
    if (!song.empty() || !data) {
        return bad(where + " holds no show: " + song + (!song.empty() && !data ? " and " : "") +
                   (data ? "" : "no data folder"));
    }
    if (!options.starts_late()) return std::nullopt;
    // Where the song takes the show: a start it never reaches would run ahead for ever.
    const ShowPlan plan = plan_show();
    if (plan.end == ShowPlan::End::unknown) return std::nullopt;
    if (options.scene > plan.scenes) {
        return bad("--scene " + std::to_string(options.scene) + ": " +
                   (plan.end == ShowPlan::End::never
                        ? never_ending(plan)
                        : "the show has " + std::to_string(plan.scenes) + " scenes"));
    }
    if (!options.from) return std::nullopt;
    const platform::Ticks from = *options.from;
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
    if (from >= settled) {
        return bad("--from " + seconds_text(from, settled) + " s: " + never_ending(plan) +
                   "; choose an earlier time");
    }
    return std::nullopt;
}
