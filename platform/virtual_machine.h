// The virtual PC: no window and no device. A virtual clock that moves only when the program
// waits or polls, the display handed to a sink at every retrace start, scripted key presses,
// and a switch that makes the hi-colour mode missing. The same program gives the same frames.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine.h"
#include "platform/screen.h"

namespace platform {

// One turn of a busy-wait loop moves the virtual clock by four samples (about 0.09 ms): short
// against a retrace period, so polling loops end within one sample step of their event.
constexpr Ticks VIRTUAL_IDLE_STEP = 4 * TICKS_PER_SAMPLE;

// Frame n is the picture of refresh period n, [n, n + 1) retrace periods: the display as it
// stood when the clock reached the retrace start that ends the period.
struct Frame {
    int64_t number;
    Ticks time;  // (number + 1) * TICKS_PER_RETRACE
    DisplayState display;
};
using FrameSink = std::function<void(const Frame&)>;
// Takes the program's end (end_program) with its status; must not return.
using EndHandler = std::function<void(int status)>;

class VirtualMachine : public Machine {
  public:
    // Called for every retrace start the clock crosses, in order; none by default.
    void set_frame_sink(FrameSink sink) { frame_sink_ = std::move(sink); }
    // From `time` on, a key is waiting (and stays waiting: nothing takes it).
    void add_key_press(Ticks time) { key_times_.push_back(time); }
    // Holds the main flow up for `length` at the first interrupt point at or after `at`, before
    // the hook runs, as a slow window or a busy computer would: the clock moves on and the
    // screen keeps what it shows.
    void add_stall(Ticks at, Ticks length) { stalls_.push_back({at, length}); }
    // Where the program's own end goes: a tool that runs the program ends its run there. Without
    // one, the process ends.
    void set_end_handler(EndHandler handler) { end_handler_ = std::move(handler); }
    // Makes VESA mode 0x10E missing: its mode set then fails with a non-zero status.
    void set_hicolor_missing(bool missing) { hicolor_missing_ = missing; }
    // The display as it stands now.
    DisplayState display() const { return vga_.display(); }
    int window_position() const { return vga_.window_position(); }

    void set_mode(int mode) override { vga_.set_mode(mode); }
    uint8_t set_vesa_mode(int mode) override { return vga_.set_vesa_mode(mode, !hicolor_missing_); }
    void wait_retrace() override;
    void idle() override;
    void pump() override;
    // Nothing to do: frames are taken from display memory at each retrace start.
    void display_written() override {}
    bool key_waiting() override;
    Ticks now() override { return now_; }
    [[noreturn]] void end_program(int status) override;

  protected:
    // Frames are numbered by the clock, so a machine that takes over at time t hands the sink
    // the frames from the period that t lies in on, numbered as they would have been.
    void set_clock(Ticks ticks) override;

  private:
    // Moves the clock to `time`, handing the display to the sink at each retrace start passed.
    void advance_to(Ticks time);
    // Runs the stalls that are due.
    void stall_if_due();

    Ticks now_ = 0;
    Ticks next_retrace_ = TICKS_PER_RETRACE;  // the first retrace start strictly after now_
    bool hicolor_missing_ = false;
    std::vector<Ticks> key_times_;
    struct Stall {
        Ticks at;
        Ticks length;
    };
    std::vector<Stall> stalls_;  // those not yet run
    FrameSink frame_sink_;
    EndHandler end_handler_;
};

}  // namespace platform
