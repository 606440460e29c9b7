// A long run on both cores: the runner's range is cut at one frame, the split. This process
// runs the show up to the split as before; a child process, forked before either has run any
// of it, runs it from the split on as a late start does (the run ahead makes no picture that
// the frames after it do not read, core/run_ahead.h), and so gives the frames a whole run gives
// there. The child's hash lines and the text the show prints after the frame before the split
// are kept in memory files; this process appends them to its own outputs, in order, once its
// part has ended, and exits with the child's status, which is the whole run's. The split lies
// where both parts take about as long: the run ahead costs SKIP_COST of what drawing costs.
//
// Only Linux (memory files, the child ended with its parent) with two processors or more to
// run on; elsewhere, and when a run has key presses, a time limit, no hi-colour mode, a scene
// range, or no known end, the run is one part.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/result.h"
#include "tools/headless/run_options.h"
#include "tools/headless/show_length.h"

class LaterPart {
  public:
    // What the run ahead costs a frame, as a share of what drawing one costs, taken as even
    // over the show (measured: drawing the default show's first 132 s costs the CPU time of
    // running ahead to 132 s and drawing the remaining 75 s, 1.18 s and 1.16 s).
    static constexpr double SKIP_COST = 0.4;
    // Shorter ranges are run in one part: the child's start costs more than it saves.
    static constexpr int64_t LEAST_FRAMES = 2100;

    // The frame to split a run of `options` at, for the show `plan` tells of, where one frame
    // in `every` of the range is taken; nothing when it is run in one part. The split leaves
    // a whole number of `every` frames before it.
    static std::optional<int64_t> split_frame(const RunOptions& options, const ShowPlan& plan,
                                              long every);

    LaterPart() = default;
    LaterPart(const LaterPart&) = delete;
    LaterPart& operator=(const LaterPart&) = delete;
    // In this process, a child still running is ended.
    ~LaterPart();

    // Forks the child that runs from frame `split` on. False when it cannot be started (the
    // run is then one part, as if there were no split). In the child, in_child() is true, its
    // standard output and error go to memory files and its hash lines to hashes().
    bool start(int64_t split);
    bool started() const { return child_ > 0 || in_child_; }
    bool in_child() const { return in_child_; }
    int64_t split() const { return split_; }

    // In the child: where its hash lines go.
    std::FILE* hashes() const { return hashes_; }
    // In the child, at every frame handed over: at the frame before the split, what the show
    // has printed so far is dropped (this process printed it too).
    void at_frame(int64_t number);

    // In this process, once its part has ended at the split: waits for the child and gives
    // its exit status. Fails with one line when the child ended by a signal; a stop signal
    // that comes while waiting ends the child and is returned as `stopped_by`.
    struct Joined {
        int status = 0;
        int stopped_by = 0;
    };
    [[nodiscard]] Result<Joined> join();
    // Then: appends the child's hash lines to `to` (false with errno set when they cannot be
    // written), and the text it printed from the split on to standard output and error.
    [[nodiscard]] bool copy_hashes(std::FILE* to);
    void copy_text();
    // In this process: ends the child and waits for it (its part is not wanted).
    void stop();

  private:
    int64_t split_ = 0;
    pid_t child_ = 0;
    bool in_child_ = false;
    std::FILE* hashes_ = nullptr;  // in the child: over hash_fd_
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    bool text_dropped_ = false;
    int hash_fd_ = -1;  // the memory files: hash lines, standard output, standard error
    int out_fd_ = -1;
    int err_fd_ = -1;
#endif
};
