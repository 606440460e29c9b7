// Writes a recording's PNG pictures on worker threads, one a core. Compressing the pictures is
// nearly all the cost of the folder format, and each picture is a file of its own, so the work
// spreads over every core while the presentation runs on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"

class PngWriters {
  public:
    // Pictures of `picture_bytes` bytes of RGB go into `folder` as png_name(number).
    PngWriters(std::string folder, size_t picture_bytes);
    PngWriters(const PngWriters&) = delete;
    PngWriters& operator=(const PngWriters&) = delete;
    ~PngWriters();

    // Queues a copy of picture `number` (`width` x `height` RGB), waiting while the queue is
    // full. False once any picture could not be written.
    bool add(int64_t number, const uint8_t* rgb, int width, int height);
    // Waits until every queued picture is written; fails as the first picture that was not
    // written. Then the folder holds the pictures before it, and none after it.
    [[nodiscard]] Result<> finish();

  private:
    struct Job {
        int64_t number;
        int width;
        int height;
        std::vector<uint8_t> rgb;
    };
    void work();

    std::string folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    size_t limit_;  // jobs queued at most: a few a worker, so memory stays small
    bool closing_ = false;
    std::string error_;        // the failure of the first picture that failed, as its text
    int64_t failed_ = -1;      // that picture's number
    int64_t last_added_ = -1;  // the highest number queued
    std::vector<std::thread> threads_;
};
