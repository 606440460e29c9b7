// greytide-virtual: the presentation on the virtual machine, headless and deterministic. Frames
// go to hashes or PNG files, keys are pressed at given times, and the hi-colour mode can be
// made missing. Exit status: the presentation's own; 0 when the range of frames ends before
// the presentation does; STATUS_TIME_LIMIT when the time limit ends the run;
// STATUS_INTERRUPTED, STATUS_TERMINATED or STATUS_HUNG_UP after SIGINT, SIGTERM or SIGHUP (the
// outputs are written out up to the last whole frame first); STATUS_TOOL_FAILED when an output
// (standard output too) cannot be written; STATUS_USAGE on bad options.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "frame_output.h"
#include "programs/greytide-virtual/runner_options.h"
#include "tools/command_line/command_line.h"
#include "tools/headless/headless_run.h"
#include "tools/headless/later_part.h"

namespace {

constexpr const char* NAME = "greytide-virtual";
constexpr int FAILED = failure_status(Tool::headless);

int run(int argc, char** argv) {
    RunnerOptions options;
    if (const auto status = parse_runner_options(argc, argv, options)) return *status;
    // The outputs are named from here; the run is held against the song in --dir first, so
    // that a run refused there leaves an earlier hash file as it was.
    for (std::string* name : {&options.hash_file, &options.png_folder}) {
        if (!name->empty() && *name != "-") *name = std::filesystem::absolute(*name).string();
    }
    ShowPlan plan;
    if (!enter_run_directory(HeadlessTool::runner, options.run, 1, &plan)) return STATUS_USAGE;
    // A long run without pictures takes both cores: a child runs the later part.
    LaterPart later;
    if (options.png_folder.empty()) {
        const std::optional<int64_t> split =
            LaterPart::split_frame(options.run, plan, options.every);
        if (split && later.start(*split)) {
            const platform::Ticks at = *split * platform::TICKS_PER_RETRACE;
            if (later.in_child()) {
                options.run.from = at;
            } else {
                options.run.to = at;
            }
        }
    }
    FrameOutput output;
    if (const Result<> opened = output.open(options, &later); !opened.ok()) {
        std::fprintf(stderr, "%s: %s\n", NAME, opened.text().c_str());
        return FAILED;
    }
    HeadlessRun run(options.run);
    return run.run(output);
}

}  // namespace

int main(int argc, char** argv) {
    return exit_status(NAME, run(argc, argv), FAILED);
}
