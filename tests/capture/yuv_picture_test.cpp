// The 4:2:0 pictures an MP4 recording hands its encoder: BT.601 studio-range values, chroma from
// each 2x2 block alone, and the screen's own conversion giving what converting its RGB picture
// gives, in every mode and for every value a pixel can hold.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/screen.h"
#include "platform/vga.h"
#include "tools/recording/video_picture.h"

namespace {

constexpr int W = platform::DISPLAY_WIDTH;
constexpr int H = platform::DISPLAY_HEIGHT;

struct Yuv {
    int y, u, v;
};

// Y of pixel (x, y) and U, V of its block in a 4:2:0 picture of w x h.
Yuv at(const std::vector<uint8_t>& yuv, int w, int h, int x, int y) {
    const size_t luma = static_cast<size_t>(w) * h;
    const size_t chroma = static_cast<size_t>(y / 2) * (w / 2) + x / 2;
    return {yuv[static_cast<size_t>(y) * w + x], yuv[luma + chroma], yuv[luma + luma / 4 + chroma]};
}

std::vector<uint8_t> convert(const std::vector<uint8_t>& rgb, int w, int h) {
    std::vector<uint8_t> yuv(yuv420_bytes(w, h));
    rgb_to_yuv420(rgb.data(), w, h, yuv.data());
    return yuv;
}

TEST(YuvPicture, PrimariesHaveTheirStudioRangeValues) {
    // BT.601's values for full-intensity colours (Y 16..235, U and V 16..240 around 128).
    struct Case {
        std::array<uint8_t, 3> rgb;
        Yuv yuv;
    };
    const Case cases[] = {
        {{0, 0, 0}, {16, 128, 128}},     {{255, 255, 255}, {235, 128, 128}},
        {{255, 0, 0}, {81, 90, 240}},    {{0, 255, 0}, {145, 54, 34}},
        {{0, 0, 255}, {41, 240, 110}},   {{255, 255, 0}, {210, 16, 146}},
        {{0, 255, 255}, {170, 166, 16}}, {{255, 0, 255}, {106, 202, 222}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rgb(2 * 2 * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = c.rgb[i % 3];
        const Yuv got = at(convert(rgb, 2, 2), 2, 2, 1, 1);
        EXPECT_EQ(got.y, c.yuv.y) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_EQ(got.u, c.yuv.u) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_EQ(got.v, c.yuv.v) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
    }
}

TEST(YuvPicture, ChromaIsTheMeanOfItsBlockAndNoOther) {
    // Columns alternate in pairs between red and blue, rows in pairs between those and green:
    // every 2x2 block is one colour, and each chroma sample is that colour's own.
    const int w = 8, h = 6;
    std::vector<uint8_t> rgb(w * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(y * w + x) * 3];
            if ((y / 2) % 2 == 1) {
                p[1] = 255;
            } else {
                p[(x / 2) % 2 == 0 ? 0 : 2] = 255;
            }
        }
    }
    const std::vector<uint8_t> yuv = convert(rgb, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Yuv got = at(yuv, w, h, x, y);
            const Yuv want = (y / 2) % 2 == 1   ? Yuv{145, 54, 34}
                             : (x / 2) % 2 == 0 ? Yuv{81, 90, 240}
                                                : Yuv{41, 240, 110};
            EXPECT_EQ(got.y, want.y) << x << "," << y;
            EXPECT_EQ(got.u, want.u) << x << "," << y;
            EXPECT_EQ(got.v, want.v) << x << "," << y;
        }
    }
    // A block of two colours takes the mean: black and white half and half is mid-grey's
    // chroma, 128, whatever the arrangement.
    for (const std::array<int, 4> whites : {std::array{1, 1, 0, 0}, std::array{1, 0, 0, 1}}) {
        std::vector<uint8_t> block(2 * 2 * 3);
        for (int i = 0; i < 4; ++i) {
            for (int c = 0; c < 3; ++c) block[3 * i + c] = static_cast<uint8_t>(255 * whites[i]);
        }
        const std::vector<uint8_t> out = convert(block, 2, 2);
        EXPECT_EQ((std::array<int, 6>{out[0], out[1], out[2], out[3], out[4], out[5]}),
                  (std::array<int, 6>{whites[0] ? 235 : 16, whites[1] ? 235 : 16,
                                      whites[2] ? 235 : 16, whites[3] ? 235 : 16, 128, 128}));
    }
}

// The screen's conversion against converting its RGB picture.
void expect_screen_as_its_rgb(const platform::DisplayState& state, const char* what) {
    std::vector<uint8_t> rgb(platform::SCREEN_RGB_BYTES);
    platform::screen_to_rgb(state, rgb.data());
    std::vector<uint8_t> direct(yuv420_bytes(W, H));
    screen_to_yuv420(state, direct.data());
    const std::vector<uint8_t> via_rgb = convert(rgb, W, H);
    size_t first_difference = 0;
    while (first_difference < direct.size() &&
           direct[first_difference] == via_rgb[first_difference])
        ++first_difference;
    EXPECT_EQ(first_difference, direct.size()) << what;
}

TEST(YuvPicture, TheScreenConvertsAsItsRgbPictureInEveryMode) {
    std::vector<uint8_t> memory(platform::DISPLAY_MEMORY_BYTES);
    std::vector<uint8_t> dac(platform::DAC_BYTES);
    std::mt19937 random(7);
    // Every RGB565 value, over two pictures of 64000 pixels, each beside neighbours that differ
    // in every field.
    for (unsigned start : {0u, 64000u}) {
        for (unsigned i = 0; i < W * H; ++i) {
            const unsigned pixel = ((start + i) * 40503u) & 0xFFFF;
            memory[2 * i] = static_cast<uint8_t>(pixel);
            memory[2 * i + 1] = static_cast<uint8_t>(pixel >> 8);
        }
        expect_screen_as_its_rgb({platform::MODE_HICOLOR, dac.data(), memory.data()}, "hi-colour");
    }
    // A DAC whose entries carry bits above the 6 the screen shows, and every index.
    for (uint8_t& entry : dac) entry = static_cast<uint8_t>(random());
    for (unsigned i = 0; i < W * H; ++i) memory[i] = static_cast<uint8_t>(random());
    expect_screen_as_its_rgb({platform::MODE_VGA256, dac.data(), memory.data()}, "256 colours");
    expect_screen_as_its_rgb({platform::MODE_TEXT, dac.data(), memory.data()}, "text");
}

}  // namespace
