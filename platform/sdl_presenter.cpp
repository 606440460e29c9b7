#include "platform/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.h"
#include "platform/sdl_x11.h"

namespace platform {

namespace {

constexpr int MAX_PRESCALE = 8;

// 320x200 shown at 4:3, as a CRT showed it: 3x wide and 3.6x high to start with.
constexpr int START_WIDTH = 960;
constexpr int START_HEIGHT = 720;

constexpr const char* TITLE = "Greytide";
// A screen that SDL reports no rate for is taken for the commonest one.
constexpr int USUAL_REFRESH_HZ = 60;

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

// The transport's keys: Pause or F5 pauses and plays, F6 steps a frame, F7 and F8 move 10 s,
// with Shift a scene.
std::optional<TransportKey> transport_key(const SDL_Keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    switch (key.sym) {
        case SDLK_PAUSE:
        case SDLK_F5:
            return TransportKey::pause_or_play;
        case SDLK_F6:
            return TransportKey::step;
        case SDLK_F7:
            return shift ? TransportKey::previous_scene : TransportKey::back;
        case SDLK_F8:
            return shift ? TransportKey::next_scene : TransportKey::forward;
        default:
            return std::nullopt;
    }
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

void sleep_until(const std::function<Ticks()>& now, Ticks time) {
    for (Ticks left = time - now(); left > 0; left = time - now()) {
        std::this_thread::sleep_for(
            std::chrono::duration<double>(static_cast<double>(left) / TICKS_PER_SECOND));
    }
}

}  // namespace

ScreenRefreshClock::ScreenRefreshClock(double hz, std::function<Ticks()> now)
    : period_(static_cast<Ticks>(TICKS_PER_SECOND / hz)), now_(std::move(now)) {}

RefreshInterval ScreenRefreshClock::next_refresh() {
    const Ticks now = now_();
    const Ticks due = last_ + period_;
    if (last_ < 0 || now > due + period_ / 2) {
        last_ = now;
    } else if (now < due) {
        sleep_until(now_, due);
        last_ = due;
    } else {
        last_ = due + (now - due) / 8;
    }
    return {last_ - period_, last_};
}

std::atomic<SdlPresenter*> SdlPresenter::watched_{nullptr};
std::atomic<int> SdlPresenter::lost_exit_status_{-1};

bool SdlPresenter::start(Setup setup) {
    stop();
    setup_ = std::move(setup);
    {
        std::lock_guard lock(mutex_);
        started_ = running_ = stopping_ = abandoned_ = false;
        input_ = {};
        visible_ = false;
        title_.clear();
        pacing_title_until_ = -1;
        pictures_.clear();
    }
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
    const bool running = running_;
    lock.unlock();
    if (!running) {
        thread_.join();
        setup_ = {};
        return false;
    }
    // A program that ends early (a key break, a failed load, even while the thread compiles its
    // first shader) stops the thread first: exit frees what the renderer uses while the thread
    // would still draw. A return from main stops it with the machine.
    watched_ = this;
    set_exit_guard(stop_at_exit);
    return true;
}

void SdlPresenter::stop_at_exit() {
    if (SdlPresenter* presenter = watched_.load()) presenter->stop();
    const int status = lost_exit_status_.load();
    if (status >= 0) {
        // A thread parked in Xlib's handler of a broken connection holds the display's lock,
        // and the libraries' own ends at exit wait on it (libGLX closes its displays): the
        // program ends here instead, its output written.
        std::fflush(nullptr);
        std::_Exit(status);
    }
}

void SdlPresenter::stop() {
    SdlPresenter* self = this;
    watched_.compare_exchange_strong(self, nullptr);
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        running_ = false;
    }
    setup_.clock->stop();
    thread_.join();
    setup_ = {};
}

void SdlPresenter::abandon(int exit_status) {
    lost_exit_status_.store(exit_status);
    SdlPresenter* self = this;
    watched_.compare_exchange_strong(self, nullptr);
    std::lock_guard lock(mutex_);
    stopping_ = abandoned_ = true;
    running_ = false;
    // The thread may be inside a call to the lost display, which never returns.
    if (thread_.joinable()) thread_.detach();
}

bool SdlPresenter::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void SdlPresenter::add_picture(int64_t period, const uint8_t* rgb) {
    std::lock_guard lock(mutex_);
    pictures_.add(period, rgb);
    visible_ = true;
}

void SdlPresenter::hide() {
    std::lock_guard lock(mutex_);
    pictures_.clear();
    visible_ = false;
}

void SdlPresenter::set_title(const char* title) {
    std::lock_guard lock(mutex_);
    title_ = title != nullptr ? title : "";
}

void SdlPresenter::set_pacing(Pacing way) {
    std::lock_guard lock(mutex_);
    pacing_ = way;
}

Pacing SdlPresenter::pacing() const {
    std::lock_guard lock(mutex_);
    return pacing_;
}

WindowInput SdlPresenter::take_input() {
    std::lock_guard lock(mutex_);
    const WindowInput input = input_;
    input_.key_pressed = false;
    input_.transport.clear();
    return input;
}

void SdlPresenter::lose_connection() {
    // Xlib calls this on the window's thread, the only one that talks to the display, and
    // cannot go on if it returns: the show's flow learns of it and ends the program.
    if (SdlPresenter* presenter = watched_.load()) {
        std::lock_guard lock(presenter->mutex_);
        presenter->input_.lost = true;
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

bool SdlPresenter::open() {
    choose_video_drivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, START_WIDTH,
                               START_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ != nullptr) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
    }
    if (renderer_ != nullptr) {
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     DISPLAY_WIDTH, DISPLAY_HEIGHT);
    }
    if (picture_ == nullptr) {
        close();
        return false;
    }
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    window_title_ = TITLE;
    window_shown_ = false;
    if (setup_.fullscreen) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullscreen_.store(setup_.fullscreen);

    // The screen's refresh, and the pacing it calls for unless one was chosen.
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    const double hz =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
            ? mode.refresh_rate
            : USUAL_REFRESH_HZ;
    {
        std::lock_guard lock(mutex_);
        pacing_ = setup_.pacing.value_or(automatic_pacing(hz));
    }
    if (!setup_.clock) setup_.clock = std::make_unique<ScreenRefreshClock>(hz, setup_.now);
    watch_x_connection(window_, lose_connection);
    return true;
}

void SdlPresenter::close() {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    prescaled_ = picture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    prescale_ = 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPresenter::take_events(bool& redraw) {
    WindowInput input;
    bool step_pacing = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN) {
            if (is_fullscreen_key(event.key.keysym)) {
                if (event.key.repeat == 0) {
                    const bool on = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
                    SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    redraw = true;
                }
            } else if (event.key.keysym.sym == SDLK_F9) {
                if (event.key.repeat == 0) step_pacing = true;
            } else if (const std::optional<TransportKey> key = transport_key(event.key.keysym)) {
                if (event.key.repeat == 0 || *key == TransportKey::step)
                    input.transport.push_back(*key);
            } else if (!is_modifier(event.key.keysym.sym)) {
                input.key_pressed = true;
            }
        } else if (event.type == SDL_QUIT) {
            input.quit = true;
        } else if (event.type == SDL_WINDOWEVENT &&
                   (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            redraw = true;
        }
    }
    fullscreen_.store((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
    std::lock_guard lock(mutex_);
    input_.key_pressed = input_.key_pressed || input.key_pressed;
    input_.quit = input_.quit || input.quit;
    input_.transport.insert(input_.transport.end(), input.transport.begin(), input.transport.end());
    if (step_pacing) {
        pacing_ = next_pacing(pacing_);
        pacing_title_until_ = setup_.now() + PACING_TITLE_TICKS;
    }
}

void SdlPresenter::run() {
    // SDL frees what it keeps for a thread (its error text) only for threads it made itself.
    struct ThreadEnd {
        ~ThreadEnd() { SDL_TLSCleanup(); }
    } thread_end;
    const bool opened = open();
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        running_ = opened;
    }
    ready_.notify_all();
    if (!opened) return;

    std::vector<uint8_t> mixed(SCREEN_RGB_BYTES);
    std::vector<PacedPictures::Part> shown;  // what the window shows, to draw only changes
    for (;;) {
        const RefreshInterval refresh = setup_.clock->next_refresh();
        bool redraw = false;
        take_events(redraw);
        if (x_window_lost()) {
            // Another client destroyed the window: nothing is freed, as it is gone.
            std::lock_guard lock(mutex_);
            input_.lost = true;
            return;
        }
        std::unique_lock lock(mutex_);
        if (stopping_) {
            if (abandoned_) return;
            break;
        }
        const bool visible = visible_;
        std::vector<PacedPictures::Part> parts;
        if (visible) {
            // On the show's clock: while it stands, the refresh shows the picture of the moment
            // it stands at.
            const Ticks end = setup_.show_time(refresh.end);
            const Ticks start = std::min(setup_.show_time(refresh.start), end - 1);
            parts = pictures_.refresh(pacing_, start, end);
        }
        std::string title = title_.empty() ? TITLE : title_;
        if (pacing_title_until_ >= 0) {
            if (setup_.now() < pacing_title_until_) {
                title = std::string(TITLE) + " - pacing: " + pacing_name(pacing_);
            } else {
                pacing_title_until_ = -1;
            }
        }
        lock.unlock();

        if (title != window_title_) {
            SDL_SetWindowTitle(window_, title.c_str());
            window_title_ = title;
        }
        if (visible != window_shown_) {
            if (visible) {
                SDL_ShowWindow(window_);
            } else {
                SDL_HideWindow(window_);
            }
            window_shown_ = visible;
            redraw = true;
        }
        if (parts.empty() || (parts == shown && !redraw)) {
            shown = parts;
            continue;
        }
        shown = parts;
        PacedPictures::mix(parts, mixed.data());
        draw(mixed.data());
    }
    close();
}

void SdlPresenter::draw(const uint8_t* rgb) {
    SDL_UpdateTexture(picture_, nullptr, rgb, DISPLAY_WIDTH * 3);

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

}  // namespace platform
