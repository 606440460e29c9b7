#include "frame_output.h"

#include <cinttypes>
#include <filesystem>

#include "platform/screen.h"
#include "tools/lib/png_writer.h"

uint64_t picture_hash(const uint8_t* rgb, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ rgb[i]) * 0x100000001b3ULL;
    return hash;
}

bool FrameOutput::open(const RunOptions& options) {
    options_ = options;
    if (options.hash_file == "-") {
        hashes_ = stdout;
    } else if (!options.hash_file.empty()) {
        hashes_ = std::fopen(options.hash_file.c_str(), "w");
        if (hashes_ == nullptr) {
            std::fprintf(stderr, "greytide-virtual: cannot write %s\n", options.hash_file.c_str());
            return false;
        }
    }
    if (!options.png_folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.png_folder, error);
        if (error) {
            std::fprintf(stderr, "greytide-virtual: cannot make %s\n", options.png_folder.c_str());
            return false;
        }
    }
    return true;
}

FrameOutput::~FrameOutput() {
    finish();
}

void FrameOutput::take(const platform::Frame& frame) {
    using platform::TICKS_PER_RETRACE;
    const platform::Ticks start = frame.time - TICKS_PER_RETRACE;
    if (start < options_.from || (options_.to && frame.time > *options_.to)) return;
    if (in_range_++ % options_.every != 0) return;
    if (hashes_ == nullptr && options_.png_folder.empty()) return;

    platform::screen_to_rgb(frame.display, rgb_.data());
    if (hashes_ != nullptr) {
        std::fprintf(hashes_, "%" PRId64 " %016" PRIx64 "\n", frame.number,
                     picture_hash(rgb_.data(), rgb_.size()));
    }
    if (!options_.png_folder.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06" PRId64 ".png", frame.number);
        const std::string path = options_.png_folder + "/" + name;
        if (!write_png(path, rgb_.data(), platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT)) {
            std::fprintf(stderr, "greytide-virtual: cannot write %s\n", path.c_str());
        }
    }
}

void FrameOutput::finish() {
    if (hashes_ == nullptr) return;
    if (hashes_ == stdout) {
        std::fflush(stdout);
    } else {
        std::fclose(hashes_);
    }
    hashes_ = nullptr;
}
