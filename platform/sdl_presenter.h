// The window's own thread. It owns everything SDL does for the window: the video subsystem, the
// window, its renderer (vsync), its events and its title. The show's frames (70.086 a second) are
// put on a screen of any rate by the pacing rule (platform/pacing.h) and presented with vsync
// there, so a present that waits for the screen never holds up the show, whose frames, sync
// values and key breaks keep their times whatever the screen does. The show's flow only hands
// pictures over and reads what the window's events said; it makes no call to SDL's video, whose
// window, renderer and event queue are not safe to share between threads.
//
// Each refresh's picture covers the refresh period that has just ended: it is complete (every
// frame in it copied) when it is drawn, and it is on the screen one refresh later. So the window
// shows the show one to two refreshes behind its clock (17 to 33 ms at 60 Hz).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/paced_pictures.h"
#include "platform/pacing.h"
#include "platform/transport.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// The stretch that one refresh's picture covers, on the machine's own clock (which runs on
// through a pause; the show's clock is read from it).
struct RefreshInterval {
    Ticks start;
    Ticks end;
};

// When the screen refreshes. Called on the window's thread only.
class RefreshClock {
  public:
    virtual ~RefreshClock() = default;
    // Called after each refresh's picture was presented, or found unchanged: waits until the
    // next picture is due and returns what it covers.
    virtual RefreshInterval next_refresh() = 0;
    // The thread is stopping: a clock that waits on something else than time stops waiting.
    virtual void stop() {}
};

// A screen refreshing `hz` times a second. A vsync present returns at a refresh; the clock keeps
// one period between refreshes and follows the returns' phase (an eighth of the difference a
// refresh), and waits to the next refresh itself when the present did not (no vsync: a virtual X
// server, a software renderer; or a picture that did not change). A refresh missed by more than
// half a period (a busy computer) starts the count again from now.
class ScreenRefreshClock : public RefreshClock {
  public:
    ScreenRefreshClock(double hz, std::function<Ticks()> now);
    RefreshInterval next_refresh() override;

  private:
    Ticks period_;
    std::function<Ticks()> now_;
    Ticks last_ = -1;  // the refresh the last picture was presented for; -1 before the first
};

// What the window's events asked of the show since they were last taken.
struct WindowInput {
    bool key_pressed = false;             // a key press for the show (window keys are not)
    bool quit = false;                    // the window was closed, or the program interrupted
    bool lost = false;                    // the window's display went away: nothing more reaches it
    std::vector<TransportKey> transport;  // the transport's keys, in the order pressed
};

class SdlPresenter {
  public:
    SdlPresenter() = default;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;
    ~SdlPresenter() { stop(); }

    // How the thread starts. `clock` stands in for the screen's refresh (nullptr: the screen's
    // own, read when the window opens, timed by `now`, the machine's own clock, which runs on
    // through a pause); `show_time` is the show's clock when that one reads a time (it stands
    // while the show is paused); `pacing` is the viewer's choice, else `exact` on a screen within
    // 0.5 % of 70.086 Hz and `blend` on any other; `fullscreen` opens the window on the whole
    // desktop.
    struct Setup {
        std::unique_ptr<RefreshClock> clock;
        std::function<Ticks()> now;
        std::function<Ticks(Ticks)> show_time;
        std::optional<Pacing> pacing;
        bool fullscreen = false;
    };
    // Starts the thread, which starts SDL's video, makes the window (hidden), its renderer and
    // textures; false when it cannot (the thread has ended then, and video is off again).
    bool start(Setup setup);
    // Ends the thread, which frees the renderer and window and stops SDL's video.
    void stop();
    // The display lost: the thread makes no further call, and nothing is freed. The program is
    // ending with `exit_status`: exit ends it before the libraries' own ends, which could wait
    // for ever on the lost display.
    void abandon(int exit_status);
    bool running() const;

    // The display shows `rgb` (320x200) from retrace period `period` on. A later picture for the
    // same period replaces the earlier one. The window goes on the screen with its first picture.
    void add_picture(int64_t period, const uint8_t* rgb);
    // Nothing is shown (text mode, whose text goes to the terminal): the pictures are forgotten
    // and the window hidden.
    void hide();
    // The window's title; nullptr puts back the usual one.
    void set_title(const char* title);
    void set_pacing(Pacing way);
    Pacing pacing() const;
    // Whether the window covers the desktop (Alt+Enter, F11).
    bool fullscreen() const { return fullscreen_.load(); }
    // What the events said since the last call; `lost` and `quit` stay said.
    WindowInput take_input();

    // Alt+Enter and F11 toggle desktop fullscreen, F9 steps the pacing and names it in the title
    // for this long, the transport's keys (platform/transport.h: Pause, F5 to F8, Shift+F7 and
    // Shift+F8) go to the show's flow as such; every other key but a modifier alone is a key press
    // for the show. A key held down repeats only the frame step.
    static constexpr Ticks PACING_TITLE_TICKS = 2 * TICKS_PER_SECOND;

  private:
    void run();
    bool open();   // the window's thread: video, window, renderer; false leaves nothing behind
    void close();  // ... and frees them
    void take_events(bool& redraw);
    void draw(const uint8_t* rgb);
    // Stops the thread of the window that is open, if any, before exit frees what it uses (the
    // platform's exit guard).
    static void stop_at_exit();
    // The display's connection broke, in an X call of the window's thread: tells the show's flow
    // and never returns.
    static void lose_connection();
    static std::atomic<SdlPresenter*> watched_;  // the presenter whose window is open
    static std::atomic<int> lost_exit_status_;   // abandon's status; -1 before

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;  // the thread has made its window, or given up
    bool running_ = false;  // ... and it has one
    bool stopping_ = false;
    bool abandoned_ = false;
    Pacing pacing_ = Pacing::blend;
    PacedPictures pictures_;
    bool visible_ = false;           // the window is to be on the screen
    std::string title_;              // empty: the usual one
    Ticks pacing_title_until_ = -1;  // F9's title shows until then; -1: not shown
    WindowInput input_;
    std::atomic<bool> fullscreen_{false};
    Setup setup_;
    std::thread thread_;

    // The window's thread only.
    SDL_Window* window_ = nullptr;
    bool window_shown_ = false;
    std::string window_title_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;    // 320x200, scaled by nearest neighbour
    SDL_Texture* prescaled_ = nullptr;  // the picture at a whole multiple, scaled smoothly
    int prescale_ = 0;
};

}  // namespace platform
