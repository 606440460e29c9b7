#include "platform/pacing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The frame whose period holds `time`, rounded towards the past for times before 0 too.
int64_t frame_holding(Ticks time) {
    return time >= 0 ? time / TICKS_PER_RETRACE
                     : -((-time + TICKS_PER_RETRACE - 1) / TICKS_PER_RETRACE);
}

// Sums in 16.16 fixed point: a share below SHARE_ONE times a byte fits 24 bits, and the shares
// add up to one, so a sum stays below 2^24 + 2^15; it starts at half a level, so that the top
// 16 bits round to the nearest level.
uint8_t mix_byte(const uint8_t* const* pictures, const uint32_t* shares, int count, size_t at) {
    uint32_t sum = SHARE_ONE / 2;
    for (int p = 0; p < count; ++p) sum += shares[p] * pictures[p][at];
    return static_cast<uint8_t>(sum >> 16);
}

#if defined(__SSE2__)
// Sixteen bytes at a time with SSE2 (x86-64's baseline, and the web build's 128-bit vectors):
// each byte widened to 16 bits, times the share's 16 bits as the low and high halves of a
// 32-bit product, summed as in mix_byte. Every share must be below SHARE_ONE.
void mix_16_bytes(const uint8_t* const* pictures, const uint32_t* shares, int count, size_t at,
                  uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sums[4];
    for (__m128i& sum : sums) sum = _mm_set1_epi32(SHARE_ONE / 2);
    for (int p = 0; p < count; ++p) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pictures[p] + at));
        const __m128i share = _mm_set1_epi16(static_cast<short>(shares[p]));
        const __m128i words[2] = {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
        for (int half = 0; half < 2; ++half) {
            const __m128i low = _mm_mullo_epi16(words[half], share);
            const __m128i high = _mm_mulhi_epu16(words[half], share);
            sums[2 * half] = _mm_add_epi32(sums[2 * half], _mm_unpacklo_epi16(low, high));
            sums[2 * half + 1] = _mm_add_epi32(sums[2 * half + 1], _mm_unpackhi_epi16(low, high));
        }
    }
    // Each sum's top 16 bits are a level 0..255: packed down to bytes without saturating.
    const __m128i first = _mm_packs_epi32(_mm_srli_epi32(sums[0], 16), _mm_srli_epi32(sums[1], 16));
    const __m128i second =
        _mm_packs_epi32(_mm_srli_epi32(sums[2], 16), _mm_srli_epi32(sums[3], 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(first, second));
}
#endif

}  // namespace

const char* pacing_name(Pacing way) {
    switch (way) {
        case Pacing::exact:
            return "exact";
        case Pacing::nearest:
            return "nearest";
        case Pacing::blend:
            return "blend";
    }
    return "blend";
}

std::optional<Pacing> pacing_from_name(const std::string& name) {
    for (Pacing way : {Pacing::exact, Pacing::nearest, Pacing::blend}) {
        if (name == pacing_name(way)) return way;
    }
    return std::nullopt;
}

Pacing next_pacing(Pacing way) {
    switch (way) {
        case Pacing::exact:
            return Pacing::nearest;
        case Pacing::nearest:
            return Pacing::blend;
        case Pacing::blend:
            return Pacing::exact;
    }
    return Pacing::blend;
}

Pacing automatic_pacing(double refresh_hz) {
    constexpr double EXACT_TOLERANCE = 0.005;
    return std::abs(refresh_hz / SHOW_HZ - 1) <= EXACT_TOLERANCE ? Pacing::exact : Pacing::blend;
}

std::vector<FrameShare> frames_for_refresh(Pacing way, Ticks start, Ticks end, int64_t first_frame,
                                           int64_t last_frame) {
    const auto existing = [&](int64_t frame) { return std::clamp(frame, first_frame, last_frame); };
    if (way == Pacing::exact) return {{existing(frame_holding(start)), SHARE_ONE}};
    // A middle that falls on a frame boundary takes the frame that begins there.
    if (way == Pacing::nearest)
        return {{existing(frame_holding(start + (end - start) / 2)), SHARE_ONE}};

    // Each frame's share is the difference of the shares covered up to its end and up to its
    // start, each rounded down: the shares add up to SHARE_ONE exactly, and a frame that covers
    // the whole interval has all of it.
    const Ticks length = end - start;
    const int64_t first = existing(frame_holding(start));
    const int64_t last = existing(frame_holding(end - 1));
    std::vector<FrameShare> shares;
    uint32_t covered_before = 0;
    for (int64_t frame = first; frame <= last; ++frame) {
        // A frame before the last ends at its period's end; time after the last frame exists
        // belongs to the last.
        const Ticks until = frame == last ? end : (frame + 1) * TICKS_PER_RETRACE;
        const auto covered =
            static_cast<uint32_t>(static_cast<__int128>(until - start) * SHARE_ONE / length);
        if (covered > covered_before) shares.push_back({frame, covered - covered_before});
        covered_before = covered;
    }
    return shares;
}

void mix_pictures(const uint8_t* const* pictures, const uint32_t* shares, int count, uint8_t* out,
                  size_t bytes) {
    if (count == 1 && shares[0] == SHARE_ONE) {
        std::memcpy(out, pictures[0], bytes);
        return;
    }
    size_t at = 0;
#if defined(__SSE2__)
    const bool below_one =
        std::all_of(shares, shares + count, [](uint32_t share) { return share < SHARE_ONE; });
    if (below_one) {
        for (; at + 16 <= bytes; at += 16) mix_16_bytes(pictures, shares, count, at, out);
    }
#endif
    for (; at < bytes; ++at) out[at] = mix_byte(pictures, shares, count, at);
}

MotionError motion_error(Pacing way, double refresh_hz) {
    const int refreshes = static_cast<int>(std::lround(60 * refresh_hz));
    const auto refresh_start = [&](int k) {
        return static_cast<Ticks>(std::llround(k * (TICKS_PER_SECOND / refresh_hz)));
    };
    std::vector<double> errors;
    errors.reserve(refreshes);
    for (int k = 0; k < refreshes; ++k) {
        const Ticks start = refresh_start(k);
        const Ticks end = refresh_start(k + 1);
        // Frame n shows the moving pixel at n; the motion reaches n at the middle of frame n's
        // period.
        double shown = 0;
        for (const FrameShare& part : frames_for_refresh(way, start, end, 0, INT64_MAX))
            shown += static_cast<double>(part.frame) * part.share / SHARE_ONE;
        const double middle = (static_cast<double>(start) + static_cast<double>(end)) / 2;
        errors.push_back(shown - (middle / TICKS_PER_RETRACE - 0.5));
    }
    double delay = 0;
    for (double e : errors) delay += e;
    delay /= static_cast<double>(errors.size());
    MotionError result{0, 0};
    for (double e : errors) {
        result.mean += std::abs(e - delay);
        result.worst = std::max(result.worst, std::abs(e - delay));
    }
    result.mean /= static_cast<double>(errors.size());
    return result;
}

}  // namespace platform
