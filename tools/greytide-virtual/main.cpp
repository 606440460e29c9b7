// greytide-virtual: the presentation on the virtual machine, headless and deterministic. Frames
// go to hashes or PNG files, keys are pressed at given times, and the hi-colour mode can be
// made missing. Exit status: the presentation's own; 0 when the range of frames ends before
// the presentation does; STATUS_TIME_LIMIT when the time limit ends the run; 128 + the signal
// after SIGINT, SIGTERM or SIGHUP (the outputs are written out up to the last whole frame
// first); STATUS_TOOL_FAILED when an output (standard output too) cannot be written;
// STATUS_USAGE on bad options.
#include <cstdio>
#include <cstdlib>

#include "frame_output.h"
#include "tools/command_line/command_line.h"
#include "tools/headless/headless_run.h"
#include "tools/headless/run_options.h"
#include "tools/headless/stop_signals.h"

namespace {

RunOptions options;
FrameOutput frame_output;

// Ends the run from inside the machine with `status`, or STATUS_TOOL_FAILED when the outputs
// cannot be written out.
[[noreturn]] void end_run(int status) {
    std::exit(frame_output.finish() ? status : STATUS_TOOL_FAILED);
}

// The presentation ends the process with std::exit on a key break or a missing mode: the
// outputs are written out on the way, and a failure there changes the status.
void finish_at_exit() {
    if (!frame_output.finish()) std::_Exit(STATUS_TOOL_FAILED);
}

}  // namespace

int main(int argc, char** argv) {
    check_standard_output_at_exit("greytide-virtual", STATUS_TOOL_FAILED);
    if (const auto status = parse_run_options(HeadlessTool::runner, argc, argv, options))
        return *status;
    if (!frame_output.open(options)) return STATUS_TOOL_FAILED;
    if (!enter_run_directory(HeadlessTool::runner, options)) return STATUS_USAGE;
    std::atexit(finish_at_exit);
    // Taken between frames, so that no hash line or picture is left half-written.
    catch_stop_signals();

    const int status = run_headless(
        options, frame_output,
        [](const platform::Frame& frame) {
            // The run ends at the first retrace start past the limit.
            if (options.time_limit && frame.time > *options.time_limit) end_run(STATUS_TIME_LIMIT);
            if (!frame_output.take(frame)) std::exit(STATUS_TOOL_FAILED);
            if (const int signal = stop_signal(); signal != 0) {
                if (!frame_output.finish()) std::_Exit(STATUS_TOOL_FAILED);
                std::fflush(stdout);
                std::fprintf(stderr,
                             "greytide-virtual: stopped by %s at frame %lld; the output up to "
                             "there is complete\n",
                             stop_signal_name(signal), static_cast<long long>(frame.number));
                std::exit(128 + signal);
            }
            if (frame_output.range_ended()) end_run(0);
        },
        nullptr);
    end_run(status);
}
