// A folder of frames: one PNG file a frame, named by its number, as the runner and the recorder
// write them.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"

// Makes `path` as a frame folder: a new folder, or one that exists and is empty (frames of an
// earlier run beside the new ones would pass for one recording). Fails (cannot_write) with
// "cannot write PATH: REASON".
[[nodiscard]] Result<> make_frame_folder(const std::string& path);

// The file name of frame `frame`: "frame-000042.png".
std::string png_name(int64_t frame);
