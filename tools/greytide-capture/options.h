// The capture command's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tools/lib/capture_output.h"

struct CaptureOptions {
    std::string output;  // the file or folder to write, as given
    CaptureFormat format = CaptureFormat::png;
    PictureScale scale;
    std::optional<platform::Ticks> from;  // keep frames whose period starts at or after this
    std::optional<platform::Ticks> to;    // ... and ends at or before this
    int first_scene = 0;                  // 1..11, or 0 for no scene range
    int last_scene = 0;
    std::vector<platform::Ticks> key_presses;  // machine times at which a key is pressed
    bool hicolor_missing = false;
    std::string directory;          // where the program runs (its files); "" = here
    std::string ffmpeg = "ffmpeg";  // the program that encodes the file formats
};

// Reads the options; on a bad one prints the usage and the reason on standard error and
// returns false.
bool parse_capture_options(int argc, char** argv, CaptureOptions& options);
