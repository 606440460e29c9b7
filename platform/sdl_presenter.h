// The window's pictures on the screen's refreshes. The show's frames (70.086 a second) are put on
// a screen of any rate by the pacing rule (platform/pacing.h), drawn and presented with vsync on
// a thread of its own: a present that waits for the screen never holds up the show, whose frames,
// sync values and key breaks keep their times whatever the screen does.
//
// Each refresh's picture covers the refresh period that has just ended: it is complete (every
// frame in it copied) when it is drawn, and it is on the screen one refresh later. So the window
// shows the show one to two refreshes behind its clock (17 to 33 ms at 60 Hz).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/paced_pictures.h"
#include "platform/pacing.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// The stretch of the show, on the machine clock, that one refresh's picture covers.
struct RefreshInterval {
    Ticks start;
    Ticks end;
};

// When the screen refreshes. Called on the presenter's thread only.
class RefreshClock {
  public:
    virtual ~RefreshClock() = default;
    // Called after each refresh's picture was presented, or found unchanged: waits until the
    // next picture is due and returns what it covers.
    virtual RefreshInterval next_refresh() = 0;
    // The presenter is stopping: a clock that waits on something else than time stops waiting.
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

class SdlPresenter {
  public:
    SdlPresenter() = default;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;
    ~SdlPresenter() { stop(); }

    // Starts the thread, which makes the window's renderer (vsync) and its textures; false when
    // it cannot (the thread has ended then).
    bool start(SDL_Window* window, std::unique_ptr<RefreshClock> clock);
    // Ends the thread and frees the renderer and textures.
    void stop();
    // The display lost: the thread makes no further call, and nothing is freed.
    void abandon();

    // The main flow: the display shows `rgb` (320x200) from retrace period `period` on. A later
    // picture for the same period replaces the earlier one.
    void add_picture(int64_t period, const uint8_t* rgb);
    // Nothing is shown (text mode): the pictures are forgotten.
    void clear();
    // The window changed (resized, exposed, fullscreen): the next refresh draws again.
    void redraw();
    void set_pacing(Pacing way);
    Pacing pacing() const;

  private:
    void run(SDL_Window* window);
    bool make_renderer(SDL_Window* window);
    void free_renderer();
    void draw(const uint8_t* rgb);

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;  // the thread has made its renderer, or given up
    bool running_ = false;  // ... and it has one
    bool stopping_ = false;
    bool redraw_ = false;
    Pacing pacing_ = Pacing::blend;
    PacedPictures pictures_;
    std::unique_ptr<RefreshClock> clock_;
    std::thread thread_;

    // The presenter's thread only.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;    // 320x200, scaled by nearest neighbour
    SDL_Texture* prescaled_ = nullptr;  // the picture at a whole multiple, scaled smoothly
    int prescale_ = 0;
};

}  // namespace platform
