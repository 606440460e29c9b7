// The timeline's preparation on a small folder of pictures: what each buffer holds before the
// music starts, and how a missing picture shows.
#include "core/timeline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "common/buffers.h"
#include "display/palette.h"
#include "scenes/title_scene.h"
#include "tests/support/asset_folders.h"

namespace fs = std::filesystem;

namespace {

IndexFrame uniform_picture(uint8_t index) {
    IndexFrame picture;
    picture.fill(index);
    return picture;
}

Palette grey_palette(int shift) {
    Palette palette;
    for (int i = 0; i < PALETTE_SIZE; ++i) palette[i] = static_cast<uint8_t>((i / 3 + shift) % 64);
    return palette;
}

HiColorImage converted(const IndexFrame& picture, const Palette& palette) {
    HiColorImage image;
    to_hicolor(picture, palette, image);
    return image;
}

// Prepares the timeline in a folder with the test title, texts 1 to 4 and 6 (no 5), and window
// pictures 1 and 10 with palettes of their own.
class TimelinePreparation : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = make_asset_folder(make_test_module(6, 125, {0}, 1, {}));
        const fs::path data = fs::path(folder_) / "data";
        for (int k : {1, 2, 3, 4, 6}) {
            write_picture((data / ("txt_0" + std::to_string(k) + ".pcx")).string(),
                          uniform_picture(static_cast<uint8_t>(10 * k)), grey_palette(k));
        }
        window_1_.fill(5);
        window_10_.fill(9);
        write_window((data / "win_01.pcx").string(), window_1_, grey_palette(20));
        write_window((data / "win_10.pcx").string(), window_10_, grey_palette(40));

        const fs::path here = fs::current_path();
        fs::current_path(folder_);
        staging_image = new IndexFrame();
        staging_palette = new Palette();
        prepare_timeline();
        fs::current_path(here);
    }
    void TearDown() override { release_timeline_buffers(); }

    static void write_window(const std::string& path, const WindowPixels& pixels,
                             const Palette& palette);

    std::string folder_;
    WindowPixels window_1_, window_10_;
};

void TimelinePreparation::write_window(const std::string& path, const WindowPixels& pixels,
                                       const Palette& palette) {
    // An 80x50 picture: its pixels are the first 4000 of a full-screen one.
    IndexFrame picture{};
    std::copy(pixels.begin(), pixels.end(), picture.begin());
    write_picture(path, picture, palette);
}

TEST_F(TimelinePreparation, MissingTextRepeatsThePictureBefore) {
    for (int k : {1, 2, 3, 4, 6}) {
        EXPECT_TRUE(text_images[k - 1] ==
                    converted(uniform_picture(static_cast<uint8_t>(10 * k)), grey_palette(k)))
            << k;
    }
    EXPECT_TRUE(text_images[4] == text_images[3]);
}

TEST_F(TimelinePreparation, EveryWindowThroughTheLastWindowsPalette) {
    const Palette last = grey_palette(40);
    const int p1 = 3 * window_1_[0], p10 = 3 * window_10_[0];
    EXPECT_EQ(window_images[0][0], half_intensity(last[p1], last[p1 + 1], last[p1 + 2]));
    EXPECT_EQ(window_images[9][0], half_intensity(last[p10], last[p10 + 1], last[p10 + 2]));
}

TEST_F(TimelinePreparation, TitleImageEndsAsTheMostSmoothedLevel) {
    EXPECT_FALSE(test_title_picture() == blur_levels[9]);
    EXPECT_TRUE(*title_image == blur_levels[9]);
    EXPECT_TRUE(*staging_image == test_title_picture());
}

}  // namespace
