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

}  // namespace

std::optional<int> capture_target_from_options(const RunOptions& options, CaptureTarget& target,
                                               std::optional<CapturePacer>& pacer) {
    const char* name = tool_name(HeadlessTool::capture);
    if (options.output.empty()) return usage_error(name, "no output named");
    const std::optional<CaptureFormat> format = format_of_path(options.output);
    if (!format) {
        return usage_error(name, "cannot write " + options.output + ": " + WRITTEN_FORMATS);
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
    if (!options.fps.empty()) {
        FrameRate rate;
        if (!parse_frame_rate(options.fps, rate)) {
            return usage_error(name, "bad value for --fps: " + options.fps +
                                         " (N or N/D frames a second, 1 to 1000)");
        }
        target.frame_rate = std::to_string(rate.frames) + "/" + std::to_string(rate.seconds);
        pacer.emplace(options.pacing, rate);
    }
    const size_t waiting = pictures_for_sound_packets(target);
    if (format_needs_ffmpeg(target.format) &&
        waiting * static_cast<size_t>(width * height * 3) > MAX_BYTES_WAITING) {
        // Each value is good alone: one line, as for a range the show does not hold.
        std::fprintf(stderr,
                     "%s: --fps %s with pictures of %ldx%ld: the %zu pictures made while ffmpeg "
                     "waits for its sound would hold more than %zu MB (choose a lower --fps or "
                     "--scale)\n",
                     name, options.fps.c_str(), width, height, waiting, MAX_BYTES_WAITING >> 20);
        return STATUS_USAGE;
    }
    return std::nullopt;
}
