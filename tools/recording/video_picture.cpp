#include "tools/recording/video_picture.h"

#include <cstring>

void enlarge_picture(const uint8_t* rgb, int width, int height, PictureScale scale, uint8_t* out) {
    const size_t out_row = static_cast<size_t>(width) * scale.x_factor * 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * scale.y_factor * out_row;
        uint8_t* to = row;
        for (const uint8_t* pixel = rgb + static_cast<size_t>(y) * width * 3;
             pixel < rgb + static_cast<size_t>(y + 1) * width * 3; pixel += 3) {
            for (int i = 0; i < scale.x_factor; ++i, to += 3) std::memcpy(to, pixel, 3);
        }
        // The other rows of the block repeat the first.
        for (int i = 1; i < scale.y_factor; ++i) std::memcpy(row + i * out_row, row, out_row);
    }
}
