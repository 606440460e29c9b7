#include "scenes/tunnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/stage.h"

namespace {

// The table built the plain way: every point of every ring, in order, last write wins.
void reference_tunnel_table(TunnelTable& table, int type) {
    float circle_x[2048], circle_y[2048];
    const float step = 3.1415927f * (1.0f / 1024.0f);
    float angle = 0.0f;
    for (int i = 0; i < 2048; ++i) {
        circle_x[i] = static_cast<float>(std::sin(static_cast<double>(angle)) * 1.2);
        circle_y[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
        angle = angle + step;
    }
    const int k = type == 3 ? 2000 : 500;
    const double increment = type == 3 ? 0.01 : 0.002;
    float r = 1.0f, dr = 0.5f;
    double t = 0.0;
    int rings = 0;
    while (r < 250.0f) {
        const int base = static_cast<int>(k / (static_cast<double>(r) + 8.0));
        t += increment;
        double wobble = r * std::sin(t);
        if (type == 5) wobble += r * std::cos(t);
        int depth = static_cast<int>(wobble + base);
        if (depth > 255) depth = 255;
        const int row = 255 - depth;
        for (int j = 0; j < 2048; ++j) {
            const float x = static_cast<float>(static_cast<double>(r) * circle_x[j] + 160.0);
            const float y = static_cast<float>(static_cast<double>(r) * circle_y[j] + 100.0);
            if (x < 0 || x >= 320 || y < 0 || y >= 200) continue;
            table[static_cast<int>(y) * 320 + static_cast<int>(x)] =
                static_cast<uint16_t>((row * 256 + (j >> 3)) & 0xFFFF);
        }
        r = r + dr;
        if (dr == 0.5f) {
            if (r > 50.0f) dr = 0.2f;
        } else if (dr == 0.2f) {
            if (r > 100.0f) dr = 0.05f;
        } else if (dr == 0.05f) {
            if (r > 150.0f) dr = 0.025f;
        }
        ++rings;
    }
    EXPECT_EQ(rings, 5346);
}

uint16_t at(const TunnelTable& table, int x, int y) {
    return table[y * 320 + x];
}

class TunnelTableTest : public testing::TestWithParam<int> {};

// Built over two different prior contents, the tables agree with each other (no entry is left
// unwritten) and with the plain build, entry for entry.
TEST_P(TunnelTableTest, EveryEntryWrittenAndEqualToThePlainBuild) {
    const int type = GetParam();
    auto zeros = std::make_unique<TunnelTable>();
    auto ones = std::make_unique<TunnelTable>();
    auto reference = std::make_unique<TunnelTable>();
    zeros->fill(0x0000);
    ones->fill(0xFFFF);
    reference->fill(0x5A5A);
    build_tunnel_table(*zeros, type);
    build_tunnel_table(*ones, type);
    reference_tunnel_table(*reference, type);
    EXPECT_TRUE(*zeros == *ones);
    EXPECT_TRUE(*zeros == *reference);
}

// Angles grow counter-clockwise from straight below the centre, the same in both tables.
TEST_P(TunnelTableTest, CompassPointsHoldTheirAngles) {
    auto table = std::make_unique<TunnelTable>();
    build_tunnel_table(*table, GetParam());
    EXPECT_EQ(at(*table, 160, 199) & 0xFF, 0);
    EXPECT_EQ(at(*table, 319, 100) & 0xFF, 63);
    EXPECT_EQ(at(*table, 160, 0) & 0xFF, 127);
    EXPECT_EQ(at(*table, 0, 100) & 0xFF, 192);
}

INSTANTIATE_TEST_SUITE_P(Types, TunnelTableTest, testing::Values(3, 5));

// Only the first ring reaches the centre: row 33 (type 3) or 199 (type 5), angle 40.
TEST(TunnelTable, CentreEntryComesFromTheFirstRing) {
    auto table = std::make_unique<TunnelTable>();
    build_tunnel_table(*table, 3);
    EXPECT_EQ(at(*table, 160, 100), 8488);
    build_tunnel_table(*table, 5);
    EXPECT_EQ(at(*table, 160, 100), 50984);
}

// Depth has no lower limit in type 3: negative depths wrap the row byte rather than exceed it.
// Type 5 clamps depths above 255 to row 0.
TEST(TunnelTable, RowsWrapAndClamp) {
    auto table = std::make_unique<TunnelTable>();
    build_tunnel_table(*table, 3);
    bool wrapped = false;
    for (uint16_t entry : *table) wrapped |= (entry >> 8) < 33 && (entry >> 8) != 0;
    EXPECT_TRUE(wrapped);
    build_tunnel_table(*table, 5);
    bool clamped = false;
    for (uint16_t entry : *table) clamped |= (entry >> 8) == 0;
    EXPECT_TRUE(clamped);
}

TEST(DrawTunnel, AddsTheOffsetModulo65536ThenStepsIt) {
    auto table = std::make_unique<TunnelTable>();
    auto texture = std::make_unique<EnvTexture>();
    for (int i = 0; i < SCREEN_PIXELS; ++i) (*table)[i] = static_cast<uint16_t>(i * 7);
    for (int i = 0; i < ENV_TEXTURE_SIZE; ++i)
        (*texture)[i] = static_cast<uint8_t>(i * 13 + i / 256);
    IndexFrame at_zero, wrapped, shifted;
    spin_step = 768;
    tunnel_offset = 0;
    draw_tunnel(*table, *texture, at_zero);
    EXPECT_EQ(tunnel_offset, 768);
    tunnel_offset = 65536;
    draw_tunnel(*table, *texture, wrapped);
    EXPECT_TRUE(at_zero == wrapped);
    tunnel_offset = 65535;
    draw_tunnel(*table, *texture, shifted);
    EXPECT_EQ(shifted[1], (*texture)[6]);  // entry 7 plus 65535 wraps to texel 6
    EXPECT_EQ(shifted[0], (*texture)[65535]);
    tunnel_offset = 0;
}

}  // namespace
