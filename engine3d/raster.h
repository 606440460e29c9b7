// The environment-mapped triangle filler and the averaging line.
#pragma once

#include <cstdint>

#include "core/types.h"

constexpr int32_t EDGE_EMPTY = 4095;  // an edge_x entry that no edge has crossed

extern IndexFrame* index_frame;   // the render target
extern EnvTexture* env_texture;   // the texture sampled by fill_env_triangle

// Per screen row: where the triangle's two edges cross it. x in whole pixels, u and v in
// whole texels (taken from 16.16 and 8-fraction-bit running values by arithmetic shifts).
extern int32_t edge_x_first[SCREEN_HEIGHT], edge_u_first[SCREEN_HEIGHT], edge_v_first[SCREEN_HEIGHT];
extern int32_t edge_x_second[SCREEN_HEIGHT], edge_u_second[SCREEN_HEIGHT], edge_v_second[SCREEN_HEIGHT];

void fill_env_triangle(int x0, int y0, int x1, int y1, int x2, int y2,
                       int u0, int v0, int u1, int v1, int u2, int v2);
void scan_edge(int xa, int ya, int xb, int yb, int ua, int va, int ub, int vb);
void fill_span(int x_first, int x_second, int y, int u_first, int v_first, int u_second, int v_second);
void blend_line(int x0, int y0, int x1, int y1, uint8_t colour);
void put_pixel(int x, int y, uint8_t colour, IndexFrame& frame);
