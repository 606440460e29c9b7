// Where the runner puts the frames it takes: hashes, PNG files, or nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "platform/virtual_machine.h"

// FNV-1a, 64 bits, of a frame's RGB picture: equal pictures hash equal, whatever mode showed
// them.
uint64_t picture_hash(const uint8_t* rgb, size_t size);

class FrameOutput {
  public:
    // False, with a message on standard error, if a file or folder cannot be made.
    bool open(const RunOptions& options);
    ~FrameOutput();
    // Every frame the machine hands over; takes those the options ask for.
    void take(const platform::Frame& frame);
    // Writes out what is buffered; safe to call more than once.
    void finish();

  private:
    RunOptions options_;
    std::FILE* hashes_ = nullptr;
    long in_range_ = 0;  // frames seen so far within the time range
    std::vector<uint8_t> rgb_ = std::vector<uint8_t>(platform::SCREEN_RGB_BYTES);
};
