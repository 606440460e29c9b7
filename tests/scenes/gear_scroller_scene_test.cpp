// The gear scroller scene: the strip's 201-frame cycle over the tunnel, and the gear's angles.
#include <gtest/gtest.h>

#include "common/stage.h"
#include "display/palette.h"
#include "scenes/scenes.h"
#include "scenes/tunnel.h"
#include "scenes/working_set.h"
#include "tests/scenes/scene_harness.h"

namespace {

class GearScrollerScene : public SceneTest {
  protected:
    // The scene draws into the working set the tube scene left.
    void SetUp() override {
        SceneTest::SetUp();
        make_object_working_set();
    }

    // texture9 of one index (the tunnel of one colour), texture8 for the gear, the two strip
    // pictures.
    void write_files(int tunnel_index, bool strip_pictures) {
        const Palette palette = distinct_palette();
        write_picture("texture9.pcx", std::vector<uint8_t>(ENV_TEXTURE_SIZE, tunnel_index), 256,
                      256, palette);
        write_texture("texture8.pcx", palette);
        tunnel = filled(half_intensity(palette[3 * tunnel_index], palette[3 * tunnel_index + 1],
                                       palette[3 * tunnel_index + 2]));
        for (int p = 0; p < 2; ++p) {
            const std::vector<uint8_t> pixels =
                strip_pictures ? pattern_pixels(SCREEN_WIDTH, SCREEN_HEIGHT, p + 2)
                               : std::vector<uint8_t>(SCREEN_PIXELS, 0);
            write_picture(p == 0 ? "skrolli2.pcx" : "skrolli3.pcx", pixels, SCREEN_WIDTH,
                          SCREEN_HEIGHT, palette);
            strip[p] = converted(pixels.data(), palette);
        }
    }

    HiColorImage tunnel;
    HiColorImage strip[2];  // the lower picture (skrolli2), the upper one (skrolli3)
};

TEST_F(GearScrollerScene, StripSlidesARowAFrameInACycleOf201) {
    write_files(7, true);
    write_empty_object("ratas.r3d");
    start_song(test_song(23, 8, 1, 125));  // 160 ms a position: position 22 after 3.5 s
    spin_step = 1;

    const size_t before = frames.size();
    gear_scroller_scene();
    const std::vector<HiColorImage> shown = presented_since(before);
    ASSERT_GE(shown.size(), 203u);
    EXPECT_EQ(spin_step, 768);
    EXPECT_EQ(tunnel_offset, 768 * static_cast<int>(shown.size()));

    for (size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(k);
        const int s = 320 * static_cast<int>(k % 201);
        HiColorImage expected;
        for (int i = 0; i < SCREEN_PIXELS; ++i) {
            expected[i] = i < s ? strip[1][SCREEN_PIXELS - s + i] : strip[0][i - s];
        }
        EXPECT_SAME_IMAGE(shown[k], add_images(tunnel, expected));
    }
    // Offset 640: pixel (5, 1) from the upper picture's end, pixel (5, 2) from the lower one's top.
    EXPECT_EQ(shown[2][325], static_cast<uint16_t>(tunnel[0] + strip[1][63685]));
    EXPECT_EQ(shown[2][645], static_cast<uint16_t>(tunnel[0] + strip[0][5]));
    EXPECT_SAME_IMAGE(shown[200], add_images(tunnel, strip[1]));
    EXPECT_SAME_IMAGE(shown[201], add_images(tunnel, strip[0]));
}

TEST_F(GearScrollerScene, GearTurnsFromZeroByOneAFrame) {
    write_files(0, false);  // tunnel and strip black: the frame is the gear alone
    write_object("ratas.r3d", 300);
    start_song(test_song(23, 1, 1, 125));
    object_angle = 30;

    const size_t before = frames.size();
    gear_scroller_scene();
    const std::vector<HiColorImage> shown = presented_since(before);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(envmap_enabled, 0);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_SAME_IMAGE(shown[k], reference_frame(90, 30 + 3 * k, k, 400));
    }
}

}  // namespace
