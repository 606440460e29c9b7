#include "tools/headless/run_options.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/timeline.h"
#include "platform/screen.h"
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

// A picture at most this many pixels a side, which encoders and players still take ...
constexpr long MAX_PICTURE_SIDE = 8192;
// ... and at most this many bytes of RGB, so that the pictures a recording holds while they
// wait for the encoder or the PNG writers stay within memory.
constexpr long MAX_PICTURE_BYTES = 64L << 20;
// The 4:3 screen: 320x200 pixels were 5:6 (width:height) on a 4:3 tube.
constexpr int ASPECT_X = 5;
constexpr int ASPECT_Y = 6;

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
    long scale = 1;
    bool aspect = false;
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
            if (option == "--aspect") aspect = true;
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
            FrameRate rate;
            if (!parse_frame_rate(value, rate))
                return usage_error(name, bad + " (N or N/D frames a second, 1 to 1000)");
            options.frame_rate = rate;
        } else if (option == "--pacing") {
            const std::optional<platform::Pacing> way = platform::pacing_from_name(value);
            if (!way || *way == platform::Pacing::exact)
                return usage_error(name, bad + " (blend or nearest)");
            options.pacing = *way;
        } else if (option == "--every") {
            if (!parse_whole(value.c_str(), 1, LONG_MAX, options.every))
                return usage_error(name, bad);
        } else if (option == "--scale") {
            if (!parse_whole(value.c_str(), 1, MAX_PICTURE_SIDE, scale))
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
    if (!capture) return std::nullopt;

    if (options.output.empty()) return usage_error(name, "no output named");
    const std::optional<CaptureFormat> format = format_of_path(options.output);
    if (!format) {
        return usage_error(name, "cannot write " + options.output + ": " + WRITTEN_FORMATS);
    }
    options.format = *format;
    options.scale.x_factor = static_cast<int>(scale) * (aspect ? ASPECT_X : 1);
    options.scale.y_factor = static_cast<int>(scale) * (aspect ? ASPECT_Y : 1);
    const long width = static_cast<long>(options.scale.x_factor) * platform::DISPLAY_WIDTH;
    const long height = static_cast<long>(options.scale.y_factor) * platform::DISPLAY_HEIGHT;
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE ||
        width * height * 3 > MAX_PICTURE_BYTES) {
        return usage_error(name, "pictures of " + std::to_string(width) + "x" +
                                     std::to_string(height) + " are too large (at most " +
                                     std::to_string(MAX_PICTURE_SIDE) + " pixels a side and " +
                                     std::to_string(MAX_PICTURE_BYTES >> 20) + " MB of RGB)");
    }
    return std::nullopt;
}
