#include "platform/web_machine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

// The browser side, in platform/web_machine.js (Module.webMachine).
EM_JS(void, page_attach, (), { Module.webMachine.attach(); });
EM_JS(int, page_key_waiting, (), { return Module.webMachine.keyWaiting() ? 1 : 0; });

namespace platform {

namespace {

WebMachine* page_machine = nullptr;  // the machine whose display the animation frames draw

// A busy-wait turn gives the page back for this long (ms). Browsers stretch short timers to
// about 4 ms once they follow one another; that is still well within a retrace period.
constexpr double IDLE_SLEEP_MS = 1.0;
// What pump gives the page so that it paints at least once: three frames of a 60 Hz screen.
constexpr double PAINT_SLEEP_MS = 50.0;
constexpr double MS_PER_SECOND = 1000.0;

// Gives the page back to the browser for at least `ms` milliseconds: the program's stack is
// unwound meanwhile. (emscripten_sleep runs the rest of the program as a browser callback, in
// which an exit is taken for what it is.)
void page_sleep(double ms) {
    emscripten_sleep(static_cast<unsigned>(std::ceil(ms)));
}

}  // namespace

WebMachine::WebMachine()
    : start_ms_(emscripten_get_now()),
      rgb_(SCREEN_RGB_BYTES, 0),
      rgba_(DISPLAY_WIDTH * DISPLAY_HEIGHT * 4, 0) {
    page_machine = this;
    page_attach();
}

Ticks WebMachine::now() {
    // performance.now() in ms, with microseconds or better: well within a double's 53 bits.
    const double ms = emscripten_get_now() - start_ms_;
    return clock_at_start_ +
           static_cast<Ticks>(ms * (static_cast<double>(TICKS_PER_SECOND) / MS_PER_SECOND));
}

void WebMachine::set_clock(Ticks ticks) {
    start_ms_ = emscripten_get_now();
    clock_at_start_ = ticks;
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
    const Ticks start = ticks(start_ms);
    const Ticks end = std::max(ticks(end_ms), start + 1);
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
        page_sleep(static_cast<double>(left) * MS_PER_SECOND / TICKS_PER_SECOND);
    }
    waited_retrace_ = now() / TICKS_PER_RETRACE;
    if (!written_shown_) show_display();
    written_shown_ = false;
}

void WebMachine::idle() {
    page_sleep(IDLE_SLEEP_MS);
    show_if_waiting();
    run_interrupt_hook();
}

void WebMachine::display_written() {
    show_display();
    written_shown_ = true;
}

void WebMachine::pump() {
    show_display();
    page_sleep(PAINT_SLEEP_MS);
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
