#include "frame_output.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "platform/screen.h"
#include "tools/command_line/command_line.h"
#include "tools/formats/frame_folder.h"
#include "tools/formats/png_writer.h"
#include "tools/headless/frame_hash.h"
#include "tools/headless/stop_signals.h"

namespace {

constexpr const char* NAME = "greytide-virtual";

void say(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", NAME, line.c_str());
}

Result<> standard_output_failure(int error) {
    return {FileFault::cannot_write,
            std::string("cannot write standard output: ") + std::strerror(error)};
}

}  // namespace

Result<> FrameOutput::open(const RunnerOptions& options, LaterPart* later) {
    options_ = options;
    if (later != nullptr && later->started()) later_ = later;
    if (later_ != nullptr && later_->in_child()) {
        hash_path_ = "-";
        if (!options.hash_file.empty()) hashes_ = later_->hashes();
    } else if (options.hash_file == "-") {
        hash_path_ = options.hash_file;  // "-", copied: GCC 12 warns on = "-" (-Wrestrict)
        hashes_ = stdout;
#ifndef __EMSCRIPTEN__
        // The hashes keep the standard output the runner was given, and the presentation's
        // text goes to standard error, so that a pipe of hashes holds hash lines only. (The
        // web build's C library cannot copy a descriptor: there both share standard output.)
        std::fflush(stdout);
        const int fd = dup(STDOUT_FILENO);
        hashes_ = fd < 0 ? nullptr : fdopen(fd, "w");
        if (hashes_ == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
            return standard_output_failure(errno);
#endif
    } else if (!options.hash_file.empty()) {
        hash_path_ = std::filesystem::absolute(options.hash_file).string();
        TRY(hash_file_.open(hash_path_));
        hashes_ = hash_file_.file();
    }
    if (!options.png_folder.empty()) {
        png_folder_ = std::filesystem::absolute(options.png_folder).string();
        TRY(make_frame_folder(png_folder_));
    }
    // Pictures go through the second thread. Hashes alone do not: copying a frame costs the
    // show's thread more than hashing it (docs/figures.md).
    if (!png_folder_.empty()) {
        queue_ = std::make_unique<FrameQueue>(
            [this](int64_t number, const platform::DisplayState& display) {
                return write_frame(number, display);
            });
    }
    return {};
}

FrameOutput::~FrameOutput() {
    // A run that ended in finish() has written out already; this leaves nothing open.
    if (queue_) static_cast<void>(queue_->finish());
    static_cast<void>(write_out());
}

Result<> FrameOutput::hash_failed() {
    const int error = errno;
    hashes_ = nullptr;
    if (hash_path_ == "-") return standard_output_failure(error);
    return hash_file_.finish(error);
}

Taken FrameOutput::take_frame(const platform::Frame& frame) {
    if (later_ != nullptr) later_->at_frame(frame.number);
    next_frame_ = frame.number + 1;
    if (range_.contains(frame.number) && in_range_++ % options_.every == 0) {
        const Result<> taken =
            queue_ ? queue_->push(frame) : write_frame(frame.number, frame.display);
        if (!taken.ok()) {
            if (queue_) {
                static_cast<void>(drain());
            } else {
                say(taken.text());
            }
            return Taken::failed;
        }
    }
    const bool range_ended = range_.end() && next_frame_ >= *range_.end();
    return range_ended ? Taken::complete : Taken::more;
}

Result<> FrameOutput::drain() {
    if (!queue_) return {};
    const Result<> written = queue_->finish();
    if (!written.ok() && !failure_said_) {
        failure_said_ = true;
        say(written.text());
    }
    return written;
}

Result<> FrameOutput::write_frame(int64_t number, const platform::DisplayState& display) {
    // The picture first: a frame whose picture cannot be written gets no hash line.
    if (!png_folder_.empty()) {
        platform::screen_to_rgb(display, rgb_.data());
        const std::string path = png_folder_ + "/" + png_name(number);
        const FileResult written =
            write_png(path, rgb_.data(), platform::DISPLAY_WIDTH, platform::DISPLAY_HEIGHT);
        if (!written.ok()) {
            png_folder_.clear();
            return {written.fault(), written.text() + " (the frames before it are complete)"};
        }
    }
    if (hashes_ != nullptr &&
        std::fprintf(hashes_, "%" PRId64 " %016" PRIx64 "\n", number, frame_hash(display)) < 0) {
        return hash_failed();
    }
    return {};
}

Result<> FrameOutput::join_later_part(RunEnd& end) {
    const Result<LaterPart::Joined> joined = later_->join();
    if (!joined.ok()) return {joined.fault(), joined.text()};
    if (joined->stopped_by != 0) {
        end = {RunEndCause::signal, signal_status(joined->stopped_by), joined->stopped_by,
               end.frame, true};
        return {};
    }
    if (hashes_ != nullptr && !later_->copy_hashes(hashes_)) return hash_failed();
    later_->copy_text();
    end = {RunEndCause::program, joined->status, 0, later_->split() - 1, true};
    return {};
}

int FrameOutput::finish(const RunEnd& run_end) {
    RunEnd end = run_end;
    // A frame that failed leaves the hash lines of those before it to be put in place.
    const bool drained = drain().ok();
    Result<> joined;
    if (later_ != nullptr && !later_->in_child()) {
        const bool at_split = end.cause == RunEndCause::output && end.status == STATUS_DONE &&
                              end.frame + 1 == later_->split();
        if (drained && at_split) {
            joined = join_later_part(end);
        } else {
            later_->stop();
        }
    }
    if (!joined.ok()) {
        say(joined.text());
        if (hashes_ != nullptr && hash_path_ != "-") static_cast<void>(hash_file_.finish(EIO));
        hashes_ = nullptr;
        return failure_status(Tool::headless);
    }
    const Result<> written = write_out();
    if (!written.ok()) {
        say(written.text());
        return failure_status(Tool::headless);
    }
    if (!drained) return failure_status(Tool::headless);
    if (end.cause == RunEndCause::signal) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "%s: stopped by %s at frame %lld; the output up to there is complete\n", NAME,
                     stop_signal_name(end.signal), static_cast<long long>(end.frame));
    }
    return end.status;
}

Result<> FrameOutput::write_out() {
    if (hashes_ == nullptr) return {};
    if (hash_path_ != "-") {
        hashes_ = nullptr;
        return hash_file_.finish();
    }
    if (std::fflush(hashes_) != 0) return hash_failed();
    // Standard output itself is closed with the process (and checked then); a copy of it is
    // closed here.
    std::FILE* hashes = hashes_;
    hashes_ = nullptr;
    if (hashes != stdout && std::fclose(hashes) != 0) return standard_output_failure(errno);
    return {};
}
