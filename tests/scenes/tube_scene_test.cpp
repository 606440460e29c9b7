// The tube scene: the viewer comes 10 units closer every frame, and object_angle moves on.
#include <gtest/gtest.h>

#include "common/buffers.h"
#include "common/stage.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene_harness.h"

namespace {

class TubeScene : public SceneTest {};

TEST_F(TubeScene, ProjectsAt102Then92Then82) {
    write_object("putki.r3d", 100);
    write_texture("env-3.pcx", distinct_palette());
    start_song(test_song(20, 1, 1, 255));  // position 18 after about 12 frames
    *overlay_image = pattern_image(4);
    wire_enabled = 1;
    fill_enabled = 0;
    envmap_enabled = 0;
    viewer_distance = 5000;

    const size_t before = frames.size();
    tube_scene();
    const std::vector<HiColorImage> shown = presented_since(before);
    ASSERT_GE(shown.size(), 3u);
    ASSERT_LT(shown.size(), 40u);

    const int count = static_cast<int>(shown.size());
    EXPECT_EQ(viewer_distance, 102 - 10 * count);
    EXPECT_EQ(object_angle, 9 * count);
    EXPECT_EQ(wire_enabled, 0);
    EXPECT_EQ(fill_enabled, 1);
    EXPECT_EQ(envmap_enabled, 1);
    const int distances[3] = {102, 92, 82};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_SAME_IMAGE(shown[k],
                          add_images(reference_frame(270, 0, 0, distances[k]), *overlay_image));
    }
}

}  // namespace
