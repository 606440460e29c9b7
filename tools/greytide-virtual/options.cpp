/*
 * Reads greytide-virtual's options into RunOptions from left to right. Every option but
 * --no-hicolor takes the next argument as its value. A repeated option overwrites the earlier one,
 * except --key, which adds one more press. On the first bad option it prints the usage and the
 * reason, then returns false, leaving the options partly filled.
 */
#include "options.h"

#include <climits>
#include <cstdio>
#include <string>

#include "tools/lib/option_values.h"

namespace {

constexpr const char* USAGE =
    "usage: greytide-virtual [--key SECONDS]... [--no-hicolor] [--dir DIR] [--hashes FILE|-]\n"
    "                        [--png DIR] [--every N] [--from SECONDS] [--to SECONDS]\n"
    "                        [--time-limit SECONDS]\n";

bool fail(const std::string& reason) {
    // USAGE ends in a newline, so the reason follows on a line of its own.
    std::fprintf(stderr, "%sgreytide-virtual: %s\n", USAGE, reason.c_str());
    return false;
}

}  // namespace

bool parse_options(int argc, char** argv, RunOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--no-hicolor") {
            options.hicolor_missing = true;
            continue;
        }
        // This is checked before a value is looked for, so an unknown option is reported as
        // unknown even when it comes last.
        const bool known = option == "--dir" || option == "--hashes" || option == "--png" ||
                           option == "--every" || option == "--key" || option == "--from" ||
                           option == "--to" || option == "--time-limit";
        if (!known) return fail("unknown option " + option);
        if (i + 1 >= argc) return fail("missing value after " + option);
        const char* value = argv[++i];
        platform::Ticks ticks = 0;
        if (option == "--dir") {
            options.directory = value;
        } else if (option == "--hashes") {
            options.hash_file = value;
        } else if (option == "--png") {
            options.png_folder = value;
        } else if (option == "--every") {
            if (!parse_whole(value, 1, LONG_MAX, options.every))
                return fail("bad --every " + std::string(value));
        } else {
            // The four remaining options are all times, read into ticks by parse_seconds.
            if (!parse_seconds(value, ticks)) return fail("bad time for " + option + ": " + value);
            if (option == "--key") options.key_presses.push_back(ticks);
            if (option == "--from") options.from = ticks;
            if (option == "--to") options.to = ticks;
            if (option == "--time-limit") options.time_limit = ticks;
        }
    }
    return true;
}
