// The runner's command line: a run's options (tools/headless/run_options.h) and where the
// frames it takes go.
//
//   --hashes FILE|-, --png DIR, --every N, --time-limit TIME, and every run's options
#pragma once

#include <optional>
#include <string>

#include "tools/headless/run_options.h"

struct RunnerOptions {
    RunOptions run;
    std::string hash_file;   // one line per frame taken; "-" = standard output; "" = none
    std::string png_folder;  // one PNG file per frame taken; "" = none
    long every = 1;          // take every Nth frame of those in the range
};

// Reads the command line. Nothing when the runner is to run; else the status to exit with at
// once: 0 after --help or --version (printed on standard output), STATUS_USAGE after a bad
// option or value (one line and a hint on standard error).
std::optional<int> parse_runner_options(int argc, char** argv, RunnerOptions& options);
