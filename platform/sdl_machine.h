// The real PC: an SDL2 window that shows display memory at 70.086 Hz, paced onto the screen's own
// refresh (platform/sdl_presenter.h), the keyboard of that window, and the computer's own clock.
// Waits sleep; they never spin.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/machine.h"
#include "platform/pacing.h"
#include "platform/screen.h"
#include "platform/sdl_presenter.h"
#include "platform/transport.h"

namespace platform {

class SdlMachine : public Machine {
  public:
    SdlMachine();
    ~SdlMachine() override;
    SdlMachine(const SdlMachine&) = delete;
    SdlMachine& operator=(const SdlMachine&) = delete;

    // The window is made at the first mode set of 0x13 or 0x10E and hides in text mode. It is
    // put on the screen only when a picture is first shown, so a mode set that is only a test
    // (and the terminal dialog that follows it) never shows an empty window. Without a display
    // no window is made: the VESA mode set then fails.
    void set_mode(int mode) override;
    uint8_t set_vesa_mode(int mode) override;
    // The window shows a frame as soon as it is copied: display_written draws display memory,
    // so a frame copied at retrace n is on the screen during period n, as on a CRT. A picture
    // written without it (a palette, a flash) is drawn by the first call of wait_retrace, idle
    // or pump after a retrace wait, and busy-waiting code's changes by the first of those calls
    // in each new retrace period. Each draws only when the mode, the DAC or display memory
    // differ from what the window shows.
    //
    // Runs the interrupt hook, shows what it presented, sleeps to the next retrace start and
    // takes the window's events.
    void wait_retrace() override;
    // Shows what is due, sleeps about 0.1 ms, takes the window's events and runs the hook.
    void idle() override;
    void pump() override;
    void display_written() override;
    // True from the first key pressed in the window on. Window keys are not key presses:
    // Alt+Enter and F11 toggle desktop fullscreen, F9 steps the pacing (exact, nearest, blend)
    // and names it in the window title for two seconds, the transport's keys (below) act on the
    // transport, and a modifier (Shift, Ctrl, Alt, AltGr, the system key, the lock keys) pressed
    // alone is nothing.
    bool key_waiting() override { return key_waiting_; }
    // Whether the window covers the desktop (Alt+Enter, F11).
    bool fullscreen() const;
    // The window opens on the whole desktop; before it opens.
    void open_fullscreen() { open_fullscreen_ = true; }
    // The transport pauses as the window shows its first picture of the show (in a late start,
    // the first after the take-over): a paused show that starts again elsewhere stays paused.
    void start_paused() { start_paused_ = true; }

    // The transport, which the window's keys work (platform/transport.h). Paused, the clock
    // stands and the sound output is paused with it (platform/sdl_audio.h); the show's flow stays
    // inside its retrace wait or busy-wait turn, taking the window's events, until play or a
    // frame step lets the clock run. A frame step runs the clock to the next retrace start, the
    // sound moving on with it unheard, and the title names the time and scene the show stands
    // at, "Greytide - paused at 1:23.45 (scene 5)"; a key for the show ends it at once, as a key
    // while running ahead does (no sync value comes to look at it). A seek goes to the seek
    // handler, which is told the show's time and the key; without one, a seek does nothing.
    void transport(TransportKey key);
    bool paused() const;
    using SeekHandler = std::function<void(TransportKey key, Ticks now)>;
    void set_seek_handler(SeekHandler handler) { seek_handler_ = std::move(handler); }
    // The scene under way (1 to 11; 0 before the first), for the paused title.
    void note_scene(int scene) { scene_ = scene; }
    // The window and the sound go before the program is replaced by another (a seek starts the
    // player again): nothing of the window is left on the screen.
    void stop_output();
    // While another machine runs the show ahead (core/run_ahead.h): shows `display`, that
    // machine's, in the window with `title` as its title (nullptr: the usual one) and takes the
    // window's events: a key pressed or the window closed ends the program there, as a key
    // break does; a pause holds from the take-over on, and a seek does nothing. This machine's
    // own display stays as it is.
    void show_elsewhere(const DisplayState& display, const char* title);
    Ticks now() override;

    // How the show's frames meet the screen's refreshes. Unless chosen here (GREYTIDE_PACING in
    // the real program, or F9), the window picks it when it opens: `exact` on a screen within
    // 0.5 % of 70.086 Hz, else `blend`.
    void set_pacing(Pacing way);
    Pacing pacing() const;
    // Where the window's refreshes come from, in place of the screen's (a test's stand-in);
    // before the window opens.
    void set_refresh_clock(std::unique_ptr<RefreshClock> clock) {
        refresh_clock_ = std::move(clock);
    }

  protected:
    void set_clock(Ticks ticks) override;
    // A graphics mode taken over opens the window (as its mode set would have) and is drawn at
    // once; text mode hides it.
    void vga_replaced() override;

  private:
    // Starts the window's thread (platform/sdl_presenter.h) once; false without a display.
    bool open_window();
    // The mode was set (display memory cleared) or replaced: text mode hides the window, a
    // window on the screen shows the new display at once.
    void mode_changed();
    void show_display();
    // Hands `display` to the window as the picture from retrace period `period` on; the window
    // goes on the screen with its first picture.
    void draw(const DisplayState& display, int64_t period);
    // After a retrace wait (its frame has been copied since), or at the first call in a new
    // retrace period: shows display memory if it differs from what the window shows.
    void show_due();
    // What the window's events said: key presses, closing, the display lost.
    void take_events();
    // The window's display went away (its X connection broke, or the window was destroyed by
    // someone else): the window is forgotten without a call to it, and the program ends as a
    // closed window ends it; before the quit handler is set, with one line. Never returns.
    [[noreturn]] void end_for_lost_display();
    // The viewer ends the show (a key while running ahead, the window closed): the window goes,
    // then the quit handler runs. Never returns.
    [[noreturn]] void end_by_viewer();
    // The window is gone and the program ends (the end screen waits on the clock): a pause
    // ends, with no one left to play.
    void release_clock();
    // The computer's counter in ticks since the machine was made: the clock that runs on
    // through a pause.
    Ticks counter_ticks() const;
    // Whether the show's clock stands (paused, no step running).
    bool standing() const;
    // While the clock stands: the title says so and the window's events are taken until play,
    // a step, a seek or the end. Returns at once when the clock runs.
    void hold_while_standing();
    // The window's title: where the show stands while paused, else the usual one.
    void show_transport_title();

    // now() reads the clock on the window's thread as well; set_clock and the transport move it
    // on this one.
    mutable std::mutex clock_mutex_;
    uint64_t counter_start_;
    uint64_t counter_frequency_;
    TransportClock transport_;    // the show's clock on the counter
    Ticks checked_retrace_ = -1;  // the retrace period in which show_due last compared
    bool frame_copied_ = false;   // a retrace wait ended; display memory not compared since
    int64_t copied_period_ = 0;   // ... the period that wait ended in
    // What the window shows: the mode, DAC and display memory it was last drawn from.
    int shown_mode_ = -1;
    std::vector<uint8_t> shown_memory_;
    std::array<uint8_t, DAC_BYTES> shown_dac_{};
    std::vector<uint8_t> rgb_;
    bool key_waiting_ = false;
    std::optional<Pacing> chosen_pacing_;  // the viewer's choice, or none
    bool open_fullscreen_ = false;
    bool start_paused_ = false;
    SeekHandler seek_handler_;
    int scene_ = 0;

    bool video_tried_ = false;       // the window is opened once; without a display it stays shut
    bool window_open_ = false;       // the window's thread runs
    bool window_on_screen_ = false;  // pictures handed over since the last graphics mode set
    std::unique_ptr<RefreshClock> refresh_clock_;
    SdlPresenter presenter_;
};

}  // namespace platform
