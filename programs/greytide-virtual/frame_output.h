// Where the runner puts the frames it takes: hashes, PNG files, or nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/virtual_machine.h"
#include "programs/greytide-virtual/runner_options.h"
#include "tools/formats/file_writer.h"
#include "tools/headless/frame_queue.h"
#include "tools/headless/frame_range.h"
#include "tools/headless/headless_run.h"
#include "tools/headless/later_part.h"

class FrameOutput : public RunOutput {
  public:
    // Opens the hash file and makes the PNG folder, by absolute names (the runner makes them
    // so before it enters --dir); fails with one line. Hashes to standard output ("-") get
    // it to themselves: from here on the process's other standard output (the presentation's
    // lines) goes to standard error.
    // With a split run (tools/headless/later_part.h), in the child: the hash lines go to the
    // part's memory file; in the parent: the part is joined at finish.
    [[nodiscard]] Result<> open(const RunnerOptions& options, LaterPart* later = nullptr);
    ~FrameOutput();

    void set_first_frame(int64_t first) override { range_.set_first(first, next_frame_); }
    void set_end_frame(int64_t end) override { range_.set_end(end); }

    // Every frame the machine hands over; takes those the options ask for (its picture, then
    // its hash line); with pictures, written on a second thread (FrameQueue). Failed after one line
    // on standard error when an output cannot be written (seen a few frames after the one that
    // failed, or at finish): the hash file is then left as it was before the run (it is
    // replaced only when finished), and the PNG files before the failing one are complete,
    // each with its hash line. Complete once the range has ended: no frame to come would be
    // taken.
    Taken take_frame(const platform::Frame& frame) override;
    // Writes out what is buffered and puts the hash file in place (a failure as take_frame's),
    // and after a stop signal says up to which frame the output is complete. A part that ended
    // at the split is followed by the later part's hashes and text, and its status is the
    // later part's.
    int finish(const RunEnd& end) override;

  private:
    // The frame's picture and hash line, as the options ask (on the queue's thread).
    Result<> write_frame(int64_t number, const platform::DisplayState& display);
    // Waits for the queue's thread to write every frame taken; its first failure, said once.
    Result<> drain();
    // The hash output has failed (errno says why): it is closed, the hash file left as it was.
    Result<> hash_failed();
    // Writes out what is buffered; safe to call more than once. Fails as take_frame().
    Result<> write_out();
    // At the split: waits for the later part and takes its output; `end` becomes the whole
    // run's end. Fails as take_frame().
    Result<> join_later_part(RunEnd& end);

    RunnerOptions options_;
    std::string hash_path_;   // absolute, or "-"
    std::string png_folder_;  // absolute
    FileReplacement hash_file_;
    std::FILE* hashes_ = nullptr;  // to the hash file, or to the process's standard output
    FrameRange range_;
    int64_t next_frame_ = 0;
    long in_range_ = 0;  // frames seen so far within the range
    std::vector<uint8_t> rgb_ = std::vector<uint8_t>(platform::SCREEN_RGB_BYTES);
    // Made by open() when pictures are written; the fields above that write_frame uses
    // (the outputs, rgb_) are its thread's until it has finished.
    std::unique_ptr<FrameQueue> queue_;
    bool failure_said_ = false;
    LaterPart* later_ = nullptr;
};
