// The command line of the two headless programs, greytide-virtual (runs the presentation and
// takes frames) and greytide-capture (records it): one parser, one set of shared options with
// one meaning, and each program's own options.
//
//   both      --key SECONDS (repeatable), --no-hicolor, --dir DIR, --from SECONDS,
//             --to SECONDS, --scenes A[-B], --help, --version
//   virtual   --hashes FILE|-, --png DIR, --every N, --time-limit SECONDS
//   capture   OUT, --scale N, --aspect, --ffmpeg PROGRAM, --fps N[/D], --pacing blend|nearest
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pacing.h"
#include "tools/recording/capture_output.h"
#include "tools/recording/capture_pacing.h"

enum class HeadlessTool { runner, capture };

struct RunOptions {
    std::vector<platform::Ticks> key_presses;  // machine times at which a key is pressed
    bool hicolor_missing = false;
    std::string directory;                // where the presentation runs (its files); "" = here
    std::optional<platform::Ticks> from;  // take frames whose period starts at or after this
    std::optional<platform::Ticks> to;    // ... and ends at or before this
    int first_scene = 0;                  // 1..SCENE_COUNT, or 0 for no scene range
    int last_scene = 0;

    // greytide-virtual
    std::string hash_file;   // one line per frame taken; "-" = standard output; "" = none
    std::string png_folder;  // one PNG file per frame taken; "" = none
    long every = 1;          // take every Nth frame of those in the range
    std::optional<platform::Ticks> time_limit;  // end the run when the clock passes this

    // greytide-capture
    std::string output;  // the file or folder to write, as given
    CaptureFormat format = CaptureFormat::png;
    PictureScale scale;
    std::string ffmpeg = "ffmpeg";  // the program that encodes the file formats
    std::optional<FrameRate> frame_rate;  // --fps; none: the show's own 70.086 a second
    platform::Pacing pacing = platform::Pacing::blend;  // how --fps frames show the show's
};

// The name the program goes by in its messages.
const char* tool_name(HeadlessTool tool);

// Reads the command line. Nothing when the program is to run; else the status to exit with at
// once: 0 after --help or --version (printed on standard output), STATUS_USAGE after a bad
// option or value (one line and a hint on standard error).
std::optional<int> parse_run_options(HeadlessTool tool, int argc, char** argv, RunOptions& options);
