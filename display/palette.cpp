#include "display/palette.h"

#include <cstring>

#include "platform/machine.h"

void upload_palette(const Palette& palette) {
    platform::Machine& machine = platform::machine();
    machine.dac_write_index(0);
    for (uint8_t value : palette) machine.dac_write_data(value);
}

void to_hicolor(const IndexFrame& source, const Palette& palette, HiColorImage& target) {
    // All 256 encodings first, so each pixel is one table look-up.
    std::array<uint16_t, 256> encoded;
    for (int p = 0; p < 256; ++p) {
        encoded[p] = half_intensity(palette[3 * p], palette[3 * p + 1], palette[3 * p + 2]);
    }
    // Four pixels a turn, stored as one 64-bit word (the layout is little-endian, pixel i in
    // the low 16 bits).
    for (int i = 0; i < SCREEN_PIXELS; i += 4) {
        const uint64_t four = static_cast<uint64_t>(encoded[source[i]]) |
                              static_cast<uint64_t>(encoded[source[i + 1]]) << 16 |
                              static_cast<uint64_t>(encoded[source[i + 2]]) << 32 |
                              static_cast<uint64_t>(encoded[source[i + 3]]) << 48;
        std::memcpy(&target[i], &four, 8);
    }
}
