// A WAV file of 16-bit stereo frames at 44100 Hz, written as the frames come. The sizes in its
// header are filled in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct WavFile {
    std::FILE* file = nullptr;
    uint64_t frames = 0;
    bool failed = false;  // a write went wrong
};

// Creates `path` with a header; false when it cannot be created.
bool open_wav(WavFile& wav, const std::string& path);
void write_wav(WavFile& wav, const int16_t* frames, int count);
// Fills in the sizes and closes; false when any write or the close failed.
bool close_wav(WavFile& wav);
