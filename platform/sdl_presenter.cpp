#include "platform/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/screen.h"

namespace platform {

namespace {

constexpr int MAX_PRESCALE = 8;
// Pictures kept for the refreshes to come: a refresh covers three frames at most on a screen of
// 35 Hz and more, and the newest frames are the ones it needs.
constexpr size_t PICTURES_KEPT = 8;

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
    auto copy = std::make_shared<const std::vector<uint8_t>>(rgb, rgb + SCREEN_RGB_BYTES);
    std::lock_guard lock(mutex_);
    if (!pictures_.empty() && pictures_.back().period >= period) pictures_.pop_back();
    pictures_.push_back({period, ++serial_, std::move(copy)});
    if (pictures_.size() > PICTURES_KEPT) pictures_.erase(pictures_.begin());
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
    // What the window shows: each picture's serial and share, to draw only what changes.
    std::vector<std::pair<uint64_t, uint32_t>> shown;
    for (;;) {
        const RefreshInterval refresh = clock_->next_refresh();
        std::unique_lock lock(mutex_);
        if (stopping_) break;
        if (pictures_.empty()) {
            shown.clear();
            continue;
        }
        // Frames after the newest picture show it still; those before the oldest kept, the
        // oldest.
        const int64_t first = pictures_.front().period;
        const int64_t last = std::max(pictures_.back().period, (refresh.end - 1) / TICKS_PER_RETRACE);
        std::vector<std::pair<uint64_t, uint32_t>> parts;
        std::vector<std::shared_ptr<const std::vector<uint8_t>>> held;
        for (const FrameShare& part :
             frames_for_refresh(pacing_, refresh.start, refresh.end, first, last)) {
            // The picture the display held during that frame's period: the newest added by then.
            const auto picture =
                std::find_if(pictures_.rbegin(), pictures_.rend(),
                             [&](const Picture& p) { return p.period <= part.frame; });
            if (!parts.empty() && parts.back().first == picture->serial) {
                parts.back().second += part.share;
            } else {
                parts.emplace_back(picture->serial, part.share);
                held.push_back(picture->rgb);
            }
        }
        const bool again = redraw_;
        redraw_ = false;
        lock.unlock();
        if (parts == shown && !again) continue;
        shown = parts;
        std::vector<const uint8_t*> sources;
        std::vector<uint32_t> shares;
        for (size_t i = 0; i < parts.size(); ++i) {
            sources.push_back(held[i]->data());
            shares.push_back(parts[i].second);
        }
        mix_pictures(sources.data(), shares.data(), static_cast<int>(sources.size()), mixed.data(),
                     mixed.size());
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
