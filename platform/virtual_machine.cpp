#include "platform/virtual_machine.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {
// What a VESA BIOS answers for a mode it does not have: function supported (AL = 4Fh), failed
// (AH = 01h). The status byte is AH.
constexpr uint8_t VESA_FAILED = 0x01;
}  // namespace

VirtualMachine::VirtualMachine() : memory_(DISPLAY_MEMORY_BYTES, 0) {}

void VirtualMachine::clear_display(int mode) {
    mode_ = mode;
    window_position_ = 0;
    std::fill(memory_.begin(), memory_.end(), 0);
}

void VirtualMachine::set_mode(int mode) {
    clear_display(mode);
}

uint8_t VirtualMachine::set_vesa_mode(int mode) {
    if (mode != MODE_HICOLOR || hicolor_missing_) return VESA_FAILED;
    clear_display(mode);
    return 0;
}

void VirtualMachine::set_window(int position) {
    // Display memory holds two window positions; the hardware ignores higher bits.
    window_position_ = position & 1;
}

uint8_t* VirtualMachine::window() {
    return memory_.data() + window_position_ * WINDOW_BYTES;
}

void VirtualMachine::dac_write_index(uint8_t index) {
    dac_position_ = 3 * index;
}

void VirtualMachine::dac_write_data(uint8_t value) {
    // The DAC keeps the low 6 bits of each write and steps to the next component by itself,
    // wrapping from entry 255 to entry 0.
    dac_[dac_position_] = value & 63;
    dac_position_ = (dac_position_ + 1) % DAC_BYTES;
}

void VirtualMachine::advance_to(Ticks time) {
    while (next_retrace_ <= time) {
        now_ = next_retrace_;
        next_retrace_ += TICKS_PER_RETRACE;
        if (frame_sink_) {
            frame_sink_(Frame{now_ / TICKS_PER_RETRACE - 1, now_, display()});
        }
    }
    now_ = std::max(now_, time);
}

void VirtualMachine::stall_if_due() {
    for (size_t i = 0; i < stalls_.size();) {
        if (stalls_[i].at <= now_) {
            const Ticks length = stalls_[i].length;
            stalls_.erase(stalls_.begin() + static_cast<std::ptrdiff_t>(i));
            advance_to(now_ + length);
            i = 0;  // the stall may have made others due
        } else {
            ++i;
        }
    }
}

void VirtualMachine::wait_retrace() {
    stall_if_due();
    // The interrupt point comes while the program waits, before the retrace it waits for: work
    // done there (a white frame presented by the sync handler) is then on the screen for the
    // period that this retrace ends, and the waiting program's own copy follows at the next.
    run_interrupt_hook();
    advance_to((now_ / TICKS_PER_RETRACE + 1) * TICKS_PER_RETRACE);
}

void VirtualMachine::idle() {
    advance_to(now_ + VIRTUAL_IDLE_STEP);
    stall_if_due();
    run_interrupt_hook();
}

void VirtualMachine::pump() {
    stall_if_due();
    run_interrupt_hook();
}

bool VirtualMachine::key_waiting() {
    return std::any_of(key_times_.begin(), key_times_.end(), [this](Ticks t) { return t <= now_; });
}

void VirtualMachine::end_program(int status) {
    if (end_handler_) end_handler_(status);
    std::exit(status);
}

}  // namespace platform
