#include "tools/lib/capture_png_writers.h"

#include <zlib.h>

#include <algorithm>

#include "tools/lib/capture_output.h"
#include "tools/lib/png_writer.h"

namespace {

constexpr size_t JOBS_PER_WORKER = 4;

}  // namespace

PngWriters::PngWriters(std::string folder) : folder_(std::move(folder)) {
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    limit_ = workers * JOBS_PER_WORKER;
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

PngWriters::~PngWriters() {
    std::string error;
    finish(error);
}

bool PngWriters::add(int64_t number, const uint8_t* rgb, int width, int height) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < limit_ || !error_.empty(); });
    if (!error_.empty()) return false;
    queue_.push_back({number, width, height,
                      std::vector<uint8_t>(rgb, rgb + static_cast<size_t>(width) * height * 3)});
    changed_.notify_all();
    return true;
}

void PngWriters::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
        if (queue_.empty()) return;
        const Job job = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        lock.unlock();
        const std::string path = folder_ + "/" + png_name(job.number);
        // A recording has thousands of pictures: the fastest compression, about a third
        // larger than the default and three times as fast.
        const bool written = write_png(path, job.rgb.data(), job.width, job.height, Z_BEST_SPEED);
        lock.lock();
        if (!written && error_.empty()) {
            error_ = "cannot write " + path;
            changed_.notify_all();
        }
    }
}

bool PngWriters::finish(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    error = error_;
    return error_.empty();
}
