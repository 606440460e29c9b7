// The PC the presentation runs on: video BIOS, VESA window, VGA retrace and DAC, keyboard, clock.
// Two machines implement it: the real one (an SDL2 window) and the virtual one (a virtual clock,
// frames to a sink, scripted keys). The presentation reaches the machine only through machine().
#pragma once

#include <cstdint>

namespace platform {

// Machine time in ticks of 1 / TICKS_PER_SECOND s, chosen so that one VGA refresh and one
// 44100 Hz sample are both whole numbers of ticks (the lcm of 25.175 MHz and 44.1 kHz).
using Ticks = int64_t;
constexpr Ticks TICKS_PER_SECOND = 11'102'175'000;
constexpr Ticks TICKS_PER_SAMPLE = TICKS_PER_SECOND / 44100;  // 251750
// The 320x200 VGA modes refresh every 800 x 449 pixel clocks of 25.175 MHz: 70.086 Hz.
constexpr Ticks TICKS_PER_RETRACE = 800LL * 449 * (TICKS_PER_SECOND / 25'175'000);

constexpr int MODE_TEXT = 0x03;      // 80x25 text: no picture
constexpr int MODE_VGA256 = 0x13;    // 320x200, one DAC index a byte
constexpr int MODE_HICOLOR = 0x10E;  // VESA 320x200 RGB565, 640 bytes a row

constexpr int WINDOW_BYTES = 65536;              // the VESA window at 0xA0000
constexpr int DISPLAY_MEMORY_BYTES = 2 * 65536;  // two window positions

class Machine {
  public:
    virtual ~Machine() = default;

    // Video BIOS mode set (3 or 0x13): switches the mode and clears display memory.
    virtual void set_mode(int mode) = 0;
    // VESA 4F02h for `mode` with cleared memory; returns the BIOS status byte, 0 = set.
    virtual uint8_t set_vesa_mode(int mode) = 0;
    // VESA 4F05h: moves window A to `position` 64 KB steps into display memory.
    virtual void set_window(int position) = 0;
    // The 64 KB of display memory that window A shows now (mode 0x13: the whole screen).
    virtual uint8_t* window() = 0;

    // DAC write-index port 0x3C8: the next data writes start at entry `index`.
    virtual void dac_write_index(uint8_t index) = 0;
    // DAC data port 0x3C9: red, green, blue of one entry in three writes (6 bits each).
    virtual void dac_write_data(uint8_t value) = 0;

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

// Called when the viewer closes the window: ends the program as a key break does.
using QuitHandler = void (*)();
void set_quit_handler(QuitHandler handler);
void run_quit_handler();

}  // namespace platform
