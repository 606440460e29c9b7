// Pictures for a recording: the 320x200 screen enlarged with nearest-neighbour sampling, each
// screen pixel becoming a solid block, so edges stay as sharp as on the screen; and the 4:2:0
// pictures that the MP4 encoder takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen.h"

// The block each screen pixel becomes. Square pixels: {n, n}. The 4:3 shape of a CRT, which
// showed the 320x200 modes on a 4:3 tube: {5n, 6n} (1600x1200 for n = 1).
struct PictureScale {
    int x_factor = 1;
    int y_factor = 1;
};

// Writes `width` x `height` RGB pixels (3 bytes each, row-major) to `out` as
// (width * x_factor) x (height * y_factor) pixels.
void enlarge_picture(const uint8_t* rgb, int width, int height, PictureScale scale, uint8_t* out);

// A 4:2:0 picture ("yuv420p"): the Y plane (width x height bytes), then the U and the V plane
// ((width / 2) x (height / 2) bytes each), rows top to bottom. Both sides are even.
constexpr size_t yuv420_bytes(int width, int height) {
    return static_cast<size_t>(width) * height * 3 / 2;
}

// RGB (3 bytes a pixel, row-major) to 4:2:0 in ITU-R BT.601 studio range, as H.264 players
// read a file that names no colour space: Y from each pixel, U and V from the mean of each 2x2
// block, so a chroma sample sits at the block's centre and never reaches into the next block
// (the screen's sharp edges keep their colour on both sides). `width` and `height` are even.
void rgb_to_yuv420(const uint8_t* rgb, int width, int height, uint8_t* yuv);

// The screen as platform::screen_to_rgb shows it, to 4:2:0 as rgb_to_yuv420 converts that
// picture, without making the RGB picture: yuv420_bytes(320, 200) bytes.
void screen_to_yuv420(const platform::DisplayState& state, uint8_t* yuv);
