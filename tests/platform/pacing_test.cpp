// The pacing rule: which frames each refresh of a screen (or frame of a recording) shows, and
// how they are mixed.
#include "platform/pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "platform/paced_pictures.h"
#include "platform/screen.h"
#include "tests/support/files.h"

using namespace platform;

namespace {

constexpr Ticks T = TICKS_PER_RETRACE;

// The refreshes of a screen at `hz`, from `offset` ticks on: refresh k covers [start(k),
// start(k + 1)).
Ticks refresh_start(double hz, int k, Ticks offset) {
    return offset + static_cast<Ticks>(std::llround(k * (TICKS_PER_SECOND / hz)));
}

// The part of [start, end) that frame n's period covers, as a fraction.
double overlap(int64_t n, Ticks start, Ticks end) {
    const Ticks from = std::max(start, n * T);
    const Ticks to = std::min(end, (n + 1) * T);
    return to > from ? static_cast<double>(to - from) / static_cast<double>(end - start) : 0;
}

}  // namespace

// Two seconds of refreshes at each common rate, from an odd phase: the shares add up to one and
// follow the overlaps, the frames run in order, and every frame of the show reaches the screen
// in `blend`, while `nearest` shows one frame a refresh and so leaves frames out below 70 Hz.
TEST(Pacing, RefreshesAtCommonRatesShowTheFramesTheyOverlap) {
    const double rates[] = {60, 59.94, 75, 120, 144, 165};
    for (double hz : rates) {
        for (Pacing way : {Pacing::nearest, Pacing::blend}) {
            SCOPED_TRACE(std::to_string(hz) + " Hz, " + pacing_name(way));
            const Ticks offset = 3 * T + 12345;
            const int refreshes = static_cast<int>(2 * hz);
            std::set<int64_t> shown;
            int64_t previous = -1;
            for (int k = 0; k < refreshes; ++k) {
                const Ticks start = refresh_start(hz, k, offset);
                const Ticks end = refresh_start(hz, k + 1, offset);
                const std::vector<FrameShare> parts = frames_for_refresh(way, start, end, 0, 1000);
                ASSERT_FALSE(parts.empty());
                uint32_t total = 0;
                for (const FrameShare& part : parts) {
                    ASSERT_GT(part.share, 0u);
                    ASSERT_GE(part.frame, previous) << "refresh " << k;
                    previous = part.frame;
                    total += part.share;
                    shown.insert(part.frame);
                    if (way == Pacing::blend) {
                        EXPECT_NEAR(part.share / 65536.0, overlap(part.frame, start, end),
                                    1.0 / 65536)
                            << "refresh " << k << ", frame " << part.frame;
                    }
                }
                ASSERT_EQ(total, SHARE_ONE) << "refresh " << k;
                if (way == Pacing::nearest) {
                    ASSERT_EQ(parts.size(), 1u);
                    const Ticks middle = start + (end - start) / 2;
                    EXPECT_EQ(parts[0].frame, middle / T) << "refresh " << k;
                } else {
                    // Every frame the interval overlaps, and no other.
                    EXPECT_EQ(parts.front().frame, start / T);
                    EXPECT_EQ(parts.back().frame, (end - 1) / T);
                }
            }
            const int64_t frames = (refresh_start(hz, refreshes, offset) - 1) / T - offset / T + 1;
            if (way == Pacing::blend) {
                EXPECT_EQ(static_cast<int64_t>(shown.size()), frames);
            } else if (hz > 70.086) {
                // No frame left out between the first and the last shown.
                EXPECT_EQ(static_cast<int64_t>(shown.size()), *shown.rbegin() - *shown.begin() + 1);
            } else {
                EXPECT_EQ(static_cast<int>(shown.size()), refreshes);  // some frames never seen
            }
        }
    }
}

// Refreshes whose edges fall exactly on frame boundaries, and refreshes at the first and last
// frames that exist: time before the first frame or after the last shows that frame.
TEST(Pacing, FrameBoundariesAndTheEndsOfTheShow) {
    const uint32_t half = SHARE_ONE / 2;
    struct Case {
        const char* what;
        Pacing way;
        Ticks start, end;
        int64_t first, last;
        std::vector<FrameShare> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"one whole frame, exact", Pacing::exact, 5 * T, 6 * T, 0, 100, {{5, SHARE_ONE}}},
        {"one whole frame, nearest", Pacing::nearest, 5 * T, 6 * T, 0, 100, {{5, SHARE_ONE}}},
        {"one whole frame, blend", Pacing::blend, 5 * T, 6 * T, 0, 100, {{5, SHARE_ONE}}},
        {"two whole frames, blend", Pacing::blend, 5 * T, 7 * T, 0, 100, {{5, half}, {6, half}}},
        {"a middle on a boundary takes the later frame", Pacing::nearest, 5 * T, 7 * T, 0, 100,
         {{6, SHARE_ONE}}},
        {"a start on a boundary, exact", Pacing::exact, 6 * T, 6 * T + T / 2, 0, 100,
         {{6, SHARE_ONE}}},
        {"a tick before a boundary, exact", Pacing::exact, 6 * T - 1, 6 * T + T / 2, 0, 100,
         {{5, SHARE_ONE}}},
        {"half of one frame, half of the next", Pacing::blend, 5 * T + T / 2, 6 * T + T / 2, 0,
         100, {{5, half}, {6, half}}},
        {"before the show: the first frame", Pacing::blend, -T, 0, 0, 100, {{0, SHARE_ONE}}},
        {"across the show's start", Pacing::blend, -T / 2, T / 2, 0, 100, {{0, SHARE_ONE}}},
        {"across the show's start, nearest", Pacing::nearest, -T, T / 2, 0, 100,
         {{0, SHARE_ONE}}},
        {"before the show, exact", Pacing::exact, -T, 0, 0, 100, {{0, SHARE_ONE}}},
        {"across the last frame's end", Pacing::blend, 99 * T + T / 2, 101 * T, 0, 100,
         {{99, SHARE_ONE / 3}, {100, SHARE_ONE - SHARE_ONE / 3}}},
        {"after the last frame", Pacing::blend, 102 * T, 103 * T + 7, 0, 100, {{100, SHARE_ONE}}},
        {"after the last frame, nearest", Pacing::nearest, 102 * T, 103 * T, 0, 100,
         {{100, SHARE_ONE}}},
        {"a show of one frame", Pacing::blend, -T, 3 * T, 7, 7, {{7, SHARE_ONE}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::vector<FrameShare> parts =
            frames_for_refresh(c.way, c.start, c.end, c.first, c.last);
        ASSERT_EQ(parts.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].frame, c.expected[i].frame) << c.what;
            EXPECT_EQ(parts[i].share, c.expected[i].share) << c.what;
        }
    }
}

// A frame on the screen for a whole refresh is itself, bit for bit; mixed frames are each byte's
// mix by the shares, rounded to the nearest level, and red, green and blue never mix together.
TEST(Pacing, MixingIsPerByteAndAWholeFrameIsExact) {
    constexpr size_t BYTES = 320 * 200 * 3;
    std::mt19937 random(22);
    std::vector<uint8_t> a(BYTES), b(BYTES), c(BYTES), out(BYTES);
    for (size_t i = 0; i < BYTES; ++i) {
        a[i] = static_cast<uint8_t>(random());
        b[i] = static_cast<uint8_t>(random());
        c[i] = static_cast<uint8_t>(random());
    }
    const uint8_t* pictures[] = {a.data(), b.data(), c.data()};

    const uint32_t whole[] = {SHARE_ONE};
    mix_pictures(pictures, whole, 1, out.data(), BYTES);
    EXPECT_TRUE(out == a);
    // The same picture three times over, in any shares, is that picture.
    const uint8_t* same[] = {b.data(), b.data(), b.data()};
    const uint32_t thirds[] = {21845, 21845, 21846};
    mix_pictures(same, thirds, 3, out.data(), BYTES);
    EXPECT_TRUE(out == b);

    const uint32_t shares[] = {10000, 40000, SHARE_ONE - 50000};
    mix_pictures(pictures, shares, 3, out.data(), BYTES);
    for (size_t i = 0; i < BYTES; ++i) {
        const double mixed = (a[i] * 10000.0 + b[i] * 40000.0 + c[i] * (65536.0 - 50000)) / 65536;
        ASSERT_LE(std::abs(out[i] - mixed), 0.5) << "byte " << i;
    }

    // Pure red beside pure blue: each channel keeps its own.
    const std::vector<uint8_t> red = {255, 0, 0, 255, 0, 0};
    const std::vector<uint8_t> blue = {0, 0, 255, 0, 0, 255};
    const uint8_t* two[] = {red.data(), blue.data()};
    const uint32_t quarter[] = {SHARE_ONE / 4, SHARE_ONE - SHARE_ONE / 4};
    std::vector<uint8_t> mixed(6);
    mix_pictures(two, quarter, 2, mixed.data(), 6);
    EXPECT_EQ(mixed, (std::vector<uint8_t>{64, 0, 191, 64, 0, 191}));
}

TEST(Pacing, NamesAndTheKeysCycle) {
    for (Pacing way : {Pacing::exact, Pacing::nearest, Pacing::blend}) {
        EXPECT_EQ(pacing_from_name(pacing_name(way)), way);
    }
    EXPECT_EQ(pacing_from_name("Blend"), std::nullopt);
    EXPECT_EQ(pacing_from_name(""), std::nullopt);
    EXPECT_EQ(next_pacing(Pacing::exact), Pacing::nearest);
    EXPECT_EQ(next_pacing(Pacing::nearest), Pacing::blend);
    EXPECT_EQ(next_pacing(Pacing::blend), Pacing::exact);
}

// Unchosen, a screen at the show's rate (either kind of 70 Hz mode) shows one frame a refresh,
// any other blends; the edge is 0.5 % either side of 70.086 Hz.
TEST(Pacing, AutomaticChoiceByTheScreensRate) {
    const double show_hz = SHOW_HZ;
    const struct {
        double hz;
        Pacing way;
    } cases[] = {{show_hz, Pacing::exact},
                 {70.0, Pacing::exact},
                 {show_hz * 1.0049, Pacing::exact},
                 {show_hz * 0.9951, Pacing::exact},
                 {show_hz * 1.0051, Pacing::blend},
                 {show_hz * 0.9949, Pacing::blend},
                 {60.0, Pacing::blend},
                 {75.0, Pacing::blend},
                 {144.0, Pacing::blend},
                 {35.043, Pacing::blend}};
    for (const auto& c : cases) EXPECT_EQ(automatic_pacing(c.hz), c.way) << c.hz << " Hz";
}

// The figure of merit: at the show's own rate `exact` is perfect; elsewhere `blend` keeps
// steady motion nearer its path than `nearest`, worst case and on average. The figures page's
// table holds these same figures.
TEST(Pacing, BlendMovesMoreEvenlyThanNearestAndTheFiguresPageSaysSo) {
    const double show_hz = SHOW_HZ;
    EXPECT_LT(motion_error(Pacing::exact, show_hz).worst, 1e-6);
    const std::string text = read_text(std::string(GREYTIDE_SOURCE_DIR) + "/docs/figures.md");
    ASSERT_FALSE(text.empty()) << "docs/figures.md cannot be read";
    for (int hz : {60, 75, 120, 144, 165}) {
        const MotionError nearest = motion_error(Pacing::nearest, hz);
        const MotionError blend = motion_error(Pacing::blend, hz);
        EXPECT_LT(blend.worst, nearest.worst) << hz << " Hz";
        EXPECT_LT(blend.mean, nearest.mean) << hz << " Hz";
        char row[200];
        const MotionError exact = motion_error(Pacing::exact, hz);
        std::snprintf(row, sizeof row, "| %d Hz | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f |", hz,
                      exact.mean, exact.worst, nearest.mean, nearest.worst, blend.mean,
                      blend.worst);
        EXPECT_NE(text.find(row), std::string::npos) << "docs/figures.md lacks the row " << row;
    }
}

// The window's and the page's pictures: a picture stands for every frame from its period until
// the next picture, so a refresh over frames that did not change shows it whole, bit for bit;
// a refresh across a change mixes the two by time; one later in the same period replaces it.
TEST(PacedPictures, PicturesStandForTheFramesUntilTheNext) {
    std::vector<uint8_t> red(SCREEN_RGB_BYTES), blue(SCREEN_RGB_BYTES), green(SCREEN_RGB_BYTES);
    for (int i = 0; i < SCREEN_RGB_BYTES; i += 3) {
        red[i] = 255;
        blue[i + 2] = 255;
        green[i + 1] = 255;
    }
    PacedPictures pictures;
    EXPECT_TRUE(pictures.refresh(Pacing::blend, 0, T).empty());
    pictures.add(10, red.data());
    pictures.add(14, green.data());
    pictures.add(14, blue.data());  // the same period: blue replaces green
    std::vector<uint8_t> shown(SCREEN_RGB_BYTES);

    // Frames 10 to 13 all show red: three of them in one refresh are red as it is.
    std::vector<PacedPictures::Part> parts = pictures.refresh(Pacing::blend, 10 * T + 5, 13 * T);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].share, SHARE_ONE);
    PacedPictures::mix(parts, shown.data());
    EXPECT_TRUE(shown == red);

    // A quarter of red's last frame, three quarters of blue's first.
    parts = pictures.refresh(Pacing::blend, 14 * T - T / 4, 14 * T + 3 * T / 4);
    ASSERT_EQ(parts.size(), 2u);
    PacedPictures::mix(parts, shown.data());
    EXPECT_EQ((std::vector<uint8_t>(shown.begin(), shown.begin() + 3)),
              (std::vector<uint8_t>{64, 0, 191}));

    // After the newest picture, and before the oldest, they hold.
    parts = pictures.refresh(Pacing::nearest, 40 * T, 41 * T);
    PacedPictures::mix(parts, shown.data());
    EXPECT_TRUE(shown == blue);
    parts = pictures.refresh(Pacing::exact, 0, T);
    PacedPictures::mix(parts, shown.data());
    EXPECT_TRUE(shown == red);

    pictures.clear();
    EXPECT_TRUE(pictures.refresh(Pacing::blend, 10 * T, 11 * T).empty());
}
