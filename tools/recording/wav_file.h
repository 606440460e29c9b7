// A WAV file of 16-bit stereo frames at 44100 Hz, written as the frames come. The sizes in its
// header are filled in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/result.h"

struct WavFile {
    std::FILE* file = nullptr;
    std::string path;
    uint64_t frames = 0;
    bool failed = false;  // a write went wrong
};

// Creates `path` with a header. A failure's text is "cannot write PATH: REASON".
[[nodiscard]] FileResult open_wav(WavFile& wav, const std::string& path);
void write_wav(WavFile& wav, const int16_t* frames, int count);
// Fills in the sizes and closes; fails (as open_wav) when any write or the close failed.
[[nodiscard]] FileResult close_wav(WavFile& wav);
