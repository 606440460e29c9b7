// Pictures for a recording: the 320x200 screen enlarged with nearest-neighbour sampling, each
// screen pixel becoming a solid block, so edges stay as sharp as on the screen.
#pragma once

#include <cstdint>

// The block each screen pixel becomes. Square pixels: {n, n}. The 4:3 shape of a CRT, which
// showed the 320x200 modes on a 4:3 tube: {5n, 6n} (1600x1200 for n = 1).
struct PictureScale {
    int x_factor = 1;
    int y_factor = 1;
};

// Writes `width` x `height` RGB pixels (3 bytes each, row-major) to `out` as
// (width * x_factor) x (height * y_factor) pixels.
void enlarge_picture(const uint8_t* rgb, int width, int height, PictureScale scale, uint8_t* out);
