#include "platform/sdl_machine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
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
constexpr int MAX_PRESCALE = 8;
constexpr const char* WINDOW_TITLE = "Greytide";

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
bool is_window_key(const SDL_Keysym& key) {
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
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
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
    window_ = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               START_WIDTH, START_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ != nullptr) {
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     DISPLAY_WIDTH, DISPLAY_HEIGHT);
    }
    if (picture_ == nullptr) {
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_tried_ = false;
        return false;
    }
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    watched_ = this;
    watch_x_connection(window_, end_for_lost_connection);
    return true;
}

void SdlMachine::end_for_lost_display() {
    // Left as they are: freeing them would talk to a display that is gone.
    window_ = nullptr;
    renderer_ = nullptr;
    picture_ = nullptr;
    prescaled_ = nullptr;
    run_quit_handler();
    std::fputs("greytide: the display was lost\n", stderr);
    std::exit(STATUS_BREAK);
}

void SdlMachine::end_for_lost_connection() {
    if (watched_ != nullptr) watched_->end_for_lost_display();
}

void SdlMachine::mode_changed() {
    if (window_ == nullptr) return;
    if (vga_.mode() == MODE_TEXT) {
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
    SDL_SetWindowTitle(window_, title != nullptr ? title : WINDOW_TITLE);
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
    SDL_UpdateTexture(picture_, nullptr, rgb_.data(), DISPLAY_WIDTH * 3);

    // The largest 4:3 rectangle that fits the window, centred.
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_Rect target{0, 0, width, width * 3 / 4};
    if (target.h > height) target = {0, 0, height * 4 / 3, height};
    target.x = (width - target.w) / 2;
    target.y = (height - target.h) / 2;

    // Sharp pixels at any size: a whole-number enlargement by nearest neighbour, then a smooth
    // scale of that to the window. The largest multiple that fits, so the smooth scale only
    // enlarges a little: the cheapest way on a display without a fast renderer.
    const int prescale = std::clamp(target.h / DISPLAY_HEIGHT, 1, MAX_PRESCALE);
    if (prescale != prescale_) {
        if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       DISPLAY_WIDTH * prescale, DISPLAY_HEIGHT * prescale);
        if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
        prescale_ = prescale;
    }
    if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
    } else {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, picture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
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
    show_display();
}

void SdlMachine::take_events() {
    if (window_ == nullptr) return;
    if (x_window_lost()) end_for_lost_display();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN) {
            if (is_window_key(event.key.keysym)) {
                if (event.key.repeat == 0) toggle_fullscreen();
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
            if (window_on_screen_) show_display();
        }
    }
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
