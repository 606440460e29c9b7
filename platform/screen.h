// What the screen shows: the display as it stands (mode, DAC, display memory) and the 8-bit RGB
// picture made from it, shared by the window of the real machine and the virtual machine's sinks.
#pragma once

#include <cstdint>

namespace platform {

constexpr int DISPLAY_WIDTH = 320;
constexpr int DISPLAY_HEIGHT = 200;
constexpr int DAC_BYTES = 768;  // 256 entries of red, green, blue, 6 bits each
// One picture of the screen: 320x200 pixels of red, green, blue bytes, row-major.
constexpr int SCREEN_RGB_BYTES = DISPLAY_WIDTH * DISPLAY_HEIGHT * 3;

struct DisplayState {
    int mode;               // MODE_TEXT, MODE_VGA256 or MODE_HICOLOR
    const uint8_t* dac;     // DAC_BYTES
    const uint8_t* memory;  // DISPLAY_MEMORY_BYTES, from the start of display memory
};

// Mode 0x13: each byte of the first 64000 looks its colour up in the DAC; mode 0x10E: the
// first 128000 bytes are little-endian RGB565 pixels; text mode: black (text goes elsewhere).
// Fields widen by repeating their top bits, so 63 (6 bits) and 31 (5 bits) both become 255.
void screen_to_rgb(const DisplayState& state, uint8_t* rgb);

}  // namespace platform
