#include "platform/web_machine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "common/exit_status.h"

// The browser side, in platform/web_machine.js (Module.webMachine).
EM_JS(void, page_attach, (), { Module.webMachine.attach(); });
EM_JS(int, page_key_waiting, (), { return Module.webMachine.keyWaiting() ? 1 : 0; });
EM_JS(int, page_stop_asked, (), { return Module.webMachine.stopAsked() ? 1 : 0; });

namespace platform {

namespace {

WebMachine* page_machine = nullptr;  // the machine whose display the animation frames draw

// A busy-wait turn gives the page back for this long (ms). Browsers stretch short timers to
// about 4 ms once they follow one another; that is still well within a retrace period.
constexpr double IDLE_SLEEP_MS = 1.0;
// While paused, a wait gives the page back this long at a time: the clock stands still, and
// only the page's word (play, a step) moves it.
constexpr double PAUSED_SLEEP_MS = 10.0;
// What pump gives the page so that it paints at least once: three frames of a 60 Hz screen.
constexpr double PAINT_SLEEP_MS = 50.0;
constexpr double MS_PER_SECOND = 1000.0;

}  // namespace

void give_page_back(double ms) {
    // emscripten_sleep runs the rest of the program as a browser callback, in which an exit is
    // taken for what it is.
    emscripten_sleep(static_cast<unsigned>(std::ceil(ms)));
    if (page_stop_asked() != 0) exit_process(STATUS_BREAK);
}

WebMachine::WebMachine()
    : start_ms_(emscripten_get_now()),
      rgb_(SCREEN_RGB_BYTES, 0),
      rgba_(DISPLAY_WIDTH * DISPLAY_HEIGHT * 4, 0) {
    page_machine = this;
    page_attach();
}

Ticks WebMachine::now() {
    if (held_) return *held_;
    // performance.now() in ms, with microseconds or better: well within a double's 53 bits.
    const double ms = emscripten_get_now() - start_ms_;
    return clock_at_start_ +
           static_cast<Ticks>(ms * (static_cast<double>(TICKS_PER_SECOND) / MS_PER_SECOND));
}

void WebMachine::set_clock(Ticks ticks) {
    start_ms_ = emscripten_get_now();
    clock_at_start_ = ticks;
    // Paused while running ahead: the show stands at the start point once taken over.
    if (held_) held_ = ticks;
}

void WebMachine::set_mode(int mode) {
    vga_.set_mode(mode);
    show_display();
}

uint8_t WebMachine::set_vesa_mode(int mode) {
    const uint8_t status = vga_.set_vesa_mode(mode, true);
    if (status == 0) show_display();
    return status;
}

bool WebMachine::key_waiting() {
    return page_key_waiting() != 0;
}

void WebMachine::show_display() {
    shown_retrace_ = now() / TICKS_PER_RETRACE;
    screen_to_rgb(vga_.display(), rgb_.data());
    pictures_.add(shown_retrace_, rgb_.data());
}

const uint8_t* WebMachine::refresh(Pacing way, double start_ms, double end_ms) {
    const auto ticks = [&](double ms) {
        return clock_at_start_ +
               static_cast<Ticks>((ms - start_ms_) *
                                  (static_cast<double>(TICKS_PER_SECOND) / MS_PER_SECOND));
    };
    // Paused: the picture of the moment the clock stands at, whatever the refresh.
    const Ticks start = held_ ? *held_ : ticks(start_ms);
    const Ticks end = held_ ? start + 1 : std::max(ticks(end_ms), start + 1);
    std::vector<PacedPictures::Part> parts = pictures_.refresh(way, start, end);
    if (parts.empty() || parts == refreshed_) return nullptr;
    PacedPictures::mix(parts, rgb_.data());
    refreshed_ = std::move(parts);
    for (int i = 0; i < DISPLAY_WIDTH * DISPLAY_HEIGHT; ++i) {
        rgba_[4 * i] = rgb_[3 * i];
        rgba_[4 * i + 1] = rgb_[3 * i + 1];
        rgba_[4 * i + 2] = rgb_[3 * i + 2];
        rgba_[4 * i + 3] = 255;
    }
    return rgba_.data();
}

void WebMachine::pause() {
    if (!held_) held_ = now();
}

int WebMachine::step_samples() const {
    if (!held_) return 0;
    return static_cast<int>((*held_ + TICKS_PER_RETRACE) / TICKS_PER_SAMPLE -
                            *held_ / TICKS_PER_SAMPLE);
}

void WebMachine::step() {
    if (held_) *held_ += TICKS_PER_RETRACE;
}

void WebMachine::play() {
    if (!held_) return;
    const Ticks from = *held_;
    held_.reset();
    set_clock(from);
}

void WebMachine::show_if_waiting() {
    // As on the desktop: a program that presents frames is shown by its retrace waits, one that
    // has not waited for two periods is busy-waiting and is shown at each retrace.
    const Ticks retrace = now() / TICKS_PER_RETRACE;
    if (retrace != shown_retrace_ && retrace - waited_retrace_ >= 2) show_display();
}

void WebMachine::wait_retrace() {
    run_interrupt_hook();
    const Ticks start = (now() / TICKS_PER_RETRACE + 1) * TICKS_PER_RETRACE;
    for (Ticks left = start - now(); left > 0; left = start - now()) {
        give_page_back(held_ ? PAUSED_SLEEP_MS
                             : static_cast<double>(left) * MS_PER_SECOND / TICKS_PER_SECOND);
    }
    waited_retrace_ = now() / TICKS_PER_RETRACE;
    if (!written_shown_) show_display();
    written_shown_ = false;
}

void WebMachine::idle() {
    give_page_back(held_ ? PAUSED_SLEEP_MS : IDLE_SLEEP_MS);
    show_if_waiting();
    run_interrupt_hook();
}

void WebMachine::display_written() {
    show_display();
    written_shown_ = true;
}

void WebMachine::pump() {
    show_display();
    give_page_back(PAINT_SLEEP_MS);
    run_interrupt_hook();
}

}  // namespace platform

// Called by the page at each animation frame (platform/web_machine.js): `way` is 0, 1 or 2 for
// exact, nearest, blend; the times are the page's clock in ms. nullptr when there is nothing
// new to draw.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* greytide_web_refresh(int way, double start_ms,
                                                                    double end_ms) {
    using platform::Pacing;
    if (platform::page_machine == nullptr) return nullptr;
    const Pacing ways[] = {Pacing::exact, Pacing::nearest, Pacing::blend};
    return platform::page_machine->refresh(ways[std::clamp(way, 0, 2)], start_ms, end_ms);
}

// The page's transport (platform/web_machine.js): pause, a step of one retrace period while
// paused (and the song's samples it moves over, for the sound), play; and the retrace period
// the clock is in.
extern "C" EMSCRIPTEN_KEEPALIVE void greytide_web_pause() {
    if (platform::page_machine != nullptr) platform::page_machine->pause();
}

extern "C" EMSCRIPTEN_KEEPALIVE int greytide_web_step_samples() {
    return platform::page_machine == nullptr ? 0 : platform::page_machine->step_samples();
}

extern "C" EMSCRIPTEN_KEEPALIVE void greytide_web_step() {
    if (platform::page_machine != nullptr) platform::page_machine->step();
}

extern "C" EMSCRIPTEN_KEEPALIVE void greytide_web_play() {
    if (platform::page_machine != nullptr) platform::page_machine->play();
}

extern "C" EMSCRIPTEN_KEEPALIVE double greytide_web_retrace() {
    return platform::page_machine == nullptr
               ? -1
               : static_cast<double>(platform::page_machine->now() / platform::TICKS_PER_RETRACE);
}

// The pacing "auto" stands for on a screen that refreshes `hz` times a second: 0, 1 or 2 for
// exact, nearest, blend (platform::automatic_pacing; the page measures the rate).
extern "C" EMSCRIPTEN_KEEPALIVE int greytide_web_automatic_pacing(double hz) {
    using platform::Pacing;
    switch (platform::automatic_pacing(hz)) {
        case Pacing::exact:
            return 0;
        case Pacing::nearest:
            return 1;
        case Pacing::blend:
            return 2;
    }
    return 2;
}

// What the canvas shows, for the page's tests: how many pictures it mixes, and the share (0.16
// fixed point) and the 320x200 RGB picture of each.
extern "C" EMSCRIPTEN_KEEPALIVE int greytide_web_shown_count() {
    return platform::page_machine == nullptr
               ? 0
               : static_cast<int>(platform::page_machine->refreshed().size());
}

extern "C" EMSCRIPTEN_KEEPALIVE uint32_t greytide_web_shown_share(int part) {
    return platform::page_machine->refreshed().at(static_cast<size_t>(part)).share;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* greytide_web_shown_picture(int part) {
    return platform::page_machine->refreshed().at(static_cast<size_t>(part)).rgb->data();
}
