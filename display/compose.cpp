#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/buffers.h"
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

// The overlay read from its mirrored place. With SSE2 (every x86-64) eight pixels a turn, the
// overlay's eight turned round by three word shuffles; the compiler does not find the turn by
// itself. 64000 is a multiple of 8.
void add_reversed(uint16_t* __restrict output, const uint16_t* __restrict source,
                  const uint16_t* __restrict overlay) {
#if defined(__SSE2__)
    for (int i = 0; i < SCREEN_PIXELS; i += 8) {
        const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        __m128i mirrored =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(overlay + (SCREEN_PIXELS - 8 - i)));
        mirrored = _mm_shuffle_epi32(mirrored, 0x4E);    // swap the two 64-bit halves
        mirrored = _mm_shufflelo_epi16(mirrored, 0x1B);  // and the four words in each
        mirrored = _mm_shufflehi_epi16(mirrored, 0x1B);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i), _mm_add_epi16(ahead, mirrored));
    }
#else
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        output[i] = static_cast<uint16_t>(source[i] + overlay[SCREEN_PIXELS - 1 - i]);
    }
#endif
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
