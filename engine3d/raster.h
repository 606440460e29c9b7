// The environment-mapped triangle filler and the averaging line.
#pragma once

#include <cstdint>

#include "common/types.h"

constexpr int32_t EDGE_EMPTY = 4095;  // an edge_x entry that no edge has crossed

extern IndexFrame* index_frame;  // the render target
extern EnvTexture* env_texture;  // the texture sampled by fill_env_triangle

// Per screen row: where the triangle's two edges cross it. x in whole pixels, u and v in
// whole texels (taken from 16.16 and 8-fraction-bit running values by arithmetic shifts).
extern int32_t edge_x_first[SCREEN_HEIGHT], edge_u_first[SCREEN_HEIGHT],
    edge_v_first[SCREEN_HEIGHT];
extern int32_t edge_x_second[SCREEN_HEIGHT], edge_u_second[SCREEN_HEIGHT],
    edge_v_second[SCREEN_HEIGHT];

// Everything the filler carries from one triangle to the next: the six edge tables and the rows
// whose edge_x entries may differ from EDGE_EMPTY (first..last; none when first > last).
struct FillerState {
    int32_t x_first[SCREEN_HEIGHT], u_first[SCREEN_HEIGHT], v_first[SCREEN_HEIGHT];
    int32_t x_second[SCREEN_HEIGHT], u_second[SCREEN_HEIGHT], v_second[SCREEN_HEIGHT];
    int32_t dirty_first, dirty_last;
};
void save_filler_state(FillerState& state);
void restore_filler_state(const FillerState& state);

// Triangles fill_env_triangle has scanned (those it leaves out not counted), and among them
// those whose corners lie on both sides of column EDGE_EMPTY or on it. Only such a triangle can
// read edge values that an earlier triangle left: a crossing at exactly EDGE_EMPTY is taken for
// an empty slot, the next edge takes the first slot, and the span reads the second slot's u and
// v as they were.
extern uint64_t scanned_triangles;
extern uint64_t sentinel_triangles;

// Paints a triangle with texels of env_texture, texture coordinates (0..255) interpolated
// linearly in screen space. Rows from the top corner's down to one above the bottom corner's;
// row 0 is never painted. A triangle whose corners do not fit the 16.16 edge step (an x
// outside -32768..32767, or two corners 32768 or more columns apart) is left out.
void fill_env_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int u0, int v0, int u1,
                       int v1, int u2, int v2);

// A set of screen rows, one bit each.
struct EdgeRows {
    uint64_t bits[(SCREEN_HEIGHT + 63) / 64] = {};
    bool has(int row) const { return (bits[row >> 6] >> (row & 63) & 1) != 0; }
    void add(int row) { bits[row >> 6] |= uint64_t{1} << (row & 63); }
    void remove(int row) { bits[row >> 6] &= ~(uint64_t{1} << (row & 63)); }
    bool empty() const;
    // Whether any row from `lo` to `hi` (both within 0..SCREEN_HEIGHT - 1) is in the set.
    bool any_in(int lo, int hi) const;
};

// What filling a run of triangles leaves in the u and v edge tables, found from the last
// triangle back: given the triangles from the last filled to the first, this writes, for the
// rows still in `first` (`second`), the first (second) slot's u and v that the triangle leaves
// there and takes those rows out. Once every triangle has had its turn, the u and v tables hold
// what filling them all in order leaves, where they started as they stand; the x tables and
// the rows are not touched (each triangle clears what the one before left in them).
void settle_env_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int u0, int v0, int u1,
                         int v1, int u2, int v2, EdgeRows& first, EdgeRows& second);

// Records one edge's crossings of rows 1..199 into the edge tables (first slot if empty,
// otherwise second). The lower end's row is not recorded; a horizontal edge records nothing.
void scan_edge(int xa, int ya, int xb, int yb, int ua, int va, int ub, int vb);

// Paints row y between the two crossings, clipped to columns 0..319; a span whose left end is
// 319 or beyond paints nothing, and so does a row outside 0..199.
void fill_span(int x_first, int x_second, int y, int u_first, int v_first, int u_second,
               int v_second);

// A Bresenham line whose colour runs on: each point takes (byte beneath + previous colour) / 2.
// Points outside 1..319 x 1..199 are not written but still average the byte at their offset
// y * 320 + x when it lies in 0..63999; a point whose offset lies outside that keeps the colour.
// Exactly that colour sequence, at the cost of the points that can be written plus the few
// before them that the running colour depends on (see raster.cpp), however far the ends lie.
void blend_line(int x0, int y0, int x1, int y1, uint8_t colour);

// Stores colour at (x, y) only if 1 <= x <= 319 and 1 <= y <= 199.
void put_pixel(int x, int y, uint8_t colour, IndexFrame& frame);
