// Reading back what a recording wrote: the PNG pictures of this program's own writer and the
// WAV sound, and scratch folders to write them into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // row-major, 3 bytes a pixel
};

// A picture as png_writer writes it (one IDAT chunk, filter 0 on every row); empty when the
// file is not one.
Picture read_picture(const std::filesystem::path& path);
// The stereo samples of a 16-bit WAV file, left and right interleaved.
std::vector<int16_t> read_wav(const std::filesystem::path& path);
// The PNG files of a recording folder, in frame order.
std::vector<std::filesystem::path> picture_files(const std::filesystem::path& folder);
// A new empty folder under /tmp.
