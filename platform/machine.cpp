#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Machine* current_machine = nullptr;
InterruptHook interrupt_hook = nullptr;
QuitHandler quit_handler = nullptr;
}  // namespace

Machine& machine() {
    if (current_machine == nullptr) {
        std::fputs("greytide: no machine to run on\n", stderr);
        std::abort();
    }
    return *current_machine;
}

void set_machine(Machine* m) {
    current_machine = m;
}

void Machine::take_over(Machine& from) {
    vga_ = from.vga_;
    set_clock(from.now());
    vga_replaced();
    set_machine(this);
}

void set_interrupt_hook(InterruptHook hook) {
    interrupt_hook = hook;
}

void run_interrupt_hook() {
    if (interrupt_hook != nullptr) interrupt_hook();
}

void set_quit_handler(QuitHandler handler) {
    quit_handler = handler;
}

void run_quit_handler() {
    if (quit_handler != nullptr) quit_handler();
}

}  // namespace platform
