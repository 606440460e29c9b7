// Writes 8-bit RGB pictures as PNG files (zlib-compressed, no interlace), for frame captures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

// The whole PNG file for `width` x `height` pixels of red, green, blue bytes, row-major, with
// zlib compression `level` (1 fastest .. 9 smallest).
std::vector<uint8_t> encode_png(const uint8_t* rgb, int width, int height, int level = 6);

// encode_png into `path` (see write_whole_file for a failure).
[[nodiscard]] FileResult write_png(const std::string& path, const uint8_t* rgb, int width,
                                   int height, int level = 6);
