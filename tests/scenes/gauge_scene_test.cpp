// The gauge scene: the gear over the overlay left before it, then the gauge over the end text.
#include <gtest/gtest.h>

#include "common/buffers.h"
#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "image/pcx.h"
#include "scenes/scenes.h"
#include "scenes/working_set.h"
#include "tests/scenes/scene_harness.h"

namespace {

class GaugeScene : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        write_object("ratas.r3d", 500);
        write_object("q.r3d", 300);
        Palette grid = distinct_palette();
        Palette gauge = distinct_palette();
        std::reverse(gauge.begin() + 3, gauge.end());  // other colours, entry 0 still black
        write_texture("grid.pcx", grid);
        write_texture("guage.pcx", gauge);
        const std::vector<uint8_t> text = pattern_pixels(SCREEN_WIDTH, SCREEN_HEIGHT, 6);
        write_picture("endtext.pcx", text, SCREEN_WIDTH, SCREEN_HEIGHT, grid);
        end_text = converted(text.data(), grid);
        left_overlay = pattern_image(3);
        *overlay_image = left_overlay;
    }

    // Frames of phase 1 from the start of `shown`, then of phase 2; returns the counts.
    std::pair<int, int> check_phases(const std::vector<HiColorImage>& shown, int start_angle) {
        load_object("data\\ratas.r3d");
        read_pcx("data\\grid.pcx", env_texture->data(), env_palette->data(), ENV_TEXTURE_SIZE);
        int angle = start_angle;
        size_t k = 0;
        while (k < shown.size() &&
               first_difference(shown[k], add_images(reference_frame(90, angle, angle, 300),
                                                     left_overlay)) == -1) {
            angle = angle + 1 > 359 ? 0 : angle + 1;
            ++k;
        }
        const int phase_1 = static_cast<int>(k);
        load_object("data\\q.r3d");
        read_pcx("data\\guage.pcx", env_texture->data(), env_palette->data(), ENV_TEXTURE_SIZE);
        for (; k < shown.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_SAME_IMAGE(shown[k], add_images(reference_frame(90, 0, angle, 450), end_text));
            angle = angle + 6 > 359 ? 0 : angle + 6;
        }
        return {phase_1, static_cast<int>(shown.size()) - phase_1};
    }

    HiColorImage end_text;
    HiColorImage left_overlay;
};

TEST_F(GaugeScene, GearUntilPosition26ThenGaugeOverTheEndText) {
    XmModule song = test_song(28, 1, 1, 125);
    song.patterns[26] = XmPattern(4, song.channels);
    start_song(song);
    object_angle = 100;

    const size_t before = frames.size();
    gauge_scene();
    const auto [phase_1, phase_2] = check_phases(presented_since(before), 100);
    EXPECT_GT(phase_1, 20);
    EXPECT_GT(phase_2, 2);
    EXPECT_EQ(viewer_distance, 450);
    EXPECT_SAME_IMAGE(*overlay_image, end_text);
}

TEST_F(GaugeScene, SecondPhaseDrawsOneFrameWhenTheEndIsPast) {
    XmModule song = test_song(30, 1, 1, 125);
    add_jump(song, 25, 0, 27);
    start_song(song);

    const size_t before = frames.size();
    gauge_scene();
    const auto [phase_1, phase_2] = check_phases(presented_since(before), 0);
    EXPECT_GT(phase_1, 20);
    EXPECT_EQ(phase_2, 1);
}

}  // namespace
