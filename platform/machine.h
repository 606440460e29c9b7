// The PC the presentation runs on: video BIOS, VESA window, VGA retrace and DAC, keyboard, clock.
// Three machines implement it: the real one (an SDL2 window), the virtual one (a virtual clock,
// frames to a sink, scripted keys) and the web page's. They share one VGA state (platform/vga.h)
// and differ in their clock, how they show it, their keys and their sound. The presentation
// reaches the machine only through machine().
#pragma once

#include <cstdint>

#include "platform/vga.h"

namespace platform {

// Machine time in ticks of 1 / TICKS_PER_SECOND s, chosen so that one VGA refresh and one
// 44100 Hz sample are both whole numbers of ticks (the lcm of 25.175 MHz and 44.1 kHz).
using Ticks = int64_t;
constexpr Ticks TICKS_PER_SECOND = 11'102'175'000;
constexpr Ticks TICKS_PER_SAMPLE = TICKS_PER_SECOND / 44100;  // 251750
// The show's rate, in one place: the 320x200 VGA modes refresh every 800 x 449 pixel clocks of
// 25.175 MHz, PIXEL_CLOCK_HZ / PIXEL_CLOCKS_PER_RETRACE = 70.086 Hz.
constexpr int64_t PIXEL_CLOCK_HZ = 25'175'000;
constexpr int64_t PIXEL_CLOCKS_PER_RETRACE = 800 * 449;
constexpr Ticks TICKS_PER_RETRACE = PIXEL_CLOCKS_PER_RETRACE * (TICKS_PER_SECOND / PIXEL_CLOCK_HZ);
// One clock serves the picture and the sound: both periods are whole numbers of ticks.
static_assert(TICKS_PER_SAMPLE * 44100 == TICKS_PER_SECOND);
static_assert(TICKS_PER_SECOND % PIXEL_CLOCK_HZ == 0);
static_assert(TICKS_PER_SECOND * 1000 / TICKS_PER_RETRACE == 70'086);
// The show's rate as a number of frames a second, for comparing with a screen's refresh rate.
constexpr double SHOW_HZ = static_cast<double>(TICKS_PER_SECOND) / TICKS_PER_RETRACE;

class Machine {
  public:
    virtual ~Machine() = default;

    // Video BIOS mode set (3 or 0x13): switches the mode and clears display memory.
    virtual void set_mode(int mode) = 0;
    // VESA 4F02h for `mode` with cleared memory; returns the BIOS status byte, 0 = set.
    virtual uint8_t set_vesa_mode(int mode) = 0;
    // VESA 4F05h: moves window A to `position` 64 KB steps into display memory.
    virtual void set_window(int position) { vga_.set_window(position); }
    // The 64 KB of display memory that window A shows now (mode 0x13: the whole screen).
    uint8_t* window() { return vga_.window(); }

    // DAC write-index port 0x3C8: the next data writes start at entry `index`.
    void dac_write_index(uint8_t index) { vga_.dac_write_index(index); }
    // DAC data port 0x3C9: red, green, blue of one entry in three writes (6 bits each).
    void dac_write_data(uint8_t value) { vga_.dac_write_data(value); }

    // Blocks (sleeps) until the start of the next retrace strictly after now. Interrupt point on
    // entry, before the wait: what the hook presents there is shown for the period the wait ends.
    virtual void wait_retrace() = 0;

    // One turn of a busy-wait loop (a poll of the song position): the virtual clock moves on a
    // small fixed step, the real machine sleeps briefly. Interrupt point.
    virtual void idle() = 0;
    // Window events and display refresh; a closed window calls the quit handler. Interrupt point.
    virtual void pump() = 0;
    // The program has just written a whole picture into display memory (a present's copy, in
    // the retrace): a screen that is drawn from display memory draws it now, as a CRT shows it
    // from this refresh on. Not an interrupt point.
    virtual void display_written() = 0;

    // Whether a key press is waiting; never takes the key.
    virtual bool key_waiting() = 0;

    // Now, on the machine's one clock; 0 when the machine was made.
    virtual Ticks now() = 0;
    // The program ends with `status`: the PC's return to DOS. Ends the process; a machine that
    // runs the program inside a tool (the virtual one) lets the tool end its run there.
    [[noreturn]] virtual void end_program(int status);

    // The VGA card: mode, display memory, window position, DAC.
    const Vga& vga() const { return vga_; }
    // Whether this is the current machine (machine()); never makes a scheduled change.
    bool current() const;

    // A hand-over in the middle of a show: this machine carries on where `from` stands and
    // becomes the current machine. It takes a copy of from's VGA state (mode, window position,
    // display memory, DAC entries and write position) and shows it as its own, and its clock
    // reads from.now() at once and runs on from there. Keys waiting on `from` stay there.
    // Called between two of the program's calls into the machine, never from inside one (a
    // frame sink, the interrupt hook); `from` is left as it was and the program no longer
    // reaches it.
    void take_over(Machine& from);

  protected:
    // The clock reads `ticks` now and runs on from there.
    virtual void set_clock(Ticks ticks) = 0;
    // The VGA state was replaced whole (take_over): a machine that shows display memory shows
    // it now.
    virtual void vga_replaced() {}

    Vga vga_;
};

// The current machine. Exactly one is current while the presentation runs.
Machine& machine();
void set_machine(Machine* m);

// A machine change in the middle of the show (a late start: the virtual machine runs ahead and
// the real one carries on). At the program's first call of machine() for which `due` answers
// true, outside the interrupt hook (so between two of the program's calls into the machine),
// `next` takes over from the current machine (Machine::take_over) and then `taken` runs. One
// change at a time; it is forgotten once made.
using TakeOverDue = bool (*)();
using TakeOverDone = void (*)();
void schedule_take_over(Machine& next, TakeOverDue due, TakeOverDone taken);

// Called at every interrupt point (on entry to a retrace wait, in idle() after its step, and in
// pump()). The music kit installs its event delivery here. The hook must tolerate being reached
// from inside itself.
using InterruptHook = void (*)();
void set_interrupt_hook(InterruptHook hook);
void run_interrupt_hook();

// Ends the program with `status` on the current machine (without one: ends the process). Every
// early end of the presentation (a key break, a missing mode, a file that cannot be read) comes
// here, never to std::exit.
[[noreturn]] void end_program(int status);

// Ends the process with `status` (std::exit) after the exit guard has run: every end of the
// process that the platform or the music kit takes comes here.
[[noreturn]] void exit_process(int status);

// Work that must stop before the process ends: the window's thread, which draws with a GL
// driver whose own exit handlers would free what the thread is using. A driver registers those
// lazily (when it first compiles a shader), later than any handler registered as the window
// opens, so exit would run them first: exit_process stops the thread before exit instead.
// nullptr: none.
using ExitGuard = void (*)();
void set_exit_guard(ExitGuard guard);

// Called when the viewer closes the window: ends the program as a key break does.
using QuitHandler = void (*)();
void set_quit_handler(QuitHandler handler);
void run_quit_handler();

}  // namespace platform
