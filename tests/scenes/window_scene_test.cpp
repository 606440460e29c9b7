// The window scene: tunnel, phase picture and window pictures added per slot, the phases
// following the song position, and the window picture following window_index.
#include <gtest/gtest.h>

#include "common/buffers.h"
#include "common/stage.h"
#include "display/palette.h"
#include "scenes/scenes.h"
#include "scenes/tunnel.h"
#include "tests/scenes/scene_harness.h"

namespace {

struct Slot {
    int column, row;
};
constexpr Slot SLOTS[3] = {{8, 14}, {224, 73}, {60, 118}};
constexpr int PHASE_SLOTS[4][3] = {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}, {0, 1, 2}};
const char* const PHASE_PICTURES[4] = {"ikkuna.pcx", "ikkuna2.pcx", "ikkuna3.pcx", "ikkunaa.pcx"};

class WindowScene : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        const Palette palette = distinct_palette();
        for (int p = 0; p < 4; ++p) {
            const std::vector<uint8_t> pixels = pattern_pixels(SCREEN_WIDTH, SCREEN_HEIGHT, p + 1);
            write_picture(PHASE_PICTURES[p], pixels, SCREEN_WIDTH, SCREEN_HEIGHT, palette);
            phase_overlay[p] = converted(pixels.data(), palette);
        }
        // A tunnel of one colour: every texel index 5.
        tunnel_texture->fill(5);
        *tunnel_palette = palette;
        tunnel = filled(half_intensity(palette[15], palette[16], palette[17]));
        for (int k = 0; k < WINDOW_COUNT; ++k) {
            for (int j = 0; j < WINDOW_PIXELS; ++j) {
                window_images[k][j] = static_cast<uint16_t>((k + 1) << 11 | (j % 31) << 5 | j % 13);
            }
        }
    }

    // What phase p shows with window picture w in its slots.
    HiColorImage expected_frame(int p, int w) const {
        HiColorImage frame = add_images(tunnel, phase_overlay[p]);
        for (int s : PHASE_SLOTS[p]) {
            if (s < 0) continue;
            for (int r = 0; r < WINDOW_HEIGHT; ++r) {
                for (int c = 0; c < WINDOW_WIDTH; ++c) {
                    uint16_t& pixel =
                        frame[(SLOTS[s].row + r) * SCREEN_WIDTH + SLOTS[s].column + c];
                    pixel = static_cast<uint16_t>(pixel + window_images[w][r * WINDOW_WIDTH + c]);
                }
            }
        }
        return frame;
    }

    // For every frame shown, the phase and window picture it matches; -1, -1 for none.
    std::vector<std::pair<int, int>> identify(const std::vector<HiColorImage>& shown) const {
        std::vector<std::pair<int, int>> found;
        for (const HiColorImage& frame : shown) {
            std::pair<int, int> match{-1, -1};
            for (int p = 0; p < 4 && match.first < 0; ++p) {
                for (int w = 0; w < WINDOW_COUNT && match.first < 0; ++w) {
                    if (first_difference(frame, expected_frame(p, w)) == -1) match = {p, w};
                }
            }
            found.push_back(match);
        }
        return found;
    }

    HiColorImage phase_overlay[4];
    HiColorImage tunnel;
};

TEST(WindowImages, ConvertThroughTheSharedPaletteAtHalfIntensity) {
    Palette palette{};
    palette[3 * 200] = 63;
    palette[3 * 200 + 1] = 62;
    palette[3 * 200 + 2] = 1;
    palette[3 * 7] = 4;
    palette[3 * 7 + 1] = 3;
    palette[3 * 7 + 2] = 63;
    WindowPixels pixels[WINDOW_COUNT]{};
    pixels[3][17] = 200;
    pixels[9][3999] = 7;
    WindowImage images[WINDOW_COUNT];
    window_pixels = pixels;
    window_palette = &palette;
    window_images = images;
    convert_window_images();
    EXPECT_EQ(images[3][17], 15 << 11 | 31 << 5 | 0);
    EXPECT_EQ(images[9][3999], 1 << 11 | 1 << 5 | 15);
    EXPECT_EQ(images[0][0], 0);  // index 0 is black in this palette
    window_pixels = nullptr;
    window_palette = nullptr;
    window_images = nullptr;
}

TEST_F(WindowScene, PhasesFollowThePositionAndWindowsFollowTheSyncs) {
    XmModule song = test_song(12, 4, 1, 125);                      // 80 ms a position
    for (int row = 0; row < 4; ++row) add_sync(song, 9, row, 32);  // four steps in phase 4
    start_song(song);

    const size_t before = frames.size();
    window_scene();
    const std::vector<HiColorImage> shown = presented_since(before);
    const std::vector<std::pair<int, int>> found = identify(shown);

    int frames_of_phase[4] = {};
    for (size_t k = 0; k < found.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_GE(found[k].first, 0) << "frame matches no phase and window picture";
        if (k > 0) {
            EXPECT_GE(found[k].first, found[k - 1].first);
            EXPECT_GE(found[k].second, found[k - 1].second);
        }
        ++frames_of_phase[found[k].first];
    }
    for (int p = 0; p < 4; ++p) EXPECT_GT(frames_of_phase[p], 0) << "phase " << p + 1;
    EXPECT_EQ(found.front().second, 0);
    EXPECT_EQ(found.back().second, 4);
    EXPECT_EQ(window_index, 4);
    EXPECT_EQ(tunnel_offset, 768 * static_cast<int>(shown.size()));

    // The first slot's corner carries the window; the pixel left of it does not.
    const HiColorImage& first = shown.front();
    EXPECT_EQ(
        first[14 * 320 + 8],
        static_cast<uint16_t>(tunnel[0] + phase_overlay[0][14 * 320 + 8] + window_images[0][0]));
    EXPECT_EQ(first[14 * 320 + 7],
              static_cast<uint16_t>(tunnel[0] + phase_overlay[0][14 * 320 + 7]));
}

TEST_F(WindowScene, PhasesWhoseEndIsPastDrawOneFrameEach) {
    XmModule song = test_song(12, 4, 1, 125);
    add_jump(song, 6, 3, 9);  // from position 6 straight to 9
    start_song(song);

    const size_t before = frames.size();
    window_scene();
    const std::vector<std::pair<int, int>> found = identify(presented_since(before));
    int frames_of_phase[4] = {};
    for (const auto& [phase, window] : found) {
        ASSERT_GE(phase, 0);
        ++frames_of_phase[phase];
    }
    EXPECT_GT(frames_of_phase[0], 1);
    EXPECT_EQ(frames_of_phase[1], 1);
    EXPECT_EQ(frames_of_phase[2], 1);
    EXPECT_GT(frames_of_phase[3], 1);
}

}  // namespace
