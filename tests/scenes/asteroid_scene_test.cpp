// The asteroid scene: the panning band (and what it shows past the end of the picture), the
// one-frame ghost of the object, and the hold without frames at the end.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/buffers.h"
#include "common/stage.h"
#include "engine3d/raster.h"
#include "scenes/scenes.h"
#include "scenes/working_set.h"
#include "tests/scenes/scene_harness.h"

namespace {

constexpr int BAND_TOP = 25;

class AsteroidScene : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        space_colours = distinct_palette();
        // Index 0 gets a colour of its own, so that what the band shows past the picture's end
        // is told apart from black.
        space_colours[0] = 4;
        space_colours[1] = 8;
        space_colours[2] = 12;
        space = pattern_pixels(SPACE_WIDTH, SPACE_HEIGHT, 5);
        write_picture("avaruus.pcx", space, SPACE_WIDTH, SPACE_HEIGHT, space_colours);
        write_texture("env-2.pcx", distinct_palette());
    }

    // index_frame with the band at `pan` drawn over it, through the space palette. Band pixels
    // whose source lies past the end of the picture show index 0.
    HiColorImage band_over(IndexFrame frame, int pan) const {
        for (int r = 0; r < SPACE_HEIGHT; ++r) {
            for (int c = 0; c < SCREEN_WIDTH; ++c) {
                const size_t source = static_cast<size_t>(r) * SPACE_WIDTH + c + pan;
                frame[(r + BAND_TOP) * SCREEN_WIDTH + c] =
                    source < space.size() ? space[source] : 0;
            }
        }
        return converted(frame.data(), space_colours);
    }

    Palette space_colours;
    std::vector<uint8_t> space;
};

TEST_F(AsteroidScene, BandPansAColumnAFrameAndHoldsAtTheEnd) {
    XmModule song = test_song(14, 1, 1, 125);
    song.patterns[12] = XmPattern(256, song.channels);  // position 12 lasts 5.1 s
    song.patterns[13] = XmPattern(64, song.channels);
    start_song(song);
    write_empty_object("asteroid.r3d");

    const size_t before = frames.size();
    asteroid_scene();
    const std::vector<HiColorImage> shown = presented_since(before);
    EXPECT_EQ(viewer_distance, 1750);
    EXPECT_EQ(wire_enabled, 0);

    // Every frame drawn shows the band at its pan offset; then the hold repeats the last one.
    const IndexFrame empty{};
    size_t drawn = 0;
    while (drawn < shown.size() &&
           first_difference(shown[drawn], band_over(empty, static_cast<int>(drawn))) == -1) {
        ++drawn;
    }
    ASSERT_GT(drawn, 340u) << "frames drawn before one differs from its band";
    ASSERT_LT(drawn, shown.size()) << "no frame held";
    for (size_t k = drawn; k < shown.size(); ++k) EXPECT_SAME_IMAGE(shown[k], shown[drawn - 1]);

    // Screen row 25 shows picture row 0 from column pan_offset on.
    const uint16_t* row_25_at_100 = shown[100].data() + BAND_TOP * SCREEN_WIDTH;
    const HiColorImage picture = converted(space.data(), space_colours);
    EXPECT_TRUE(std::equal(row_25_at_100, row_25_at_100 + SCREEN_WIDTH, picture.begin() + 100));
    EXPECT_TRUE(std::equal(shown[0].data() + BAND_TOP * SCREEN_WIDTH,
                           shown[0].data() + (BAND_TOP + 1) * SCREEN_WIDTH, picture.begin()));
}

TEST_F(AsteroidScene, EachFrameAddsThePreviousObjectAsAGhost) {
    XmModule song = test_song(14, 1, 1, 255);
    song.patterns[13] = XmPattern(64, song.channels);
    start_song(song);
    write_object("asteroid.r3d", 1400);  // reaches past the band's edges

    const size_t before = frames.size();
    asteroid_scene();
    const std::vector<HiColorImage> shown = presented_since(before);
    ASSERT_GE(shown.size(), 4u);

    HiColorImage ghost{};  // output_frame before the first frame
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const HiColorImage object = reference_frame(3 * k, 3 * k, 3 * k, 1750);
        const HiColorImage overlay = band_over(*index_frame, k);
        EXPECT_SAME_IMAGE(shown[k], add_images(ghost, object, overlay));
        ghost = object;
    }
}

}  // namespace
