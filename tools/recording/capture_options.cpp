#include "tools/recording/capture_options.h"

#include <cstdio>
#include <string>

#include "platform/screen.h"
#include "tools/command_line/command_line.h"

namespace {

// At most this many bytes of RGB a picture, so that the pictures a recording holds while they
// wait for the encoder or the PNG writers stay within memory.
constexpr long MAX_PICTURE_BYTES = 64L << 20;
// The 4:3 screen: 320x200 pixels were 5:6 (width:height) on a 4:3 tube.
constexpr int ASPECT_X = 5;
constexpr int ASPECT_Y = 6;

constexpr const char* USAGE_HEAD =
    "usage: greytide-capture OUT [OPTION]...\n"
    "Records the presentation: one picture a refresh (70.086 a second) and the song.\n"
    "  OUT.mp4            H.264 and AAC (needs ffmpeg)\n"
    "  OUT.mkv            lossless: PNG pictures and FLAC sound (needs ffmpeg)\n"
    "  OUT (no extension) a new or empty folder of PNG frames and audio.wav\n"
    "A TIME is seconds (107.5) or minutes and seconds (1:47.5).\n"
    "\n";

}  // namespace

std::optional<int> parse_capture_options(int argc, char** argv, CaptureOptions& options) {
    const char* name = tool_name(HeadlessTool::capture);
    CommandLine line;
    if (const auto status =
            read_run_command_line(HeadlessTool::capture, argc, argv, line, options.run))
        return status;
    if (answered_help_or_version(line, Program::recorder, name, USAGE_HEAD)) return 0;
    if (line.operands.size() > 1)
        return usage_error(name, "more than one output: " + shown_argument(line.operands[1]));
    if (!line.operands.empty()) options.output = line.operands[0];
    bool pacing_given = false;
    for (const GivenOption& given : line.options) {
        if (given.is("--scale")) options.scale = given.value.number;
        if (given.is("--aspect")) options.aspect = true;
        if (given.is("--ffmpeg")) options.ffmpeg = given.value.text;
        if (given.is("--fps")) options.rate = given.value.rate;
        if (given.is("--pacing")) {
            options.pacing = given.value.pacing;
            pacing_given = true;
        }
    }
    if (pacing_given && !options.rate) {
        return usage_error(name,
                           "--pacing paces the pictures of --fps: without --fps each "
                           "picture is one of the show's frames");
    }
    return std::nullopt;
}

namespace {

// "60" or "60000/1001", as --fps was given.
std::string fps_text(const FrameRate& rate) {
    const std::string frames = std::to_string(rate.frames);
    return rate.seconds == 1 ? frames : frames + "/" + std::to_string(rate.seconds);
}

}  // namespace

std::optional<int> capture_target_from_options(const CaptureOptions& options, CaptureTarget& target,
                                               std::optional<CapturePacer>& pacer) {
    const char* name = tool_name(HeadlessTool::capture);
    if (options.output.empty()) return usage_error(name, "no output named");
    const std::optional<CaptureFormat> format = format_of_path(options.output);
    if (!format) {
        return usage_error(
            name, "cannot write " + shown_argument(options.output) + ": " + WRITTEN_FORMATS);
    }
    target.path = options.output;
    target.format = *format;
    target.scale.x_factor = static_cast<int>(options.scale) * (options.aspect ? ASPECT_X : 1);
    target.scale.y_factor = static_cast<int>(options.scale) * (options.aspect ? ASPECT_Y : 1);
    const long width = static_cast<long>(target.scale.x_factor) * platform::DISPLAY_WIDTH;
    const long height = static_cast<long>(target.scale.y_factor) * platform::DISPLAY_HEIGHT;
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE ||
        width * height * 3 > MAX_PICTURE_BYTES) {
        return usage_error(name, "pictures of " + std::to_string(width) + "x" +
                                     std::to_string(height) + " are too large (at most " +
                                     std::to_string(MAX_PICTURE_SIDE) + " pixels a side and " +
                                     std::to_string(MAX_PICTURE_BYTES >> 20) + " MB of RGB)");
    }
    if (options.rate) {
        target.frame_rate =
            std::to_string(options.rate->frames) + "/" + std::to_string(options.rate->seconds);
        pacer.emplace(options.pacing, *options.rate);
    }
    const size_t waiting = pictures_for_sound_packets(target);
    if (options.rate && format_needs_ffmpeg(target.format) &&
        waiting * static_cast<size_t>(width * height * 3) > MAX_BYTES_WAITING) {
        // Each value is good alone: one line, as for a range the show does not hold.
        std::fprintf(stderr,
                     "%s: --fps %s with pictures of %ldx%ld: the %zu pictures made while ffmpeg "
                     "waits for its sound would hold more than %zu MB (choose a lower --fps or "
                     "--scale)\n",
                     name, fps_text(*options.rate).c_str(), width, height, waiting,
                     MAX_BYTES_WAITING >> 20);
        return STATUS_USAGE;
    }
    return std::nullopt;
}
