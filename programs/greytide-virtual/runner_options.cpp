/*
 * Reads the runner's command line in two steps: the shared run reader fills the run options and
 * may already hand back a status to exit with; help and version are answered next with the usage
 * head; only then are the runner's own options copied from the parsed line.
 */
#include "programs/greytide-virtual/runner_options.h"

#include <cstdio>

#include "tools/command_line/command_line.h"

namespace {

constexpr const char* USAGE_HEAD =
    "usage: greytide-virtual [OPTION]...\n"
    "Runs the presentation on the virtual machine: no window, no sound device, the same frames\n"
    "on every computer. The exit status is the presentation's own; 124 after --time-limit.\n"
    "A TIME is seconds (107.5) or minutes and seconds (1:47.5).\n"
    "\n";

}  // namespace

std::optional<int> parse_runner_options(int argc, char** argv, RunnerOptions& options) {
    CommandLine line;
    if (const auto status =
            read_run_command_line(HeadlessTool::runner, argc, argv, line, options.run))
        return status;
    if (answered_help_or_version(line, Program::runner, tool_name(HeadlessTool::runner),
                                 USAGE_HEAD))
        return 0;
    // The options are walked in the order given, so when one is repeated the last value wins.
    for (const GivenOption& given : line.options) {
        if (given.is("--hashes")) options.hash_file = given.value.text;
        if (given.is("--png")) options.png_folder = given.value.text;
        if (given.is("--every")) options.every = given.value.number;
    }
    return std::nullopt;
}
