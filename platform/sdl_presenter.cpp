#include "platform/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/screen.h"

namespace platform {

namespace {

constexpr int MAX_PRESCALE = 8;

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

bool SdlPresenter::start(SDL_Window* window, std::unique_ptr<RefreshClock> clock) {
    stop();
    clock_ = std::move(clock);
    {
        std::lock_guard lock(mutex_);
        started_ = running_ = stopping_ = false;
    }
    thread_ = std::thread([this, window] { run(window); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
    const bool running = running_;
    lock.unlock();
    if (!running) {
        thread_.join();
        clock_.reset();
    }
    return running;
}

void SdlPresenter::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    clock_->stop();
    thread_.join();
    clock_.reset();
}

void SdlPresenter::abandon() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // The thread may be inside a call to the lost display, which never returns.
    if (thread_.joinable()) thread_.detach();
}

void SdlPresenter::add_picture(int64_t period, const uint8_t* rgb) {
    std::lock_guard lock(mutex_);
    pictures_.add(period, rgb);
}

void SdlPresenter::clear() {
    std::lock_guard lock(mutex_);
    pictures_.clear();
}

void SdlPresenter::redraw() {
    std::lock_guard lock(mutex_);
    redraw_ = true;
}

void SdlPresenter::set_pacing(Pacing way) {
    std::lock_guard lock(mutex_);
    pacing_ = way;
}

Pacing SdlPresenter::pacing() const {
    std::lock_guard lock(mutex_);
    return pacing_;
}

bool SdlPresenter::make_renderer(SDL_Window* window) {
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ != nullptr) {
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     DISPLAY_WIDTH, DISPLAY_HEIGHT);
    }
    if (picture_ == nullptr) {
        free_renderer();
        return false;
    }
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    return true;
}

void SdlPresenter::free_renderer() {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    prescaled_ = picture_ = nullptr;
    renderer_ = nullptr;
    prescale_ = 0;
}

void SdlPresenter::run(SDL_Window* window) {
    const bool made = make_renderer(window);
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        running_ = made;
    }
    ready_.notify_all();
    if (!made) return;

    std::vector<uint8_t> mixed(SCREEN_RGB_BYTES);
    std::vector<PacedPictures::Part> shown;  // what the window shows, to draw only changes
    for (;;) {
        const RefreshInterval refresh = clock_->next_refresh();
        std::unique_lock lock(mutex_);
        if (stopping_) break;
        const std::vector<PacedPictures::Part> parts =
            pictures_.refresh(pacing_, refresh.start, refresh.end);
        const bool again = redraw_;
        redraw_ = false;
        lock.unlock();
        if (parts.empty() || (parts == shown && !again)) {
            shown = parts;
            continue;
        }
        shown = parts;
        PacedPictures::mix(parts, mixed.data());
        draw(mixed.data());
    }
    free_renderer();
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
