// The tunnel tables and the per-frame tunnel lookup.
#pragma once

#include <cstdint>

#include "common/types.h"

extern int32_t tunnel_offset;  // added to every texel address; only the low 16 bits matter

void build_tunnel_table(TunnelTable& table, int type);  // type 3 or 5
// frame[i] = texture[(table[i] + tunnel_offset) mod 65536], then tunnel_offset += spin_step.
void draw_tunnel(const TunnelTable& table, const EnvTexture& texture, IndexFrame& frame);
// What draw_tunnel leaves for the next frame, without the frame: tunnel_offset += spin_step.
void skip_tunnel_frame();
