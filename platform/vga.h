// The VGA card as the program sees it, whichever machine shows it: the video mode, 128 KB of
// display memory with the VESA window over it, and the DAC with its write position. It lives
// once in every machine (Machine::vga()); a machine adds only how it shows it. It is a plain
// value: copying it copies every register and byte, which is how one machine hands the display
// to another in the middle of a show (Machine::take_over).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace platform {

constexpr int MODE_TEXT = 0x03;      // 80x25 text: no picture
constexpr int MODE_VGA256 = 0x13;    // 320x200, one DAC index a byte
constexpr int MODE_HICOLOR = 0x10E;  // VESA 320x200 RGB565, 640 bytes a row

constexpr int WINDOW_BYTES = 65536;              // the VESA window at 0xA0000
constexpr int DISPLAY_MEMORY_BYTES = 2 * 65536;  // two window positions

// The status byte (AH) that a VESA BIOS answers for a mode it does not have: function
// supported (AL = 4Fh), call failed (AH = 01h).
constexpr uint8_t VESA_FAILED = 0x01;

class Vga {
  public:
    // Text mode, window at position 0, display memory and DAC zeroed, DAC writes at entry 0.
    Vga();

    // A BIOS mode set (3 or 0x13): the mode, window position 0, display memory cleared. The
    // DAC keeps its entries, as the card's does.
    void set_mode(int mode);
    // VESA 4F02h: `hicolor_present` says whether this PC has 0x10E at all. Returns the status
    // byte: 0 and the same as set_mode when the mode is 0x10E and present, VESA_FAILED (and
    // nothing changed) otherwise.
    uint8_t set_vesa_mode(int mode, bool hicolor_present);
    // VESA 4F05h: display memory holds two window positions; the card ignores higher bits.
    void set_window(int position) { window_position_ = position & 1; }
    // The WINDOW_BYTES that the window shows now (mode 0x13: the whole screen).
    uint8_t* window() { return memory_.data() + window_position_ * WINDOW_BYTES; }
    // Port 0x3C8: the next data write sets the red of entry `index`.
    void dac_write_index(uint8_t index) { dac_position_ = 3 * index; }
    // Port 0x3C9: keeps the low 6 bits and steps to the next component by itself, wrapping
    // from entry 255's blue to entry 0's red.
    void dac_write_data(uint8_t value);

    // The display as it stands, for a screen to show or a sink to take (valid until the next
    // mode set or copy).
    DisplayState display() const { return {mode_, dac_.data(), memory_.data()}; }
    int mode() const { return mode_; }
    int window_position() const { return window_position_; }

    // Every register and every byte the same.
    bool operator==(const Vga&) const = default;

  private:
    int mode_;
    int window_position_;
    std::vector<uint8_t> memory_;  // DISPLAY_MEMORY_BYTES
    std::array<uint8_t, DAC_BYTES> dac_;
    int dac_position_;  // byte within the DAC that the next data write sets, 0..767
};

}  // namespace platform
