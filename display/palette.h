// Palette pictures to half-intensity hi-colour, and the VGA DAC.
#pragma once

#include <cstdint>
#include <vector>

#include "common/types.h"

// Half-intensity RGB565 of a 6-bit colour: (r/4) << 11 | (g/2) << 5 | (b/4). Every field keeps
// its top bit clear, so two encoded colours add as plain integers without carry.
constexpr uint16_t half_intensity(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r >> 2) << 11) | ((g >> 1) << 5) | (b >> 2));
}

void upload_palette(const Palette& palette);  // all 256 entries into the DAC
// Every pixel's palette entry as half_intensity. Uses the processor's 512-bit byte permutes
// (AVX-512 VBMI) where it has them, else its 512-bit word permutes (AVX-512 BW), else
// to_hicolor_portable (four to seven times slower); all give the same image.
void to_hicolor(const IndexFrame& source, const Palette& palette, HiColorImage& target);
void to_hicolor_portable(const IndexFrame& source, const Palette& palette, HiColorImage& target);

// Each conversion this processor can run, by name, the portable one first: for the tests and
// benchmarks that hold each against it.
struct HicolorConversion {
    const char* name;
    void (*convert)(const IndexFrame& source, const Palette& palette, HiColorImage& target);
};
std::vector<HicolorConversion> hicolor_conversions();
