// Palette pictures to half-intensity hi-colour, and the VGA DAC.
#pragma once

#include <cstdint>

#include "common/types.h"

// Half-intensity RGB565 of a 6-bit colour: (r/4) << 11 | (g/2) << 5 | (b/4). Every field keeps
// its top bit clear, so two encoded colours add as plain integers without carry.
constexpr uint16_t half_intensity(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r >> 2) << 11) | ((g >> 1) << 5) | (b >> 2));
}

void upload_palette(const Palette& palette);  // all 256 entries into the DAC
// Every pixel's palette entry as half_intensity. Uses the processor's 512-bit word permutes
// where it has them (about four times faster), otherwise to_hicolor_portable; both give the
// same image.
void to_hicolor(const IndexFrame& source, const Palette& palette, HiColorImage& target);
void to_hicolor_portable(const IndexFrame& source, const Palette& palette, HiColorImage& target);
