#include "platform/vga.h"

#include <algorithm>

namespace platform {

Vga::Vga()
    : mode_(MODE_TEXT),
      window_position_(0),
      memory_(DISPLAY_MEMORY_BYTES, 0),
      dac_{},
      dac_position_(0) {}

void Vga::set_mode(int mode) {
    mode_ = mode;
    window_position_ = 0;
    std::fill(memory_.begin(), memory_.end(), 0);
}

uint8_t Vga::set_vesa_mode(int mode, bool hicolor_present) {
    if (mode != MODE_HICOLOR || !hicolor_present) return VESA_FAILED;
    set_mode(mode);
    return 0;
}

void Vga::dac_write_data(uint8_t value) {
    dac_[dac_position_] = value & 63;
    dac_position_ = (dac_position_ + 1) % DAC_BYTES;
}

}  // namespace platform
