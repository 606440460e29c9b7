#include <cstring>

#include "core/timeline.h"
#include "display/display.h"

void compose_frame(const HiColorImage& source, const HiColorImage& overlay, PixelOrder order) {
    HiColorImage& output = *output_frame;
    // Sums wrap modulo 65536 on purpose: half-intensity addends never carry between fields.
    if (order == PixelOrder::plain) {
        for (int i = 0; i < SCREEN_PIXELS; ++i) {
            output[i] = static_cast<uint16_t>(source[i] + overlay[i]);
        }
    } else {
        for (int i = 0; i < SCREEN_PIXELS; ++i) {
            output[i] = static_cast<uint16_t>(source[i] + overlay[SCREEN_PIXELS - 1 - i]);
        }
    }
}

void white_flash() {
    std::memset(flash_image->data(), 0xFF, sizeof(HiColorImage));
    present_frame(*flash_image);
}
