// The stage state: what the music's sync commands and the scenes steer. Every value is one
// 32-bit store, read afresh wherever it is used; nothing else is shared between handler and scene.
#pragma once

#include <cstdint>

extern int32_t viewer_distance;  // whole object units added to rot_z before the divide; 1300
extern int32_t spin_step;        // added to tunnel_offset after each tunnel frame; 768
extern int32_t wire_enabled;     // 1 = draw blended face outlines; 1
extern int32_t fill_enabled;     // 1 = draw textured faces; 1
extern int32_t envmap_enabled;   // 1 = refresh face texture coordinates from normals; 1
extern int32_t window_index;     // window picture on show, 0..9; 0
extern int32_t object_angle;     // degrees 0..359 carried from one 3D scene to the next; 0
