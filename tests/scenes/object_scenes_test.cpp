// Scenes 2 to 6: the angles each frame is drawn with, the overlays and pixel orders of the
// phases, and the phase ends. Frames are observed on the virtual display and compared with the
// render pass run directly at the angles the scene must use.
#include <gtest/gtest.h>

#include "common/buffers.h"
#include "common/stage.h"
#include "music/music.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene_harness.h"

namespace {

class ObjectScenes : public SceneTest {
  protected:
    void write_scene_files() {
        for (const char* object : {"sphere.r3d", "minicupi.r3d", "kukka.r3d"}) {
            write_object(object, 600);
        }
        for (const char* texture : {"env-2.pcx", "env-3.pcx", "env-4.pcx"}) {
            write_texture(texture, distinct_palette());
        }
    }
};

// One whole-degree step with the wrap to 0.
int wrapped(int angle) {
    return angle > 359 ? 0 : angle;
}

TEST_F(ObjectScenes, SwingSceneTurnsByTheSwingAndWrapsToZero) {
    write_scene_files();
    start_song(test_song(1, 64, 2, 125));  // 40 ms a row: about 90 frames before row 32
    object_angle = 350;

    const size_t before = frames.size();
    minicupi_scene_1();
    const std::vector<HiColorImage> shown = presented_since(before);
    ASSERT_GE(shown.size(), 40u);

    // The steps of object_angle over the first 40 frames.
    const int steps[40] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26,
                           28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 12, 14, 16, 18,
                           20, 22, 24, 26, 28, 26, 24, 22, 20, 18, 16, 14};
    int angle_z[40];
    angle_z[0] = 350;
    for (int k = 1; k < 40; ++k) angle_z[k] = wrapped(angle_z[k - 1] + steps[k - 1]);
    const int first_eight[8] = {350, 350, 352, 356, 0, 8, 18, 30};
    for (int k = 0; k < 8; ++k) ASSERT_EQ(angle_z[k], first_eight[k]);

    EXPECT_EQ(viewer_distance, 700);
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        // logo_frames[0] is black, so the frame is the object alone.
        EXPECT_SAME_IMAGE(shown[k], reference_frame(3 * k, 6 * k, angle_z[k], 700));
    }
}

TEST_F(ObjectScenes, FlowerSceneHoldsNinetyAboutXAndChangesLogoAtRow32) {
    write_scene_files();
    start_song(test_song(1, 64, 2, 125));
    logo_frames[1] = pattern_image(1);
    logo_frames[2] = pattern_image(2);

    const size_t before = frames.size();
    kukka_scene();
    EXPECT_GE(song_row, 63);
    const std::vector<HiColorImage> shown = presented_since(before);
    ASSERT_GE(shown.size(), 3u);

    // Frames of the first logo, then of the second; the wait for row 63 then holds the last.
    size_t phase_1_frames = 0;
    size_t drawn = 0;
    for (; drawn < shown.size(); ++drawn) {
        const int step = static_cast<int>(drawn);
        const HiColorImage object = reference_frame(90, 9 * step % 360, 15 * step % 360, 1300);
        if (first_difference(shown[drawn], add_images(object, logo_frames[1])) == -1) {
            ASSERT_EQ(phase_1_frames, drawn) << "the first logo after the second";
            ++phase_1_frames;
        } else if (first_difference(shown[drawn], add_images(object, logo_frames[2])) != -1) {
            break;
        }
    }
    EXPECT_GT(phase_1_frames, 40u);
    EXPECT_GT(drawn, phase_1_frames + 40);
    for (size_t k = drawn; k < shown.size(); ++k) EXPECT_SAME_IMAGE(shown[k], shown[drawn - 1]);
}

// Each scene starting while the song already stands on row 63: one frame per phase, with the
// phase's overlay in its pixel order, over colour 0 of the texture's palette (nothing drawn).
struct LateStart {
    const char* name;
    void (*scene)();
    bool flash_first;
    int phase_overlays[2];  // logo_frames index, or -1 for overlay_image
    bool phase_reversed[2];
    int phase_count;
    int held_retraces;  // retraces waited after the last frame
};

class ObjectScenesLateStart : public ObjectScenes,
                              public ::testing::WithParamInterface<LateStart> {};

TEST_P(ObjectScenesLateStart, EachPhaseDrawsOneFrame) {
    const LateStart& scene = GetParam();
    write_scene_files();
    XmModule song = test_song(1, 64, 1, 125);
    add_tempo(song, 0, 63, 31, 32);  // row 63 lasts 2.4 s
    start_song(song);
    play_until(0, 63);
    fill_enabled = 0;
    wire_enabled = 0;
    *overlay_image = pattern_image(9);
    for (int k = 0; k < LOGO_FRAME_COUNT; ++k) logo_frames[k] = pattern_image(k + 1);

    const size_t before = frames.size();
    scene.scene();
    const std::vector<HiColorImage> shown = presented_since(before);

    std::vector<HiColorImage> expected;
    if (scene.flash_first) expected.push_back(filled(0xFFFF));
    for (int p = 0; p < scene.phase_count; ++p) {
        const int logo = scene.phase_overlays[p];
        const HiColorImage& overlay = logo < 0 ? *overlay_image : logo_frames[logo];
        if (scene.phase_reversed[p] && expected.size() < shown.size()) {
            // Output pixel 0 takes overlay pixel 63999, pixel 319 takes 63680.
            EXPECT_EQ(shown[expected.size()][0], overlay[63999]);
            EXPECT_EQ(shown[expected.size()][319], overlay[63680]);
        }
        expected.push_back(scene.phase_reversed[p] ? reversed(overlay) : overlay);
    }
    for (int i = 0; i < scene.held_retraces; ++i) expected.push_back(expected.back());
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_SAME_IMAGE(shown[k], expected[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ObjectScenesLateStart,
    ::testing::Values(LateStart{"sphere_1", sphere_scene_1, false, {-1, 0}, {false, false}, 1, 0},
                      LateStart{"minicupi_1", minicupi_scene_1, false, {0, 0}, {false, true}, 2, 0},
                      LateStart{"kukka", kukka_scene, false, {1, 2}, {false, false}, 2, 0},
                      LateStart{"sphere_2", sphere_scene_2, false, {1, 2}, {true, true}, 2, 7},
                      LateStart{"minicupi_2", minicupi_scene_2, true, {3, 2}, {false, true}, 2, 0}),
    [](const ::testing::TestParamInfo<LateStart>& info) { return std::string(info.param.name); });

}  // namespace
