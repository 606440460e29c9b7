// The recorder's command line: a run's options (tools/headless/run_options.h), the output and
// its pictures, and then what they make of it: the output's format and the size and rate of
// its pictures.
//
//   OUT, --scale N, --aspect, --fps N[/D], --pacing WAY, --ffmpeg PROGRAM, and every run's
#pragma once

#include <optional>
#include <string>

#include "platform/pacing.h"
#include "tools/command_line/option_values.h"
#include "tools/headless/run_options.h"
#include "tools/recording/capture_output.h"
#include "tools/recording/capture_pacing.h"

struct CaptureOptions {
    RunOptions run;
    std::string output;   // the file or folder to write, as given
    long scale = 1;       // --scale: each pixel becomes scale x scale (1..MAX_PICTURE_SIDE)
    bool aspect = false;  // --aspect: each pixel 5 wide and 6 high, times the scale
    std::string ffmpeg = "ffmpeg";  // the program that encodes the file formats
    std::optional<FrameRate> rate;  // --fps; none: the show's own 70.086 a second
    // How --fps pictures show the show's frames.
    platform::Pacing pacing = platform::Pacing::blend;
};

// Reads the command line. Nothing when the recorder is to run; else the status to exit with at
// once: 0 after --help or --version (printed on standard output), STATUS_USAGE after a bad
// option or value (one line and a hint on standard error): more than one output, --pacing
// without --fps.
std::optional<int> parse_capture_options(int argc, char** argv, CaptureOptions& options);

// Sets the target's path (as given), format, scale and picture rate from `options`, and the
// pacer for an --fps rate. Nothing when they hold; else STATUS_USAGE after the usage line (no
// output, an extension that is not written, pictures too large).
std::optional<int> capture_target_from_options(const CaptureOptions& options, CaptureTarget& target,
                                               std::optional<CapturePacer>& pacer);
