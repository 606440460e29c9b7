#include "frame_output.h"

#include <unistd.h>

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

}  // namespace

bool FrameOutput::open(const RunOptions& options) {
    options_ = options;
    if (options.hash_file == "-") {
        hash_path_ = "-";
        hashes_ = stdout;
#ifndef __EMSCRIPTEN__
        // The hashes keep the standard output the runner was given, and the presentation's
        // text goes to standard error, so that a pipe of hashes holds hash lines only. (The
        // web build's C library cannot copy a descriptor: there both share standard output.)
        std::fflush(stdout);
        const int fd = dup(STDOUT_FILENO);
        hashes_ = fd < 0 ? nullptr : fdopen(fd, "w");
        if (hashes_ == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            say(std::string("cannot write standard output: ") + std::strerror(errno));
            return false;
        }
#endif
    } else if (!options.hash_file.empty()) {
        hash_path_ = std::filesystem::absolute(options.hash_file).string();
        const FileResult opened = hash_file_.open(hash_path_);
        if (!opened.ok()) {
            say(opened.text());
            return false;
        }
        hashes_ = hash_file_.file();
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
    hashes_ = nullptr;
    if (hash_path_ == "-") {
        say(std::string("cannot write standard output: ") + std::strerror(error));
    } else {
        say(hash_file_.finish(error).text());
    }
    return false;
}

bool FrameOutput::take(const platform::Frame& frame) {
    next_frame_ = frame.number + 1;
    if (!range_.contains(frame.number)) return true;
    if (in_range_++ % options_.every != 0) return true;
    // The picture first: a frame whose picture cannot be written gets no hash line.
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
    if (hashes_ != nullptr && std::fprintf(hashes_, "%" PRId64 " %016" PRIx64 "\n", frame.number,
                                           frame_hash(frame.display)) < 0) {
        return hash_failed();
    }
    return true;
}

bool FrameOutput::finish() {
    if (hashes_ == nullptr) return true;
    if (hash_path_ != "-") {
        hashes_ = nullptr;
        const FileResult finished = hash_file_.finish();
        if (!finished.ok()) say(finished.text());
        return finished.ok();
    }
    if (std::fflush(hashes_) != 0) return hash_failed();
    // Standard output itself is closed with the process (and checked then); a copy of it is
    // closed here.
    std::FILE* hashes = hashes_;
    hashes_ = nullptr;
    if (hashes != stdout && std::fclose(hashes) != 0) {
        say(std::string("cannot write standard output: ") + std::strerror(errno));
        return false;
    }
    return true;
}
