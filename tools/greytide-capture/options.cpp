#include "options.h"

#include <cstdio>
#include <string>

#include "core/timeline.h"
#include "platform/screen.h"
#include "tools/lib/option_values.h"

namespace {

constexpr const char* USAGE =
    "usage: greytide-capture OUT [--scale N] [--aspect] [--from SECONDS] [--to SECONDS]\n"
    "                        [--scenes FIRST[-LAST]] [--key SECONDS]... [--no-hicolor]\n"
    "                        [--dir DIR] [--ffmpeg PROGRAM]\n"
    "  OUT.mp4: H.264 and AAC; OUT.mkv: lossless PNG and FLAC (both through ffmpeg);\n"
    "  any other name: a folder of PNG frames and audio.wav.\n"
    "  --scale N: each pixel N x N; --aspect: the 4:3 shape of the screen, 1600x1200 for N = 1.\n";

constexpr int MAX_PICTURE_SIDE = 8192;  // what encoders and players still take
// The 4:3 screen: 320x200 pixels were 5:6 (width:height) on a 4:3 tube.
constexpr int ASPECT_X = 5;
constexpr int ASPECT_Y = 6;

bool fail(const std::string& reason) {
    std::fprintf(stderr, "%sgreytide-capture: %s\n", USAGE, reason.c_str());
    return false;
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

bool parse_capture_options(int argc, char** argv, CaptureOptions& options) {
    long scale = 1;
    bool aspect = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--no-hicolor") {
            options.hicolor_missing = true;
            continue;
        }
        if (option == "--aspect") {
            aspect = true;
            continue;
        }
        if (option.empty() || option[0] != '-') {
            if (!options.output.empty()) return fail("more than one output: " + option);
            options.output = option;
            continue;
        }
        const bool known = option == "--scale" || option == "--from" || option == "--to" ||
                           option == "--scenes" || option == "--key" || option == "--dir" ||
                           option == "--ffmpeg";
        if (!known) return fail("unknown option " + option);
        if (i + 1 >= argc) return fail("missing value after " + option);
        const char* value = argv[++i];
        platform::Ticks ticks = 0;
        if (option == "--scale") {
            if (!parse_whole(value, 1, MAX_PICTURE_SIDE, scale))
                return fail("bad --scale " + std::string(value));
        } else if (option == "--scenes") {
            if (!parse_scenes(value, options.first_scene, options.last_scene))
                return fail("bad --scenes " + std::string(value) + " (scenes are 1 to 11)");
        } else if (option == "--dir") {
            options.directory = value;
        } else if (option == "--ffmpeg") {
            options.ffmpeg = value;
        } else {
            if (!parse_seconds(value, ticks)) return fail("bad time for " + option + ": " + value);
            if (option == "--key") options.key_presses.push_back(ticks);
            if (option == "--from") options.from = ticks;
            if (option == "--to") options.to = ticks;
        }
    }
    if (options.output.empty()) return fail("no output named");
    if (options.first_scene != 0 && (options.from || options.to))
        return fail("--scenes and --from/--to cannot be combined");
    if (options.from && options.to && *options.to <= *options.from)
        return fail("--to must come after --from");
    options.format = format_of_path(options.output);
    options.scale.x_factor = static_cast<int>(scale) * (aspect ? ASPECT_X : 1);
    options.scale.y_factor = static_cast<int>(scale) * (aspect ? ASPECT_Y : 1);
    if (static_cast<long>(options.scale.x_factor) * platform::DISPLAY_WIDTH > MAX_PICTURE_SIDE ||
        static_cast<long>(options.scale.y_factor) * platform::DISPLAY_HEIGHT > MAX_PICTURE_SIDE)
        return fail("pictures would be larger than " + std::to_string(MAX_PICTURE_SIDE) +
                    " pixels a side");
    return true;
}
