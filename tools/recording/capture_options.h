// The recorder's own options, checked once the command line has been read
// (tools/headless/run_options.h): the output's format and the size of its pictures.
#pragma once

#include <optional>

#include "tools/headless/run_options.h"
#include "tools/recording/capture_output.h"
#include "tools/recording/capture_pacing.h"

// Sets the target's path (as given), format, scale and picture rate from `options`, and the
// pacer for an --fps rate. Nothing when they hold; else STATUS_USAGE after the usage line (no
// output, an extension that is not written, pictures too large, a bad --fps).
std::optional<int> capture_target_from_options(const RunOptions& options, CaptureTarget& target,
                                               std::optional<CapturePacer>& pacer);
