// The runner's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

struct RunOptions {
    std::vector<platform::Ticks> key_presses;  // virtual times at which a key is pressed
    bool hicolor_missing = false;
    std::string directory;     // where the program runs; "" = the current directory
    std::string hash_file;     // one line per frame taken; "-" = standard output; "" = none
    std::string png_folder;    // one PNG file per frame taken; "" = none
    long every = 1;            // take every Nth frame of those in the range
    platform::Ticks from = 0;  // take frames whose period starts at or after this time ...
    std::optional<platform::Ticks> to;          // ... and ends at or before this one
    std::optional<platform::Ticks> time_limit;  // end the run when the clock reaches this
};

// Reads the options; on a bad or unknown option prints the usage line and a reason on standard
// error and returns false.
bool parse_options(int argc, char** argv, RunOptions& options);
