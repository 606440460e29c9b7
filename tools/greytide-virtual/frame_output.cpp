#include "frame_output.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "platform/screen.h"
#include "tools/formats/png_writer.h"
#include "tools/headless/frame_hash.h"
#include "tools/recording/capture_output.h"

namespace {

constexpr const char* NAME = "greytide-virtual";

void say(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", NAME, line.c_str());
}

// Removes a hash file cut short by a failed write, and says so. Only a plain file: a name such
// as /dev/full is left alone.
std::string remove_partial(const std::string& path) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code) || !std::filesystem::remove(path, code))
        return "";
    return " (removed)";
}

}  // namespace

bool FrameOutput::open(const RunOptions& options) {
    options_ = options;
    if (options.hash_file == "-") {
        hash_path_ = "-";
        hashes_ = stdout;
    } else if (!options.hash_file.empty()) {
        hash_path_ = std::filesystem::absolute(options.hash_file).string();
        hashes_ = std::fopen(hash_path_.c_str(), "w");
        if (hashes_ == nullptr) {
            say("cannot write " + options.hash_file + ": " + std::strerror(errno));
            return false;
        }
    }
    if (!options.png_folder.empty()) {
        png_folder_ = std::filesystem::absolute(options.png_folder).string();
        std::string error;
        if (!make_frame_folder(png_folder_, error)) {
            say(error);
            return false;
        }
    }
    return true;
}

FrameOutput::~FrameOutput() {
    finish();
}

bool FrameOutput::hash_failed() {
    const int error = errno;
    if (hashes_ != stdout) {
        std::fclose(hashes_);
        say("cannot write " + hash_path_ + ": " + std::strerror(error) +
            remove_partial(hash_path_));
    } else {
        say(std::string("cannot write standard output: ") + std::strerror(error));
    }
    hashes_ = nullptr;
    return false;
}

bool FrameOutput::take(const platform::Frame& frame) {
    next_frame_ = frame.number + 1;
    if (!range_.contains(frame.number)) return true;
    if (in_range_++ % options_.every != 0) return true;
    if (hashes_ != nullptr && std::fprintf(hashes_, "%" PRId64 " %016" PRIx64 "\n", frame.number,
                                           frame_hash(frame.display)) < 0) {
        return hash_failed();
    }
    if (!png_folder_.empty()) {
        platform::screen_to_rgb(frame.display, rgb_.data());
        const std::string path = png_folder_ + "/" + png_name(frame.number);
        const FileResult written =
            write_png(path, rgb_.data(), platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT);
        if (!written.ok()) {
            png_folder_.clear();
            say(written.text() + " (the frames before it are complete)");
            return false;
        }
    }
    return true;
}

bool FrameOutput::finish() {
    if (hashes_ == nullptr) return true;
    if (std::fflush(hashes_) != 0) return hash_failed();
    if (hashes_ != stdout && std::fclose(hashes_) != 0) {
        const int error = errno;
        hashes_ = nullptr;
        say("cannot write " + hash_path_ + ": " + std::strerror(error) +
            remove_partial(hash_path_));
        return false;
    }
    hashes_ = nullptr;
    return true;
}
