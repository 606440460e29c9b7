#include "platform/virtual_machine.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

void VirtualMachine::set_clock(Ticks ticks) {
    now_ = ticks;
    next_retrace_ = (ticks / TICKS_PER_RETRACE + 1) * TICKS_PER_RETRACE;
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
    exit_process(status);
}

}  // namespace platform
