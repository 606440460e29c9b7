// The options every run of the presentation on the virtual machine takes, in the runner
// (greytide-virtual) and the recorder (greytide-capture): the keys, the folder and the range of
// frames. Each program reads its command line from the option table
// (tools/command_line/option_table.h) and hands the rows of a run here; its own options live
// with it (programs/greytide-virtual/runner_options.h, tools/recording/capture_options.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tools/command_line/option_table.h"

enum class HeadlessTool { runner, capture };

struct RunOptions {
    HeadlessTool tool = HeadlessTool::runner;  // the program the run is of, for its messages
    std::vector<platform::Ticks> key_presses;  // machine times at which a key is pressed
    bool hicolor_missing = false;
    std::string directory;                // where the presentation runs (its files); "" = here
    std::optional<platform::Ticks> from;  // take frames whose period starts at or after this
    std::optional<platform::Ticks> to;    // ... and ends at or before this
    int first_scene = 0;                  // 1..SCENE_COUNT, or 0 for no scene range
    int last_scene = 0;
    std::optional<platform::Ticks> time_limit;  // end the run when the clock passes this
};

// The name the program goes by in its messages.
const char* tool_name(HeadlessTool tool);

// The program's row in the option table.
Program tool_program(HeadlessTool tool);

// Sets the run's option `given` in `options`; false when `given` is not one of a run's.
bool take_run_option(const GivenOption& given, RunOptions& options);

// Reads the command line of `tool` into `line`, the run's own options into `options`. Nothing
// when it holds (with --help or --version in `line` for the caller to answer); else
// STATUS_USAGE after the usage line. The caller then takes its own options from `line`.
std::optional<int> read_run_command_line(HeadlessTool tool, int argc, char** argv,
                                         CommandLine& line, RunOptions& options);
