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

// 64 pixels a turn, each encoding's low and high bytes looked up apart: the 256 low bytes sit
// in four registers of 64, a two-register byte permute looks an index's low seven bits up in
// each half, and bit 7 picks the half; the same for the high bytes. A last pair of byte
// permutes interleaves the two into 16-bit pixels.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void convert_vbmi(
    const IndexFrame& source, const EncodedPalette& encoded, HiColorImage& target) {
    alignas(64) uint8_t low[256], high[256];
    for (int p = 0; p < 256; ++p) {
        low[p] = static_cast<uint8_t>(encoded[p]);
        high[p] = static_cast<uint8_t>(encoded[p] >> 8);
    }
    __m512i low_table[4], high_table[4];
    for (int k = 0; k < 4; ++k) {
        low_table[k] = _mm512_load_si512(low + 64 * k);
        high_table[k] = _mm512_load_si512(high + 64 * k);
    }
    // Byte 2n of the first 32 pixels is low byte n, byte 2n + 1 high byte n (64 + n picks the
    // second register); the second 32 pixels the same from n = 32.
    alignas(64) uint8_t interleave[2][64];
    for (int n = 0; n < 32; ++n) {
        for (int half = 0; half < 2; ++half) {
            interleave[half][2 * n] = static_cast<uint8_t>(32 * half + n);
            interleave[half][2 * n + 1] = static_cast<uint8_t>(64 + 32 * half + n);
        }
    }
    const __m512i first_half = _mm512_load_si512(interleave[0]);
    const __m512i second_half = _mm512_load_si512(interleave[1]);
    for (int i = 0; i < SCREEN_PIXELS; i += 64) {
        const __m512i index = _mm512_loadu_si512(source.data() + i);
        const __mmask64 upper = _mm512_movepi8_mask(index);
        const __m512i lows = _mm512_mask_blend_epi8(
            upper, _mm512_permutex2var_epi8(low_table[0], index, low_table[1]),
            _mm512_permutex2var_epi8(low_table[2], index, low_table[3]));
        const __m512i highs = _mm512_mask_blend_epi8(
            upper, _mm512_permutex2var_epi8(high_table[0], index, high_table[1]),
            _mm512_permutex2var_epi8(high_table[2], index, high_table[3]));
        _mm512_storeu_si512(target.data() + i, _mm512_permutex2var_epi8(lows, first_half, highs));
        _mm512_storeu_si512(target.data() + i + 32,
                            _mm512_permutex2var_epi8(lows, second_half, highs));
    }
}

bool has_avx512() {
    static const bool supported =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return supported;
}

bool has_vbmi() {
    static const bool supported = has_avx512() && __builtin_cpu_supports("avx512vbmi");
    return supported;
}
#endif

}  // namespace

// All 256 encodings first, so each pixel is one look-up.
void to_hicolor(const IndexFrame& source, const Palette& palette, HiColorImage& target) {
#if defined(__x86_64__)
    if (has_vbmi()) {
        convert_vbmi(source, encode(palette), target);
        return;
    }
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

std::vector<HicolorConversion> hicolor_conversions() {
    std::vector<HicolorConversion> conversions = {{"portable", to_hicolor_portable}};
#if defined(__x86_64__)
    if (has_avx512()) {
        conversions.push_back({"avx512bw", [](const IndexFrame& source, const Palette& palette,
                                              HiColorImage& target) {
                                   convert_avx512(source, encode(palette), target);
                               }});
    }
    if (has_vbmi()) {
        conversions.push_back({"avx512vbmi", [](const IndexFrame& source, const Palette& palette,
                                                HiColorImage& target) {
                                   convert_vbmi(source, encode(palette), target);
                               }});
    }
#endif
    return conversions;
}
