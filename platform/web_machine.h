// The PC in a web page: a canvas that shows display memory at 70.086 Hz on the page's clock,
// drawn at the browser's animation frames by the pacing rule (platform/pacing.h: the frames'
// timestamps are the screen's refreshes), the page's keyboard and the page's clock
// (performance.now()). Every wait hands the page back
// to the browser (Asyncify unwinds the program's stack and rewinds it when the wait is over),
// so the page draws, plays and takes keys while the program waits. Built only with emscripten;
// its browser side is platform/web_machine.js.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine.h"
#include "platform/paced_pictures.h"
#include "platform/pacing.h"
#include "platform/screen.h"

namespace platform {

class WebMachine : public Machine {
  public:
    // Takes the page's canvas and keyboard; the clock starts here.
    WebMachine();

    // The page always has its canvas: both graphics modes exist. Text mode shows black; the
    // text goes to the page's text panel.
    void set_mode(int mode) override;
    uint8_t set_vesa_mode(int mode) override;
    // Runs the interrupt hook, gives the page back to the browser until the next retrace
    // start, then shows display memory as it stands, unless a picture written since the last
    // wait was shown already (display_written).
    void wait_retrace() override;
    // Gives the page back to the browser for about a millisecond, shows the display if the
    // program is busy-waiting and a retrace has begun since it was last shown, and runs the
    // interrupt hook.
    void idle() override;
    // Shows display memory and gives the page back long enough to paint it: the work that
    // follows (the timeline's preparation) holds the page without a wait for a long while.
    void pump() override;
    // Shows the picture just copied: a frame copied at retrace n is the picture of period n,
    // which the refreshes that cover period n draw.
    void display_written() override;
    // True from the first key pressed in the page on (F11, Alt+Enter and lone modifier keys
    // are not key presses: they belong to the page).
    bool key_waiting() override;
    Ticks now() override;

    // One refresh of the browser's screen, from its animation frames: the picture for the page's
    // clock from `start_ms` to `end_ms` (performance.now(), ms), paced by `way` from the pictures
    // the display held then. The 320x200 RGBA picture, or nullptr when the canvas shows it
    // already.
    const uint8_t* refresh(Pacing way, double start_ms, double end_ms);
    // The pictures mixed into what the canvas shows, with their shares (for the page's tests).
    const std::vector<PacedPictures::Part>& refreshed() const { return refreshed_; }

    // The page's transport. While paused the clock stands still (the program waits on, in
    // retrace waits that never end) and every refresh shows the picture of the moment it stands
    // at; a step moves that moment on by one retrace period; play lets the clock run on from
    // there.
    void pause();
    // The samples of the song that the next step moves over (TICKS_PER_RETRACE in samples, 629
    // or 630 as the step falls); 0 when not paused.
    int step_samples() const;
    void step();
    void play();
    bool paused() const { return held_.has_value(); }

  protected:
    void set_clock(Ticks ticks) override;
    // Shows the display taken over from the next refresh on.
    void vga_replaced() override { show_display(); }

  private:
    // Keeps display memory as it stands as the picture of the current retrace period.
    void show_display();
    void show_if_waiting();

    double start_ms_;             // the page's clock at the start, in ms
    std::optional<Ticks> held_;   // while paused: what now() reads
    Ticks clock_at_start_ = 0;    // what now() reads at start_ms_
    Ticks shown_retrace_ = -1;    // the retrace period whose start the canvas last showed
    Ticks waited_retrace_ = -2;   // the retrace period that the last retrace wait ended in
    bool written_shown_ = false;  // a picture written since the last retrace wait was shown
    std::vector<uint8_t> rgb_;    // the picture, SCREEN_RGB_BYTES
    std::vector<uint8_t> rgba_;   // a refresh's picture with an opaque alpha byte, for the canvas
    PacedPictures pictures_;      // the pictures the display held lately
    std::vector<PacedPictures::Part> refreshed_;  // what the canvas shows
};

// Gives the page back to the browser for at least `ms` milliseconds (the program's stack is
// unwound meanwhile), then ends the program at once if the page has asked it to stop (the
// transport's seek starts a fresh instance of the program in its place).
void give_page_back(double ms);

}  // namespace platform
