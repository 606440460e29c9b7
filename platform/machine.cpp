/*
 * Keeps the platform's process-wide state in file-scope variables: the current machine, the
 * interrupt hook and how deeply it is running, the quit handler, the exit guard and one pending
 * take-over. machine() is where a scheduled take-over is made, and only while hook_depth is zero,
 * so never from inside the hook. exit_process runs the guard at most once, then std::exit.
 */
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Machine* current_machine = nullptr;
InterruptHook interrupt_hook = nullptr;
int hook_depth = 0;  // the interrupt hook runs (it may be reached from inside itself)
QuitHandler quit_handler = nullptr;
ExitGuard exit_guard = nullptr;

struct ScheduledTakeOver {
    Machine* next = nullptr;
    TakeOverDue due = nullptr;
    TakeOverDone taken = nullptr;
};
ScheduledTakeOver scheduled;

void take_over_now() {
    // The change is copied and cleared before take_over runs, so it is made once, and `taken` may
    // schedule a new change without having it wiped afterwards.
    const ScheduledTakeOver change = scheduled;
    scheduled = {};
    change.next->take_over(*current_machine);
    if (change.taken != nullptr) change.taken();
}

}  // namespace

Machine& machine() {
    // Because of the && short-circuit, due() is asked only when a change is pending, no hook is
    // running and a machine exists.
    if (scheduled.next != nullptr && hook_depth == 0 && current_machine != nullptr &&
        scheduled.due()) {
        take_over_now();
    }
    if (current_machine == nullptr) {
        std::fputs("greytide: no machine to run on\n", stderr);
        std::abort();
    }
    return *current_machine;
}

void set_machine(Machine* m) {
    current_machine = m;
}

bool Machine::current() const {
    return current_machine == this;
}

void Machine::end_program(int status) {
    exit_process(status);
}

void end_program(int status) {
    if (current_machine != nullptr) current_machine->end_program(status);
    exit_process(status);
}

void exit_process(int status) {
    // Clearing the guard before calling it means a call to exit_process from inside the guard goes
    // straight to std::exit.
    const ExitGuard guard = exit_guard;
    exit_guard = nullptr;
    if (guard != nullptr) guard();
    std::exit(status);
}

void set_exit_guard(ExitGuard guard) {
    exit_guard = guard;
}

void schedule_take_over(Machine& next, TakeOverDue due, TakeOverDone taken) {
    scheduled = {&next, due, taken};
}

void Machine::take_over(Machine& from) {
    // The VGA state and the clock are copied first, and set_machine comes last, so the machine
    // shows and reads as `from` before it becomes current.
    vga_ = from.vga_;
    set_clock(from.now());
    vga_replaced();
    set_machine(this);
}

void set_interrupt_hook(InterruptHook hook) {
    interrupt_hook = hook;
}

void run_interrupt_hook() {
    if (interrupt_hook == nullptr) return;
    // While this count is above zero, machine() makes no scheduled change, including in nested
    // runs.
    ++hook_depth;
    interrupt_hook();
    --hook_depth;
}

void set_quit_handler(QuitHandler handler) {
    quit_handler = handler;
}

void run_quit_handler() {
    if (quit_handler != nullptr) quit_handler();
}

}  // namespace platform
