#include "tools/headless/run_options.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/timeline.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/option_values.h"

namespace {

constexpr const char* RUNNER_USAGE =
    "usage: greytide-virtual [OPTION]...\n"
    "Runs the presentation on the virtual machine: no window, no sound device, the same frames\n"
    "on every computer. The exit status is the presentation's own; 124 after --time-limit.\n"
    "\n"
    "  --hashes FILE      one line per frame taken: its number and a 64-bit hash (- = stdout)\n"
    "  --png DIR          one PNG file per frame taken, DIR/frame-NNNNNN.png (DIR new or empty)\n"
    "  --every N          take every Nth frame of the range only\n"
    "  --time-limit SEC   end the run at the first retrace past SEC seconds, status 124\n";

constexpr const char* CAPTURE_USAGE =
    "usage: greytide-capture OUT [OPTION]...\n"
    "Records the presentation: one picture a refresh (70.086 a second) and the song.\n"
    "  OUT.mp4            H.264 and AAC (needs ffmpeg)\n"
    "  OUT.mkv            lossless: PNG pictures and FLAC sound (needs ffmpeg)\n"
    "  OUT (no extension) a new or empty folder of PNG frames and audio.wav\n"
    "\n"
    "  --scale N          each pixel becomes N x N\n"
    "  --aspect           the 4:3 shape of the screen: each pixel 5 wide and 6 high\n"
    "  --ffmpeg PROGRAM   the ffmpeg to use (default: ffmpeg on PATH)\n"
    "  --fps N[/D]        N (or N/D) pictures a second, paced from the show's frames\n"
    "  --pacing WAY       with --fps: blend (the frames each picture overlaps, mixed; the\n"
    "                     default) or nearest (the frame under each picture's middle)\n";

constexpr const char* SHARED_USAGE =
    "  --from SEC, --to SEC   only the frames shown within that time\n"
    "  --scenes A[-B]     only scenes A to B (1 to 11)\n"
    "  --key SEC          a key press at that time (repeatable)\n"
    "  --no-hicolor       the hi-colour mode is missing\n"
    "  --dir DIR          where the presentation runs (its files); default: here\n"
    "  --help, --version\n";

struct OptionSpec {
    const char* name;
    bool takes_value;
    bool runner;
    bool capture;
};

constexpr OptionSpec OPTIONS[] = {
    {"--key", true, true, true},     {"--no-hicolor", false, true, true},
    {"--dir", true, true, true},     {"--from", true, true, true},
    {"--to", true, true, true},      {"--scenes", true, true, true},
    {"--hashes", true, true, false}, {"--png", true, true, false},
    {"--every", true, true, false},  {"--time-limit", true, true, false},
    {"--scale", true, false, true},  {"--aspect", false, false, true},
    {"--ffmpeg", true, false, true}, {"--fps", true, false, true},
    {"--pacing", true, false, true},
};

const OptionSpec* find_option(HeadlessTool tool, const std::string& name) {
    for (const OptionSpec& entry : OPTIONS) {
        if (name == entry.name && (tool == HeadlessTool::runner ? entry.runner : entry.capture))
            return &entry;
    }
    return nullptr;
}

// "N" or "N-M", scenes counted from 1.
bool parse_scenes(const std::string& text, int& first, int& last) {
    const size_t dash = text.find('-');
    long a = 0;
    long b = 0;
    if (!parse_whole(text.substr(0, dash).c_str(), 1, SCENE_COUNT, a)) return false;
    b = a;
    if (dash != std::string::npos && !parse_whole(text.substr(dash + 1).c_str(), a, SCENE_COUNT, b))
        return false;
    first = static_cast<int>(a);
    last = static_cast<int>(b);
    return true;
}

}  // namespace

const char* tool_name(HeadlessTool tool) {
    return tool == HeadlessTool::runner ? "greytide-virtual" : "greytide-capture";
}

std::optional<int> parse_run_options(HeadlessTool tool, int argc, char** argv,
                                     RunOptions& options) {
    const char* name = tool_name(tool);
    const bool capture = tool == HeadlessTool::capture;
    options.tool = tool;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::fputs(capture ? CAPTURE_USAGE : RUNNER_USAGE, stdout);
            std::fputs(SHARED_USAGE, stdout);
            return 0;
        }
        if (option == "--version") {
            print_version(name);
            return 0;
        }
        if (capture && (option.empty() || option[0] != '-')) {
            if (!options.output.empty())
                return usage_error(name, "more than one output: " + option);
            options.output = option;
            continue;
        }
        const OptionSpec* entry = find_option(tool, option);
        if (entry == nullptr) return usage_error(name, "unknown option " + option);
        if (!entry->takes_value) {
            if (option == "--no-hicolor") options.hicolor_missing = true;
            if (option == "--aspect") options.aspect = true;
            continue;
        }
        if (i + 1 >= argc) return usage_error(name, "missing value after " + option);
        const std::string value = argv[++i];
        const std::string bad = "bad value for " + option + ": " + value;
        platform::Ticks ticks = 0;
        const bool names_a_file =
            option == "--dir" || option == "--hashes" || option == "--png" || option == "--ffmpeg";
        if (names_a_file && value.empty()) {
            return usage_error(name, "bad value for " + option + ": the name is empty");
        }
        if (option == "--dir") {
            options.directory = value;
        } else if (option == "--hashes") {
            options.hash_file = value;
        } else if (option == "--png") {
            options.png_folder = value;
        } else if (option == "--ffmpeg") {
            options.ffmpeg = value;
        } else if (option == "--fps") {
            // Checked by the recorder with the rest of its target (capture_options.h).
            options.fps = value;
        } else if (option == "--pacing") {
            const std::optional<platform::Pacing> way = platform::pacing_from_name(value);
            if (!way || *way == platform::Pacing::exact)
                return usage_error(name, bad + " (blend or nearest)");
            options.pacing = *way;
        } else if (option == "--every") {
            if (!parse_whole(value.c_str(), 1, LONG_MAX, options.every))
                return usage_error(name, bad);
        } else if (option == "--scale") {
            if (!parse_whole(value.c_str(), 1, MAX_PICTURE_SIDE, options.scale))
                return usage_error(name, bad);
        } else if (option == "--scenes") {
            if (!parse_scenes(value, options.first_scene, options.last_scene))
                return usage_error(name, bad + " (scenes are 1 to 11, A-B with A <= B)");
        } else {
            if (!parse_seconds(value.c_str(), ticks))
                return usage_error(name, bad + " (seconds, 0 to 1000000)");
            if (option == "--key") options.key_presses.push_back(ticks);
            if (option == "--from") options.from = ticks;
            if (option == "--to") options.to = ticks;
            if (option == "--time-limit") options.time_limit = ticks;
        }
    }
    if (options.first_scene != 0 && (options.from || options.to))
        return usage_error(name, "--scenes and --from/--to cannot be combined");
    if (options.to && *options.to <= options.from.value_or(0))
        return usage_error(name, "--to must come after --from");
    return std::nullopt;
}
