/*
 * Writes PNG pictures on one thread per hardware thread, fed through a bounded queue that a single
 * mutex and condition variable guard. add copies a picture and blocks while the queue is full.
 * Workers take jobs in order, compress them without the lock, and record the lowest-numbered
 * failure. finish sets closing_, joins the workers once the queue is empty, and deletes every
 * picture numbered after the first failure.
 */
#include "tools/recording/capture_png_writers.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "tools/formats/png_writer.h"
#include "tools/recording/capture_output.h"

namespace {

constexpr size_t JOBS_PER_WORKER = 4;
constexpr size_t QUEUED_BYTES = 128u << 20;  // large pictures: fewer queued

}  // namespace

PngWriters::PngWriters(std::string folder, size_t picture_bytes) : folder_(std::move(folder)) {
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    // Takes the smaller of the per-worker cap and the byte cap: 8 workers with 320x200x3 pictures
    // give min(32, 134217728 / 192000 = 699) = 32 jobs.
    limit_ =
        std::max<size_t>(1, std::min<size_t>(workers * JOBS_PER_WORKER,
                                             QUEUED_BYTES / std::max<size_t>(1, picture_bytes)));
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

PngWriters::~PngWriters() {
    static_cast<void>(finish());
}

bool PngWriters::add(int64_t number, const uint8_t* rgb, int width, int height) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A failure also wakes a blocked add, so it returns false and does not wait forever.
    changed_.wait(lock, [this] { return queue_.size() < limit_ || !error_.empty(); });
    if (!error_.empty()) return false;
    // finish deletes pictures up to this number.
    last_added_ = std::max(last_added_, number);
    queue_.push_back({number, width, height,
                      std::vector<uint8_t>(rgb, rgb + static_cast<size_t>(width) * height * 3)});
    changed_.notify_all();
    return true;
}

void PngWriters::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
        // A worker returns only once closing_ is set and the queue is empty, so every queued job
        // is written before the join.
        if (queue_.empty()) return;
        const Job job = std::move(queue_.front());
        queue_.pop_front();
        // Taking a job frees a place for an add that is waiting.
        changed_.notify_all();
        lock.unlock();
        const std::string path = folder_ + "/" + png_name(job.number);
        // A recording has thousands of pictures: the fastest compression, about a third
        // larger than the default and three times as fast.
        const FileResult written =
            write_png(path, job.rgb.data(), job.width, job.height, Z_BEST_SPEED);
        lock.lock();
        // Workers finish out of order, so only a lower number replaces the recorded failure.
        if (!written.ok() && (failed_ < 0 || job.number < failed_)) {
            failed_ = job.number;
            error_ = written.text() + "; the frames before it are complete";
            changed_.notify_all();
        }
    }
}

Result<> PngWriters::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    // Pictures after the first that failed may have been written by other workers: a gap in
    // the frames would pass unseen, so they go.
    for (int64_t n = failed_ + 1; failed_ >= 0 && n <= last_added_; ++n) {
        // The result is ignored, so a picture that was never written does not matter here.
        std::remove((folder_ + "/" + png_name(n)).c_str());
    }
    if (!error_.empty()) return {FileFault::cannot_write, error_};
    return {};
}
