/*
 * Turns a DisplayState into 320x200 RGB bytes: a DAC lookup in mode 0x13, RGB565 unpacking in the
 * hicolor mode, and black otherwise.
 */
#include "platform/screen.h"

#include <cstring>

#include "platform/machine.h"

namespace platform {

namespace {

constexpr uint8_t widen6(unsigned v) {
    // For example, 63 becomes 252|3 = 255, and 32 becomes 128|2 = 130.
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
constexpr uint8_t widen5(unsigned v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

}  // namespace

void screen_to_rgb(const DisplayState& state, uint8_t* rgb) {
    constexpr int pixels = DISPLAY_WIDTH * DISPLAY_HEIGHT;
    if (state.mode == MODE_VGA256) {
        for (int i = 0; i < pixels; ++i) {
            const uint8_t* entry = state.dac + 3 * state.memory[i];
            // The DAC keeps 6 bits a component; only those reach the screen.
            rgb[3 * i] = widen6(entry[0] & 63);
            rgb[3 * i + 1] = widen6(entry[1] & 63);
            rgb[3 * i + 2] = widen6(entry[2] & 63);
        }
    } else if (state.mode == MODE_HICOLOR) {
        for (int i = 0; i < pixels; ++i) {
            // The low byte comes first (little-endian), so the pixel fits 16 bits.
            const unsigned pixel = state.memory[2 * i] | (state.memory[2 * i + 1] << 8);
            // The top 5 bits are red, so 0xF800 gives 31, which widens to 255.
            rgb[3 * i] = widen5(pixel >> 11);
            rgb[3 * i + 1] = widen6((pixel >> 5) & 63);
            rgb[3 * i + 2] = widen5(pixel & 31);
        }
    } else {
        std::memset(rgb, 0, SCREEN_RGB_BYTES);
    }
}

}  // namespace platform
