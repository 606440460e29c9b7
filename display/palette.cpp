#include "display/palette.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/machine.h"

void upload_palette(const Palette& palette) {
    platform::Machine& machine = platform::machine();
    machine.dac_write_index(0);
    for (uint8_t value : palette) machine.dac_write_data(value);
}

namespace {

using EncodedPalette = std::array<uint16_t, 256>;

EncodedPalette encode(const Palette& palette) {
    EncodedPalette encoded;
    for (int p = 0; p < 256; ++p) {
        encoded[p] = half_intensity(palette[3 * p], palette[3 * p + 1], palette[3 * p + 2]);
    }
    return encoded;
}

// Four pixels a turn, stored as one 64-bit word (the layout is little-endian, pixel i in the
// low 16 bits).
void convert_portable(const IndexFrame& source, const EncodedPalette& encoded,
                      HiColorImage& target) {
    for (int i = 0; i < SCREEN_PIXELS; i += 4) {
        const uint64_t four = static_cast<uint64_t>(encoded[source[i]]) |
                              static_cast<uint64_t>(encoded[source[i + 1]]) << 16 |
                              static_cast<uint64_t>(encoded[source[i + 2]]) << 32 |
                              static_cast<uint64_t>(encoded[source[i + 3]]) << 48;
        std::memcpy(&target[i], &four, 8);
    }
}

#if defined(__x86_64__)
// 32 pixels a turn: the 256 encodings sit in eight registers of 32; a two-register word
// permute looks an index's low six bits up in each quarter, and bits 6 and 7 pick the quarter.
__attribute__((target("avx512f,avx512bw"))) void convert_avx512(const IndexFrame& source,
                                                                const EncodedPalette& encoded,
                                                                HiColorImage& target) {
    __m512i table[8];
    for (int k = 0; k < 8; ++k) table[k] = _mm512_loadu_si512(encoded.data() + 32 * k);
    const __m512i bit6 = _mm512_set1_epi16(0x40), bit7 = _mm512_set1_epi16(0x80);
    for (int i = 0; i < SCREEN_PIXELS; i += 32) {
        const __m512i index = _mm512_cvtepu8_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source.data() + i)));
        const __m512i q0 = _mm512_permutex2var_epi16(table[0], index, table[1]);
        const __m512i q1 = _mm512_permutex2var_epi16(table[2], index, table[3]);
        const __m512i q2 = _mm512_permutex2var_epi16(table[4], index, table[5]);
        const __m512i q3 = _mm512_permutex2var_epi16(table[6], index, table[7]);
        const __mmask32 upper_half = _mm512_test_epi16_mask(index, bit6);
        const __m512i low = _mm512_mask_blend_epi16(upper_half, q0, q1);
        const __m512i high = _mm512_mask_blend_epi16(upper_half, q2, q3);
        const __m512i pixels =
            _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, bit7), low, high);
        _mm512_storeu_si512(target.data() + i, pixels);
    }
}

bool has_avx512() {
    static const bool supported =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return supported;
}
#endif

}  // namespace

// All 256 encodings first, so each pixel is one look-up.
void to_hicolor(const IndexFrame& source, const Palette& palette, HiColorImage& target) {
#if defined(__x86_64__)
    if (has_avx512()) {
        convert_avx512(source, encode(palette), target);
        return;
    }
#endif
    convert_portable(source, encode(palette), target);
}

void to_hicolor_portable(const IndexFrame& source, const Palette& palette, HiColorImage& target) {
    convert_portable(source, encode(palette), target);
}
