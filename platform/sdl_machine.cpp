#include "platform/sdl_machine.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/exit_status.h"
#include "platform/sdl_x11.h"

namespace platform {

namespace {

// A busy-wait turn sleeps this long: short against a retrace period, long enough to leave
// the core to others.
constexpr auto IDLE_SLEEP = std::chrono::microseconds(100);

// 320x200 shown at 4:3, as a CRT showed it: 3x wide and 3.6x high to start with.
constexpr int START_WIDTH = 960;
constexpr int START_HEIGHT = 720;

constexpr const char* TITLE = "Greytide";
// F9 names the new pacing in the title for this long.
constexpr Ticks TITLE_TICKS = 2 * TICKS_PER_SECOND;
// A screen that SDL reports no rate for is taken for the commonest one.
constexpr int USUAL_REFRESH_HZ = 60;
// Screens this close to the show's rate show one frame a refresh (exact): 70 Hz modes are
// 70.086 Hz on some screens and 70.000 on others, 0.12 % apart.
constexpr double EXACT_TOLERANCE = 0.005;

// Only drivers that put a picture in front of someone: with no display, SDL would otherwise
// fall back to one that draws into memory, and the hi-colour mode would seem to exist. Wayland
// is left out where no session can exist (it would complain on standard error). SDL_VIDEODRIVER
// in the environment still takes precedence over this list.
void choose_video_drivers() {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "wayland" && std::getenv("XDG_RUNTIME_DIR") == nullptr) continue;
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// Alt+Enter and F11: the keys that emulators and source ports use for fullscreen.
bool is_fullscreen_key(const SDL_Keysym& key) {
    if (key.sym == SDLK_F11) return true;
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
}

// Keys that only change other keys (or the window manager's, like the Alt of Alt+Tab).
bool is_modifier(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

}  // namespace

SdlMachine* SdlMachine::watched_ = nullptr;

SdlMachine::SdlMachine()
    : counter_start_(SDL_GetPerformanceCounter()),
      counter_frequency_(SDL_GetPerformanceFrequency()),
      shown_memory_(DISPLAY_MEMORY_BYTES, 0),
      rgb_(SCREEN_RGB_BYTES, 0) {}

SdlMachine::~SdlMachine() {
    if (watched_ == this) watched_ = nullptr;
    presenter_.stop();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (video_tried_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Ticks SdlMachine::now() {
    const uint64_t elapsed = SDL_GetPerformanceCounter() - counter_start_;
    // Whole seconds exactly, the rest in double: the product of counter and ticks would not
    // fit 64 bits.
    const uint64_t seconds = elapsed / counter_frequency_;
    const uint64_t rest = elapsed % counter_frequency_;
    return clock_at_start_ + static_cast<Ticks>(seconds) * TICKS_PER_SECOND +
           static_cast<Ticks>(static_cast<double>(rest) * TICKS_PER_SECOND / counter_frequency_);
}

void SdlMachine::set_clock(Ticks ticks) {
    counter_start_ = SDL_GetPerformanceCounter();
    clock_at_start_ = ticks;
}

bool SdlMachine::open_window() {
    if (window_ != nullptr) return true;
    if (video_tried_) return false;
    video_tried_ = true;
    choose_video_drivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, START_WIDTH,
                               START_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    // The screen's refresh, and the pacing it calls for unless one was chosen.
    SDL_DisplayMode mode{};
    const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : -1;
    const double hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
                              mode.refresh_rate > 0
                          ? mode.refresh_rate
                          : USUAL_REFRESH_HZ;
    const double show_hz = static_cast<double>(TICKS_PER_SECOND) / TICKS_PER_RETRACE;
    const bool at_show_rate = std::abs(hz / show_hz - 1) <= EXACT_TOLERANCE;
    presenter_.set_pacing(chosen_pacing_.value_or(at_show_rate ? Pacing::exact : Pacing::blend));
    std::unique_ptr<RefreshClock> clock = std::move(refresh_clock_);
    if (!clock) clock = std::make_unique<ScreenRefreshClock>(hz, [this] { return now(); });
    if (window_ == nullptr || !presenter_.start(window_, std::move(clock))) {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_tried_ = false;
        return false;
    }
    watched_ = this;
    watch_x_connection(window_, end_for_lost_connection);
    return true;
}

void SdlMachine::end_for_lost_display() {
    // Left as they are: freeing them would talk to a display that is gone.
    presenter_.abandon();
    window_ = nullptr;
    run_quit_handler();
    std::fputs("greytide: the display was lost\n", stderr);
    std::exit(STATUS_BREAK);
}

void SdlMachine::end_for_lost_connection() {
    // Xlib calls this on the flow whose X call failed, the main flow's or the presenter's, and
    // may hold the display's lock meanwhile, so the other flow can wait on it for ever: the
    // first flow here ends the program, a second waits for that end.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (watched_ != nullptr) watched_->end_for_lost_display();
}

void SdlMachine::mode_changed() {
    if (window_ == nullptr) return;
    if (vga_.mode() == MODE_TEXT) {
        presenter_.clear();
        SDL_HideWindow(window_);  // text goes to the terminal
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
}

void SdlMachine::show_display() {
    frame_copied_ = false;
    const DisplayState display = vga_.display();
    shown_mode_ = display.mode;
    std::copy(display.memory, display.memory + DISPLAY_MEMORY_BYTES, shown_memory_.begin());
    std::copy(display.dac, display.dac + DAC_BYTES, shown_dac_.begin());
    draw(display);
}

void SdlMachine::show_elsewhere(const DisplayState& display, const char* title) {
    if (window_ == nullptr) return;
    SDL_SetWindowTitle(window_, title != nullptr ? title : TITLE);
    if (display.mode != MODE_TEXT) draw(display);
    take_events();
}

void SdlMachine::draw(const DisplayState& display) {
    if (window_ == nullptr || display.mode == MODE_TEXT) return;
    if (!window_on_screen_) {
        SDL_ShowWindow(window_);
        window_on_screen_ = true;
    }
    screen_to_rgb(display, rgb_.data());
    presenter_.add_picture(now() / TICKS_PER_RETRACE, rgb_.data());
}

void SdlMachine::show_due() {
    const Ticks retrace = now() / TICKS_PER_RETRACE;
    if (!frame_copied_ && retrace == checked_retrace_) return;
    frame_copied_ = false;
    checked_retrace_ = retrace;
    // Comparing costs a few microseconds; drawing the same picture again would cost a whole
    // drawing where drawing is slow (a frame copied twice, a white frame held for a period).
    const DisplayState display = vga_.display();
    if (display.mode != shown_mode_ ||
        !std::equal(shown_dac_.begin(), shown_dac_.end(), display.dac) ||
        !std::equal(shown_memory_.begin(), shown_memory_.end(), display.memory)) {
        show_display();
    }
}

bool SdlMachine::fullscreen() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlMachine::toggle_fullscreen() {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presenter_.redraw();
}

void SdlMachine::set_pacing(Pacing way) {
    chosen_pacing_ = way;
    presenter_.set_pacing(way);
}

Pacing SdlMachine::pacing() const {
    return window_ != nullptr ? presenter_.pacing() : chosen_pacing_.value_or(Pacing::blend);
}

void SdlMachine::step_pacing() {
    set_pacing(next_pacing(pacing()));
    SDL_SetWindowTitle(window_, (std::string(TITLE) + " - pacing: " + pacing_name(pacing())).c_str());
    title_until_ = now() + TITLE_TICKS;
}

void SdlMachine::restore_title() {
    if (title_until_ < 0 || now() < title_until_) return;
    title_until_ = -1;
    SDL_SetWindowTitle(window_, TITLE);
}

void SdlMachine::take_events() {
    if (window_ == nullptr) return;
    if (x_window_lost()) end_for_lost_display();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN) {
            if (is_fullscreen_key(event.key.keysym)) {
                if (event.key.repeat == 0) toggle_fullscreen();
            } else if (event.key.keysym.sym == SDLK_F9) {
                if (event.key.repeat == 0) step_pacing();
            } else if (!is_modifier(event.key.keysym.sym)) {
                key_waiting_ = true;
            }
        } else if (event.type == SDL_QUIT) {
            // Closing the window ends the program as a key break does, at once.
            run_quit_handler();
            std::exit(STATUS_BREAK);
        } else if (event.type == SDL_WINDOWEVENT &&
                   (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            if (window_on_screen_) presenter_.redraw();
        }
    }
    restore_title();
}

void SdlMachine::wait_retrace() {
    run_interrupt_hook();
    // A white frame that the hook presented is on the screen for the period this wait ends.
    show_due();
    const Ticks start = (now() / TICKS_PER_RETRACE + 1) * TICKS_PER_RETRACE;
    for (Ticks left = start - now(); left > 0; left = start - now()) {
        const double seconds = static_cast<double>(left) / TICKS_PER_SECOND;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    frame_copied_ = true;  // the caller copies its frame now, in the retrace
    take_events();
}

void SdlMachine::idle() {
    show_due();
    std::this_thread::sleep_for(IDLE_SLEEP);
    take_events();
    run_interrupt_hook();
}

void SdlMachine::pump() {
    show_due();
    take_events();
    run_interrupt_hook();
}

void SdlMachine::display_written() {
    show_due();
}

}  // namespace platform
