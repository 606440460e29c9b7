#include "platform/paced_pictures.h"

#include <algorithm>

#include "platform/screen.h"

namespace platform {

namespace {

// Pictures kept for the refreshes to come: a refresh of a screen at 35 Hz or more covers three
// frames at most, and it is the newest frames that it needs.
constexpr size_t PICTURES_KEPT = 8;

}  // namespace

void PacedPictures::add(int64_t period, const uint8_t* rgb) {
    auto copy = std::make_shared<const std::vector<uint8_t>>(rgb, rgb + SCREEN_RGB_BYTES);
    if (!pictures_.empty() && pictures_.back().period >= period) pictures_.pop_back();
    pictures_.push_back({period, ++serial_, std::move(copy)});
    if (pictures_.size() > PICTURES_KEPT) pictures_.erase(pictures_.begin());
}

std::vector<PacedPictures::Part> PacedPictures::refresh(Pacing way, Ticks start, Ticks end) const {
    std::vector<Part> parts;
    if (pictures_.empty()) return parts;
    const int64_t first = pictures_.front().period;
    const int64_t last = std::max(pictures_.back().period, (end - 1) / TICKS_PER_RETRACE);
    for (const FrameShare& part : frames_for_refresh(way, start, end, first, last)) {
        // The picture the display held during that frame's period: the newest added by then.
        const auto picture = std::find_if(pictures_.rbegin(), pictures_.rend(),
                                          [&](const Picture& p) { return p.period <= part.frame; });
        if (!parts.empty() && parts.back().serial == picture->serial) {
            parts.back().share += part.share;
        } else {
            parts.push_back({picture->serial, part.share, picture->rgb});
        }
    }
    return parts;
}

void PacedPictures::mix(const std::vector<Part>& parts, uint8_t* rgb) {
    std::vector<const uint8_t*> sources;
    std::vector<uint32_t> shares;
    for (const Part& part : parts) {
        sources.push_back(part.rgb->data());
        shares.push_back(part.share);
    }
    mix_pictures(sources.data(), shares.data(), static_cast<int>(parts.size()), rgb,
                 SCREEN_RGB_BYTES);
}

}  // namespace platform
