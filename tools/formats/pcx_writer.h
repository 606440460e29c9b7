// Writes 8-bit PCX pictures that the presentation's reader and other programs read: ZSoft
// version 5, run-length encoded, one plane, the 256-colour palette behind the marker 12.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/types.h"

// The whole file for a `width` x `height` picture of palette indices, row-major. `palette`
// holds 6-bit components (0..63, the presentation's Palette); the file stores each widened to
// 8 bits by repeating its top bits (63 -> 255), so reading it back and shifting right by 2
// gives the same palette. Scan lines are padded to an even number of bytes with index 0, as
// the format asks; an even width needs no padding.
std::vector<uint8_t> encode_pcx(const uint8_t* pixels, int width, int height,
                                const Palette& palette);

// encode_pcx into `path` (see write_whole_file for a failure).
[[nodiscard]] FileResult write_pcx(const std::string& path, const uint8_t* pixels, int width,
                                   int height, const Palette& palette);
