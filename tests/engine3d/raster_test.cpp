/*
 * Checks the rasteriser's triangle filler, span filler, backward settle pass, edge row set, pixel
 * writer and blending line drawer. Most checks compare against plain step-by-step versions written
 * here. Target clears a frame, fills a patterned texture and points the engine's globals at both.
 * fill_env_triangle leaves its results in the global edge tables as well as in the frame, so the
 * comparisons cover those tables too. The random runs use fixed seeds, so a failing case number
 * repeats from run to run.
 */
#include "engine3d/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine_fixture.h"

namespace {

using engine_test::Target;

// The painted columns of row y, as (first, last); (-1, -1) when none.
std::pair<int, int> painted(const Target& t, int y) {
    // A zero pixel counts as unpainted, because Target clears the frame to 0 and its texture holds
    // no 0.
    int first = -1, last = -1;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        if (t.at(x, y) == 0) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

TEST(FillEnvTriangle, PaintsFromTheTopRowToOneAboveTheBottomRow) {
    Target t;
    fill_env_triangle(10, 10, 20, 10, 10, 20, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(painted(t, 9), std::make_pair(-1, -1));
    // Both ends of each row are painted. Row 10 runs from 10 to 20, and row 19 from 10 to 11,
    // where the right edge has stepped 9 times by -65536 in 16.16.
    for (int y = 10; y < 20; ++y) EXPECT_EQ(painted(t, y), std::make_pair(10, 20 - (y - 10))) << y;
    EXPECT_EQ(painted(t, 20), std::make_pair(-1, -1));
}

TEST(FillEnvTriangle, PaintsNothingForCornersOnOneRowOrOutsideTheFrame) {
    Target t;
    // Each call is one way to paint nothing: corners on one row, all left of column 0, all right
    // of 319, all below row 199, or no lower than row 0.
    fill_env_triangle(10, 50, 200, 50, 100, 50, 1, 2, 3, 4, 5, 6);
    fill_env_triangle(-100, 10, -50, 60, -10, 30, 1, 2, 3, 4, 5, 6);
    fill_env_triangle(400, 10, 500, 60, 330, 30, 1, 2, 3, 4, 5, 6);
    fill_env_triangle(10, 200, 50, 260, 90, 230, 1, 2, 3, 4, 5, 6);
    fill_env_triangle(10, -200, 50, -60, 90, 0, 1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(std::all_of(t.frame.begin(), t.frame.end(), [](uint8_t p) { return p == 0; }));
}

TEST(FillEnvTriangle, NeverPaintsRowZero) {
    Target t;
    // The triangle covers row 0, yet only rows from 1 down are painted.
    fill_env_triangle(-5, -10, 50, -10, 20, 30, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(painted(t, 0), std::make_pair(-1, -1));
    EXPECT_NE(painted(t, 1), std::make_pair(-1, -1));
}

TEST(FillEnvTriangle, EqualCornerCoordinatesGiveThatTexelEverywhere) {
    Target t;
    // Equal corners give zero edge steps, and the span step (0 + 1) * 256 / w. Over w pixels that
    // adds less than 256, so u and v never reach the next texel. The count makes sure the check is
    // not passed by an empty frame.
    fill_env_triangle(50, 50, 150, 60, 80, 150, 10, 20, 10, 20, 10, 20);
    int count = 0;
    for (uint8_t p : t.frame) {
        if (p == 0) continue;
        ASSERT_EQ(p, t.texel(10, 20));
        ++count;
    }
    EXPECT_GT(count, 4000);
}

TEST(FillEnvTriangle, LeavesOutCornersTooFarApartForThe16_16Step) {
    Target t;
    fill_env_triangle(-20000, 10, 12768, 100, 100, 190, 0, 0, 0, 0, 0, 0);   // 32768 apart
    fill_env_triangle(32768, 10, 32700, 100, 32700, 190, 0, 0, 0, 0, 0, 0);  // beyond 16.16
    EXPECT_TRUE(std::all_of(t.frame.begin(), t.frame.end(), [](uint8_t p) { return p == 0; }));
    // One column closer, 32767 apart, is drawn, so the limit lies exactly between the two.
    fill_env_triangle(-20000, 10, 12767, 100, 100, 190, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(painted(t, 100), std::make_pair(-1, -1));
}

// A texture whose texel is its own column, so a pixel shows the span's texture u.
struct ColumnTexture : Target {
    // Each texel holds its own column, so a pixel shows u >> 8 of the span at that point.
    ColumnTexture() {
        for (int i = 0; i < 256 * 256; ++i) texture[i] = static_cast<uint8_t>(i % 256);
    }
};

TEST(FillSpan, StepsTheTextureWithThePlusOneAcrossTheWidth) {
    ColumnTexture t;
    // Width 256, u 0 -> 255: du = (255 - 0 + 1) * 256 / 256 = 256, one texel a pixel.
    fill_span(10, 265, 5, 0, 0, 255, 0);
    for (int x = 10; x <= 265; ++x) ASSERT_EQ(t.at(x, 5), x - 10) << x;
    // Width 11, u 0 -> 10: du = 11 * 256 / 11 = 256; right to left gives the same span.
    fill_span(30, 20, 6, 10, 0, 0, 0);
    for (int x = 20; x <= 30; ++x) ASSERT_EQ(t.at(x, 6), x - 20) << x;
    // Width 3, u 0 -> 1: du = 2 * 256 / 3 = 170: texels 0, 0, 1.
    fill_span(40, 42, 7, 0, 0, 1, 0);
    EXPECT_EQ(t.at(40, 7), 0);
    EXPECT_EQ(t.at(41, 7), 0);
    EXPECT_EQ(t.at(42, 7), 1);
}

TEST(FillSpan, ClipsAtColumnsZeroAnd319WithTheSameTexels) {
    ColumnTexture t;
    fill_span(-50, 205, 10, 0, 0, 255, 0);  // texel x + 50 where shown
    for (int x = 0; x <= 205; ++x) ASSERT_EQ(t.at(x, 10), x + 50) << x;
    fill_span(100, 400, 11, 0, 0, 255, 0);  // width 301: du = 256 * 256 / 301 = 217
    for (int x = 100; x <= 319; ++x) ASSERT_EQ(t.at(x, 11), ((x - 100) * 217) >> 8) << x;
    // Row 12 column 0 lies right after row 11 column 319 in memory, so a span clipped at 319 must
    // not run into it.
    EXPECT_EQ(t.at(0, 12), 0);  // nothing past the row's end
    // None of these paint: a span starting at 319, one wholly left of the frame, a zero-width
    // span, and rows -1 and 200.
    fill_span(319, 500, 13, 0, 0, 255, 0);
    fill_span(-40, -2, 13, 0, 0, 255, 0);
    fill_span(60, 60, 13, 0, 0, 255, 0);
    fill_span(0, 50, -1, 0, 0, 255, 0);
    fill_span(0, 50, 200, 0, 0, 255, 0);
    EXPECT_EQ(painted(t, 13), std::make_pair(-1, -1));
    // A span starting at 318 is drawn, so only a start beyond 318 is dropped.
    fill_span(318, 500, 14, 5, 0, 255, 0);
    EXPECT_EQ(painted(t, 14), std::make_pair(318, 319));
}

TEST(FillSpan, TextureRowsWrapModulo256) {
    Target t;
    // v 255 -> 0 over 2 pixels: dv = (0 - 255 + 1) * 256 / 2 = -32512.
    fill_span(5, 6, 20, 3, 255, 3, 0);
    EXPECT_EQ(t.at(5, 20), t.texel(3, 255));
    // 255 * 256 - 32512 = 32768, so the second pixel reads row 128. Only the low 8 bits of v >> 8
    // choose the row.
    EXPECT_EQ(t.at(6, 20), t.texel(3, 128));
}

// The fill as plain steps, with tables of its own: every row cleared and visited.
struct ReferenceFill {
    // Tables of its own in the engine's layout: the first and second slot of x, u and v for each
    // of the 200 rows.
    int32_t x1[200], u1[200], v1[200], x2[200], u2[200], v2[200];
    IndexFrame frame{};

    // Walks one edge from its upper corner to the row above its lower one, with x in 16.16 and u
    // and v in 8.8. A row goes to the first slot while x1 is EDGE_EMPTY and to the second
    // otherwise. So an edge crossing at column EDGE_EMPTY lets the next edge on that row take the
    // first slot again.
    void edge(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t ua, int64_t va, int64_t ub,
              int64_t vb) {
        if (ya == yb) return;
        if (ya > yb) {
            std::swap(xa, xb), std::swap(ya, yb), std::swap(ua, ub), std::swap(va, vb);
        }
        // The steps truncate toward zero. For example, (20,10) to (10,20) gives dx = -655360 / 10
        // = -65536.
        const int64_t h = yb - ya, dx = (xb - xa) * 65536 / h, du = (ub - ua) * 256 / h,
                      dv = (vb - va) * 256 / h;
        int64_t x = xa * 65536, u = ua * 256, v = va * 256;
        for (int64_t r = ya; r < yb; ++r, x += dx, u += du, v += dv) {
            // Rows outside 1..199 still step x, u and v, so a visible row gets the value it would
            // have if counted from the top corner.
            if (r < 1 || r > 199) continue;
            const bool first = x1[r] == EDGE_EMPTY;
            (first ? x1 : x2)[r] = static_cast<int32_t>(x >> 16);
            (first ? u1 : u2)[r] = static_cast<int32_t>(u >> 8);
            (first ? v1 : v2)[r] = static_cast<int32_t>(v >> 8);
        }
    }
    // Paints row y from left to right with 8.8 u and v, each stepped by (end - start + 1) * 256 /
    // width. A zero width, or a start beyond column 318, paints nothing. Columns below 0 are
    // stepped over unwritten, and the walk ends at column 319.
    void span(int64_t xl, int64_t xr, int y, int64_t ul, int64_t vl, int64_t ur, int64_t vr,
              const EnvTexture& tex) {
        if (xl == xr) return;
        if (xl > xr) std::swap(xl, xr), std::swap(ul, ur), std::swap(vl, vr);
        const int64_t w = xr - xl + 1, du = (ur - ul + 1) * 256 / w, dv = (vr - vl + 1) * 256 / w;
        int64_t u = ul * 256, v = vl * 256;
        for (int64_t x = xl; x <= xr && x <= 319; ++x, u += du, v += dv) {
            if (x == xl && x > 318) return;
            if (x >= 0) frame[y * 320 + x] = tex[((v >> 8) & 255) * 256 + (u >> 8)];
        }
    }
    // Only the x tables are cleared for each triangle. The u and v of a row crossed once stay as
    // earlier triangles left them, as the engine's do.
    void triangle(const int (&c)[12], const EnvTexture& tex) {
        for (int r = 0; r < 200; ++r) x1[r] = x2[r] = EDGE_EMPTY;
        edge(c[0], c[1], c[2], c[3], c[6], c[7], c[8], c[9]);
        edge(c[2], c[3], c[4], c[5], c[8], c[9], c[10], c[11]);
        edge(c[4], c[5], c[0], c[1], c[10], c[11], c[6], c[7]);
        // A row no edge crossed has both x at EDGE_EMPTY and paints nothing. A row crossed once
        // spans to column EDGE_EMPTY with the second slot's old u and v.
        for (int r = 0; r < 200; ++r) span(x1[r], x2[r], r, u1[r], v1[r], u2[r], v2[r], tex);
    }
};

TEST(FillEnvTriangle, MatchesThePlainStepsOverManyTriangles) {
    Target t;
    // The reference frame starts zeroed, like Target's. It lives in static storage along with its
    // six tables.
    static ReferenceFill reference;
    // Neither fill clears the u and v tables, and a row crossed once reads them. So the reference
    // starts from the engine's own values.
    std::copy(std::begin(edge_u_first), std::end(edge_u_first), reference.u1);
    std::copy(std::begin(edge_v_first), std::end(edge_v_first), reference.v1);
    std::copy(std::begin(edge_u_second), std::end(edge_u_second), reference.u2);
    std::copy(std::begin(edge_v_second), std::end(edge_v_second), reference.v2);
    std::mt19937 random(11);
    for (int n = 0; n < 3000; ++n) {
        // Spreads of 400, 60 and 4000 give triangles around the screen, small ones, and ones with
        // far corners and long edges.
        const int spread = n % 3 == 0 ? 400 : n % 3 == 1 ? 60 : 4000;
        std::uniform_int_distribution<int> x(-spread / 2, 320 + spread / 2),
            y(-spread / 2, 200 + spread / 2), uv(0, 255);
        const int c[12] = {x(random),  y(random),  x(random),  y(random),  x(random),  y(random),
                           uv(random), uv(random), uv(random), uv(random), uv(random), uv(random)};
        fill_env_triangle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]);
        reference.triangle(c, t.texture);
        ASSERT_EQ(t.frame, reference.frame) << n;
        // After each triangle, the x tables and the second u slot are compared row by row, so a
        // difference shows in the row and triangle where it starts.
        for (int r = 0; r < 200; ++r) {
            ASSERT_EQ(edge_x_first[r], reference.x1[r]) << n << " row " << r;
            ASSERT_EQ(edge_x_second[r], reference.x2[r]) << n << " row " << r;
            ASSERT_EQ(edge_u_second[r], reference.u2[r]) << n << " row " << r;
        }
    }
}

// Settling a run of triangles from the last back to the first leaves the u and v tables as
// filling them in order does, from any tables: large, small, off-screen and column-4095
// triangles (whose crossings at EDGE_EMPTY change the slots), and rows no triangle reaches.
TEST(SettleEnvTriangle, FromTheLastBackLeavesTheUAndVTablesOfFillingInOrder) {
    Target t;
    std::mt19937 random(23);
    std::uniform_int_distribution<int32_t> any(-100000, 100000);
    for (int run = 0; run < 300; ++run) {
        for (int r = 0; r < SCREEN_HEIGHT; ++r) {
            edge_u_first[r] = any(random), edge_v_first[r] = any(random);
            edge_u_second[r] = any(random), edge_v_second[r] = any(random);
        }
        // The tables start random, and this copy lets the fill in order and the backward pass
        // begin from the same values.
        FillerState start;
        save_filler_state(start);
        const int count = 1 + run % 40;
        std::vector<std::array<int, 12>> triangles;
        for (int n = 0; n < count; ++n) {
            // Kinds 0 to 2 are centred on the screen with growing spreads. Kind 3 is centred on
            // column EDGE_EMPTY with a spread of 4000.
            const int kind = (run + n) % 4;
            const int spread = kind == 0 ? 60 : kind == 1 ? 400 : 4000;
            const int centre_x = kind == 3 ? EDGE_EMPTY : 160;
            std::uniform_int_distribution<int> x(centre_x - spread / 2, centre_x + spread / 2),
                y(-spread / 4, 200 + spread / 4), uv(0, 255);
            std::array<int, 12> c = {x(random),  y(random),  x(random),  y(random),
                                     x(random),  y(random),  uv(random), uv(random),
                                     uv(random), uv(random), uv(random), uv(random)};
            // An upright edge on the column: every crossing of it reads as an empty slot.
            if (kind == 3 && n % 2 == 0) c[0] = c[2] = EDGE_EMPTY;
            triangles.push_back(c);
        }
        // Filling in order gives the expected tables. The start is then restored for the backward
        // pass.
        for (const auto& c : triangles)
            fill_env_triangle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10],
                              c[11]);
        FillerState filled;
        save_filler_state(filled);
        restore_filler_state(start);
        EdgeRows first, second;
        // Both row sets start with every row before the pass from the last triangle back to the
        // first.
        for (int r = 0; r < SCREEN_HEIGHT; ++r) first.add(r), second.add(r);
        for (auto c = triangles.rbegin(); c != triangles.rend(); ++c) {
            settle_env_triangle((*c)[0], (*c)[1], (*c)[2], (*c)[3], (*c)[4], (*c)[5], (*c)[6],
                                (*c)[7], (*c)[8], (*c)[9], (*c)[10], (*c)[11], first, second);
        }
        for (int r = 0; r < SCREEN_HEIGHT; ++r) {
            ASSERT_EQ(edge_u_first[r], filled.u_first[r]) << run << " row " << r;
            ASSERT_EQ(edge_v_first[r], filled.v_first[r]) << run << " row " << r;
            ASSERT_EQ(edge_u_second[r], filled.u_second[r]) << run << " row " << r;
            ASSERT_EQ(edge_v_second[r], filled.v_second[r]) << run << " row " << r;
        }
    }
}

TEST(EdgeRows, AnyInSeesEveryRowOfTheRangeAndNoOther) {
    // The rows are the two ends and the rows on either side of 64 and 128. Removing the one added
    // row must leave the set empty.
    for (const int row : {0, 1, 63, 64, 127, 128, 199}) {
        EdgeRows rows;
        rows.add(row);
        EXPECT_TRUE(rows.any_in(row, row));
        EXPECT_TRUE(rows.any_in(0, SCREEN_HEIGHT - 1));
        if (row > 0) {
            EXPECT_FALSE(rows.any_in(0, row - 1)) << row;
        }
        if (row < SCREEN_HEIGHT - 1) {
            EXPECT_FALSE(rows.any_in(row + 1, SCREEN_HEIGHT - 1)) << row;
        }
        rows.remove(row);
        EXPECT_TRUE(rows.empty());
    }
}

TEST(PutPixel, WritesOnlyColumns1To319AndRows1To199) {
    Target t;
    const int points[][2] = {{0, 5},  {5, 0},  {320, 5}, {5, 200},
                             {-1, 5}, {5, -1}, {1, 1},   {319, 199}};
    // Of the eight points, only (1,1) and (319,199) are inside columns 1..319 and rows 1..199.
    // Column 0 and row 0 are refused like points past the frame.
    for (const auto& p : points) put_pixel(p[0], p[1], 9, t.frame);
    int written = 0;
    for (uint8_t p : t.frame) written += p == 9;
    EXPECT_EQ(written, 2);
    EXPECT_EQ(t.at(1, 1), 9);
    EXPECT_EQ(t.at(319, 199), 9);
}

TEST(BlendLine, CarriesItsColourFromPointToPoint) {
    struct Case {
        int x0, y0, x1, y1;
        uint8_t background;
        std::vector<uint8_t> colours;  // at (x0 + k, y0) or (x0, y0 + k)
    };
    // Each point averages its pixel into the running colour, (pixel + colour) >> 1, then writes
    // it. Over 0 that gives 127, 63, 31. Over 200 it gives 227, 213, 206. A single point over 10
    // gives 132. Over 255 the colour stays 255.
    const Case cases[] = {
        {10, 10, 19, 10, 0, {127, 63, 31, 15, 7, 3, 1, 0, 0, 0}},
        {10, 10, 10, 17, 200, {227, 213, 206, 203, 201, 200, 200, 200}},
        {30, 40, 30, 40, 10, {132}},
        {50, 60, 46, 60, 255, {255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        Target t;
        t.frame.fill(c.background);
        blend_line(c.x0, c.y0, c.x1, c.y1, 255);
        // The cases are horizontal, vertical or a single point, so stepping k along the sign of
        // each axis visits the line's points.
        const int sx = c.x1 > c.x0   ? 1
                       : c.x1 < c.x0 ? -1
                                     : 0,
                  sy = c.y1 > c.y0   ? 1
                       : c.y1 < c.y0 ? -1
                                     : 0;
        for (size_t k = 0; k < c.colours.size(); ++k) {
            EXPECT_EQ(t.at(c.x0 + sx * static_cast<int>(k), c.y0 + sy * static_cast<int>(k)),
                      c.colours[k])
                << k;
        }
    }
}

TEST(BlendLine, PointsInColumnZeroReadButAreNotWritten) {
    Target t;
    t.frame[0] = 100;
    blend_line(0, 0, 4, 2, 255);
    // Visits (0,0), (1,1), (2,1), (3,2), (4,2); (0,0) averages 100 into 177 but keeps 100.
    EXPECT_EQ(t.at(0, 0), 100);
    // The walk carries the 177 from column 0, so the later points halve it over zeros: 88, 44, 22,
    // 11.
    EXPECT_EQ(t.at(1, 1), 88);
    EXPECT_EQ(t.at(2, 1), 44);
    EXPECT_EQ(t.at(3, 2), 22);
    EXPECT_EQ(t.at(4, 2), 11);
    int written = 0;
    for (uint8_t p : t.frame) written += p != 0;
    EXPECT_EQ(written, 5);
}

TEST(BlendLine, OffsetsOutsideTheFrameKeepTheColourAndNeighbourRowsFeedIt) {
    Target t;
    t.frame[0] = 1;
    blend_line(-1, -1, 3, 3, 255);  // (-1,-1) reads nothing: 255 reaches (0,0) as it was
    EXPECT_EQ(t.at(1, 1), 64);      // (1 + 255) / 2 = 128 at (0,0), then 64
    EXPECT_EQ(t.at(3, 3), 16);

    t.frame.fill(0);
    for (int x = 316; x < 320; ++x) t.frame[4 * 320 + x] = 250;
    blend_line(-3, 5, 2, 5, 0);  // (-3..-1, 5) read (317..319, 4): 125, 187, 218
    EXPECT_EQ(t.at(0, 5), 0);    // averaged into 109, not written
    EXPECT_EQ(t.at(1, 5), 54);
    EXPECT_EQ(t.at(2, 5), 27);
    // The row above feeds the running colour but is never written, so it keeps its 250.
    EXPECT_EQ(t.at(319, 4), 250);
}

TEST(BlendLine, ColourCarriedFromFarOutsideIsExact) {
    // Over bytes of 1 a running colour that starts at 0 stays 0 and any other settles at 1,
    // so the visible points show where the walk really began: 5000 points left of the frame,
    // all reading bytes of rows 84 to 99.
    Target t;
    t.frame.fill(1);
    blend_line(-5000, 100, 100, 100, 255);
    EXPECT_EQ(t.at(1, 100), 1);
    EXPECT_EQ(t.at(100, 100), 1);
    t.frame.fill(1);
    // From 0 over bytes of 1, (1 + 0) >> 1 stays 0. From 255 the colour halves to 1 and then holds
    // at (1 + 1) >> 1 = 1.
    blend_line(-5000, 100, 100, 100, 0);
    EXPECT_EQ(t.at(1, 100), 0);
    EXPECT_EQ(t.at(100, 100), 0);
}

// The line as plain steps over its whole length.
void reference_line(IndexFrame& frame, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                    uint8_t colour) {
    // Visits n points: the length along the longer axis plus one. While e >= 0 it steps
    // diagonally, and otherwise along the major axis. The major axis is x when dx >= dy, so a
    // 45-degree line counts as x-major.
    const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool x_major = dx >= dy;
    const int64_t n = (x_major ? dx : dy) + 1;
    int64_t e = x_major ? 2 * dy - dx : 2 * dx - dy;
    const int64_t a = x_major ? 2 * dy : 2 * dx, b = x_major ? 2 * (dy - dx) : 2 * (dx - dy);
    int64_t x = x0, y = y0;
    uint8_t c = colour;
    for (int64_t k = 0; k < n; ++k) {
        // The offset is taken even off the frame. It is read only inside the 64000 bytes, so a
        // point left of column 0 reads the row above's end, and it is written only in columns
        // 1..319 and rows 1..199.
        const int64_t offset = y * 320 + x;
        if (offset >= 0 && offset < 64000) c = static_cast<uint8_t>((frame[offset] + c) >> 1);
        if (x >= 1 && x <= 319 && y >= 1 && y <= 199) frame[offset] = c;
        if (e >= 0) {
            e += b;
            x += sx;
            y += sy;
        } else {
            e += a;
            (x_major ? x : y) += x_major ? sx : sy;
        }
    }
}

TEST(BlendLine, MatchesThePlainWalkWhereverItsEndsLie) {
    std::mt19937 random(5);
    // The expected frame starts as a copy of each new background, and after that both frames take
    // the same lines.
    static IndexFrame expected;
    Target t;
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 4000; ++n) {
        // Backgrounds: varied bytes, and odd bytes, over which running colours from different
        // starts need not meet, so the walk must reach back to the true start. Lines then
        // draw over each other.
        if (n % 200 == 0) {
            for (uint8_t& p : t.frame)
                p = static_cast<uint8_t>(n % 400 == 0 ? byte(random) | 1 : byte(random));
            expected = t.frame;
        }
        // Spreads of 200000, 4000 and 700 place line ends very far off, somewhat off and near the
        // frame.
        const int spread = n % 4 == 1 ? 200000 : n % 4 == 2 ? 4000 : 700;
        std::uniform_int_distribution<int> x(-spread, 320 + spread), y(-spread, 200 + spread);
        int x0 = x(random), y0 = y(random), x1 = x(random), y1 = y(random);
        if (n % 8 == 3) y1 = y0 - (x1 - x0) / 320;  // offsets that drift slowly along the line
        const uint8_t colour = static_cast<uint8_t>(byte(random));
        blend_line(x0, y0, x1, y1, colour);
        reference_line(expected, x0, y0, x1, y1, colour);
        ASSERT_EQ(t.frame, expected) << n << ": " << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
}

}  // namespace
