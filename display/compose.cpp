#include <cstring>

#include "core/timeline.h"
#include "display/display.h"

namespace {

// The sums wrap modulo 65536 on purpose: half-intensity addends never carry between fields.
// With the three images apart, the compiler may add many pixels at a time.
void add_plain(uint16_t* __restrict output, const uint16_t* __restrict source,
               const uint16_t* __restrict overlay) {
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        output[i] = static_cast<uint16_t>(source[i] + overlay[i]);
    }
}

void add_reversed(uint16_t* __restrict output, const uint16_t* __restrict source,
                  const uint16_t* __restrict overlay) {
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        output[i] = static_cast<uint16_t>(source[i] + overlay[SCREEN_PIXELS - 1 - i]);
    }
}

}  // namespace

void compose_frame(const HiColorImage& source, const HiColorImage& overlay, PixelOrder order) {
    HiColorImage& output = *output_frame;
    if (&output != &source && &output != &overlay) {
        if (order == PixelOrder::plain) {
            add_plain(output.data(), source.data(), overlay.data());
        } else {
            add_reversed(output.data(), source.data(), overlay.data());
        }
        return;
    }
    // output_frame is also an input: pixel by pixel in increasing order, each read seeing the
    // pixels already written.
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        const int j = order == PixelOrder::plain ? i : SCREEN_PIXELS - 1 - i;
        output[i] = static_cast<uint16_t>(source[i] + overlay[j]);
    }
}

void white_flash() {
    std::memset(flash_image->data(), 0xFF, sizeof(HiColorImage));
    present_frame(*flash_image);
}
