#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "scenes/title_scene.h"

namespace {

// One running-filter pass the plain way, over the picture as one line of bytes.
void reference_pass(IndexFrame& picture) {
    for (int k = 10; k <= 63989; ++k) picture[k] = (picture[k - 1] + picture[k + 1]) / 2;
}

std::unique_ptr<IndexFrame> noise_picture() {
    auto picture = std::make_unique<IndexFrame>();
    std::mt19937 random(7);
    for (auto& index : *picture) index = static_cast<uint8_t>(random());
    return picture;
}

struct Levels {
    std::unique_ptr<IndexFrame> source;
    std::unique_ptr<IndexFrame[]> levels;
};

Levels build(const IndexFrame& picture) {
    Levels built{std::make_unique<IndexFrame>(picture), std::make_unique<IndexFrame[]>(10)};
    build_blur_levels(*built.source, 10, built.levels.get());
    return built;
}

TEST(BlurLevels, EachLevelHoldsTheSquaresOfPassesAddedUp) {
    const auto picture = noise_picture();
    const Levels built = build(*picture);
    auto expected = std::make_unique<IndexFrame>(*picture);
    int total = 0;
    for (int level = 0; level < 10; ++level) {
        for (int pass = 0; pass < (level + 1) * (level + 1); ++pass) reference_pass(*expected);
        total += (level + 1) * (level + 1);
        EXPECT_TRUE(built.levels[level] == *expected) << "level " << level << ", " << total;
    }
    EXPECT_EQ(total, 385);
    EXPECT_TRUE(*built.source == built.levels[9]);
}

TEST(BlurLevels, LevelOneIsFivePassesNotFour) {
    const auto picture = noise_picture();
    const Levels built = build(*picture);
    auto four = std::make_unique<IndexFrame>(*picture);
    for (int pass = 0; pass < 4; ++pass) reference_pass(*four);
    auto five = std::make_unique<IndexFrame>(*four);
    reference_pass(*five);
    EXPECT_FALSE(built.levels[1] == *four);
    EXPECT_TRUE(built.levels[1] == *five);
}

TEST(BlurLevels, FirstAndLastTenBytesNeverChange) {
    const auto picture = noise_picture();
    const Levels built = build(*picture);
    for (int level = 0; level < 10; ++level) {
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(built.levels[level][k], (*picture)[k]);
            EXPECT_EQ(built.levels[level][63990 + k], (*picture)[63990 + k]);
        }
    }
}

TEST(BlurLevels, UniformPictureStaysUniform) {
    IndexFrame uniform;
    uniform.fill(77);
    const Levels built = build(uniform);
    for (int level = 0; level < 10; ++level) EXPECT_TRUE(built.levels[level] == uniform);
}

// The left neighbour is the value just written in the same pass; the mean rounds down.
TEST(BlurLevels, RunningFilterRoundsDown) {
    IndexFrame picture{};
    picture[9] = 3;
    picture[11] = 4;
    picture[12] = 10;
    const Levels built = build(picture);
    // Byte 10: (3 + 4) / 2 = 3. Byte 11: (3, the new byte 10, + 10) / 2 = 6, not (0 + 10) / 2.
    EXPECT_EQ(built.levels[0][10], 3);
    EXPECT_EQ(built.levels[0][11], 6);
}

TEST(BlurSequence, RisesWithThreeStepsBack) {
    const int expected[16] = {0, 1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 5, 6, 7, 8, 9};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(blur_sequence[i], expected[i]) << i;
}

}  // namespace
