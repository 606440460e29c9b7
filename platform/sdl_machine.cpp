#include "platform/sdl_machine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/clock_text.h"
#include "common/exit_status.h"
#include "platform/audio.h"
#include "platform/sdl_audio.h"

namespace platform {

namespace {

// A busy-wait turn sleeps this long: short against a retrace period, long enough to leave
// the core to others.
constexpr auto IDLE_SLEEP = std::chrono::microseconds(100);
// A turn of the wait while the show's clock stands: the window's keys are taken within it.
constexpr auto HOLD_SLEEP = std::chrono::milliseconds(4);

}  // namespace

SdlMachine::SdlMachine()
    : counter_start_(SDL_GetPerformanceCounter()),
      counter_frequency_(SDL_GetPerformanceFrequency()),
      shown_memory_(DISPLAY_MEMORY_BYTES, 0),
      rgb_(SCREEN_RGB_BYTES, 0) {}

SdlMachine::~SdlMachine() {
    presenter_.stop();
}

Ticks SdlMachine::counter_ticks() const {
    const uint64_t elapsed = SDL_GetPerformanceCounter() - counter_start_;
    // Whole seconds exactly, the rest in double: the product of counter and ticks would not
    // fit 64 bits.
    const uint64_t seconds = elapsed / counter_frequency_;
    const uint64_t rest = elapsed % counter_frequency_;
    return static_cast<Ticks>(seconds) * TICKS_PER_SECOND +
           static_cast<Ticks>(static_cast<double>(rest) * TICKS_PER_SECOND / counter_frequency_);
}

Ticks SdlMachine::now() {
    std::lock_guard lock(clock_mutex_);
    return transport_.read(counter_ticks());
}

void SdlMachine::set_clock(Ticks ticks) {
    std::lock_guard lock(clock_mutex_);
    transport_.set(counter_ticks(), ticks);
}

bool SdlMachine::paused() const {
    std::lock_guard lock(clock_mutex_);
    return transport_.paused();
}

bool SdlMachine::standing() const {
    std::lock_guard lock(clock_mutex_);
    return transport_.standing(counter_ticks());
}

bool SdlMachine::open_window() {
    if (window_open_) return true;
    if (video_tried_) return false;
    video_tried_ = true;
    window_open_ = presenter_.start({std::move(refresh_clock_), [this] { return counter_ticks(); },
                                     [this](Ticks counter) {
                                         std::lock_guard lock(clock_mutex_);
                                         return transport_.read(counter);
                                     },
                                     chosen_pacing_, open_fullscreen_});
    return window_open_;
}

void SdlMachine::end_for_lost_display() {
    // Nothing of the window is freed: that would talk to a display that is gone.
    presenter_.abandon(STATUS_BREAK);
    window_open_ = false;
    release_clock();
    run_quit_handler();
    std::fputs("greytide: the display was lost\n", stderr);
    exit_process(STATUS_BREAK);
}

void SdlMachine::mode_changed() {
    if (!window_open_) return;
    if (vga_.mode() == MODE_TEXT) {
        presenter_.hide();  // text goes to the terminal
        window_on_screen_ = false;
        shown_mode_ = -1;  // nothing is shown: the next picture is drawn whatever it holds
    } else if (window_on_screen_) {
        show_display();  // the cleared screen, at once
    }
}

void SdlMachine::set_mode(int mode) {
    if (mode == MODE_VGA256) open_window();
    vga_.set_mode(mode);
    mode_changed();
}

uint8_t SdlMachine::set_vesa_mode(int mode) {
    const uint8_t status = vga_.set_vesa_mode(mode, mode == MODE_HICOLOR && open_window());
    if (status == 0) mode_changed();
    return status;
}

void SdlMachine::vga_replaced() {
    if (vga_.mode() == MODE_TEXT) {
        mode_changed();
    } else if (open_window()) {
        show_display();
    }
    frame_copied_ = false;
}

void SdlMachine::show_display() {
    // A frame copied after a retrace wait is on the screen from that retrace on, however long
    // the copy took; anything else from now.
    const int64_t period = frame_copied_ ? copied_period_ : now() / TICKS_PER_RETRACE;
    frame_copied_ = false;
    const DisplayState display = vga_.display();
    shown_mode_ = display.mode;
    std::copy(display.memory, display.memory + DISPLAY_MEMORY_BYTES, shown_memory_.begin());
    std::copy(display.dac, display.dac + DAC_BYTES, shown_dac_.begin());
    draw(display, period);
}

void SdlMachine::show_elsewhere(const DisplayState& display, const char* title) {
    if (!window_open_) return;
    presenter_.set_title(title);
    if (display.mode != MODE_TEXT) draw(display, now() / TICKS_PER_RETRACE);
    take_events();
    // A key pressed while the show runs elsewhere breaks it now, not after the take-over.
    if (key_waiting_) end_by_viewer();
}

void SdlMachine::draw(const DisplayState& display, int64_t period) {
    if (!window_open_ || display.mode == MODE_TEXT) return;
    window_on_screen_ = true;
    screen_to_rgb(display, rgb_.data());
    presenter_.add_picture(period, rgb_.data());
    if (start_paused_ && current()) {
        start_paused_ = false;
        transport(TransportKey::pause_or_play);
    }
}

void SdlMachine::show_due() {
    const Ticks retrace = now() / TICKS_PER_RETRACE;
    if (!frame_copied_ && retrace == checked_retrace_) return;
    checked_retrace_ = retrace;
    // Comparing costs a few microseconds; drawing the same picture again would cost a whole
    // drawing where drawing is slow (a frame copied twice, a white frame held for a period).
    const DisplayState display = vga_.display();
    if (display.mode != shown_mode_ ||
        !std::equal(shown_dac_.begin(), shown_dac_.end(), display.dac) ||
        !std::equal(shown_memory_.begin(), shown_memory_.end(), display.memory)) {
        show_display();
    }
    frame_copied_ = false;
}

bool SdlMachine::fullscreen() const {
    return window_open_ && presenter_.fullscreen();
}

void SdlMachine::set_pacing(Pacing way) {
    chosen_pacing_ = way;
    presenter_.set_pacing(way);
}

Pacing SdlMachine::pacing() const {
    return window_open_ ? presenter_.pacing() : chosen_pacing_.value_or(Pacing::blend);
}

void SdlMachine::take_events() {
    if (!window_open_) return;
    const WindowInput input = presenter_.take_input();
    if (input.lost) end_for_lost_display();
    if (input.quit) end_by_viewer();
    if (input.key_pressed) key_waiting_ = true;
    for (const TransportKey key : input.transport) transport(key);
}

void SdlMachine::transport(TransportKey key) {
    switch (key) {
        case TransportKey::pause_or_play:
        case TransportKey::step: {
            std::unique_lock lock(clock_mutex_);
            const bool was_paused = transport_.paused();
            if (key == TransportKey::step) {
                transport_.step(counter_ticks());
            } else if (was_paused) {
                transport_.play(counter_ticks());
            } else {
                transport_.pause(counter_ticks());
            }
            const bool now_paused = transport_.paused();
            lock.unlock();
            // The sound stands from the moment the clock does, and goes on from where it stood.
            if (now_paused && !was_paused) pause_audio();
            if (was_paused && !now_paused) play_audio();
            show_transport_title();
            break;
        }
        case TransportKey::back:
        case TransportKey::forward:
        case TransportKey::previous_scene:
        case TransportKey::next_scene:
            if (seek_handler_ && current()) seek_handler_(key, now());
            break;
    }
}

void SdlMachine::show_transport_title() {
    // While another machine runs the show, the title is its progress.
    if (!window_open_ || !current()) return;
    if (!paused()) {
        presenter_.set_title(nullptr);
        return;
    }
    std::string text =
        "Greytide - paused at " + clock_hundredths(static_cast<double>(now()) / TICKS_PER_SECOND);
    if (scene_ > 0) text += " (scene " + std::to_string(scene_) + ")";
    presenter_.set_title(text.c_str());
}

void SdlMachine::hold_while_standing() {
    if (!standing()) return;
    show_transport_title();
    while (standing()) {
        std::this_thread::sleep_for(HOLD_SLEEP);
        take_events();
        // No sync value comes while the clock stands: a key for the show ends it now.
        if (key_waiting_) end_by_viewer();
    }
}

void SdlMachine::stop_output() {
    presenter_.stop();
    window_open_ = false;
    close_audio();
}

void SdlMachine::end_by_viewer() {
    // The program ends as a key break does, at once; the window goes first, so that nothing
    // draws while the program ends.
    presenter_.stop();
    window_open_ = false;
    release_clock();
    run_quit_handler();
    exit_process(STATUS_BREAK);
}

void SdlMachine::release_clock() {
    std::lock_guard lock(clock_mutex_);
    transport_.play(counter_ticks());
}

void SdlMachine::wait_retrace() {
    run_interrupt_hook();
    // A white frame that the hook presented is on the screen for the period this wait ends.
    show_due();
    const Ticks start = (now() / TICKS_PER_RETRACE + 1) * TICKS_PER_RETRACE;
    for (Ticks left = start - now(); left > 0; left = start - now()) {
        // Paused as the wait began (a paused start pauses as its first picture is drawn, above):
        // the retrace comes once the clock runs again.
        if (standing()) {
            hold_while_standing();
            continue;
        }
        const double seconds = static_cast<double>(left) / TICKS_PER_SECOND;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    frame_copied_ = true;  // the caller copies its frame now, in the retrace
    copied_period_ = start / TICKS_PER_RETRACE;
    take_events();
    hold_while_standing();
}

void SdlMachine::idle() {
    show_due();
    std::this_thread::sleep_for(IDLE_SLEEP);
    take_events();
    hold_while_standing();
    run_interrupt_hook();
}

void SdlMachine::pump() {
    show_due();
    take_events();
    hold_while_standing();
    run_interrupt_hook();
}

void SdlMachine::display_written() {
    show_due();
}

}  // namespace platform
