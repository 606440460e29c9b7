// Object frames kept for reuse. The scenes come back to the same inputs again and again
// (angles run round 360 degrees, syncs send the viewer back to the same distances), so every
// frame drawn is kept and a frame whose inputs equal a kept one's is copied instead of drawn.
//
// Keyed by values: ObjectFrameInputs holds everything an object frame reads (no interrupt
// point lies inside one), the data as XXH3-64 fingerprints taken at every frame from the data
// as they stand: the object, the texture, the trig tables and, where the frame reads them, the
// faces' texture coordinates. Whoever changes any of them, by whatever means, changes the key;
// nothing has to be told.
//
// What a copy restores, which is all that a later frame can read of what a frame leaves:
//   - index_frame, all 64000 pixels;
//   - the entries of the filler's u and v edge tables that the frame wrote (the others keep
//     what they hold) and, when it scanned a triangle, the x tables and the rows that may
//     differ from EDGE_EMPTY, which the last triangle decides alone;
//   - for a frame that maps the faces (envmap_enabled 1), the faces' texture coordinates as
//     it leaves them; when they differ, rotate_object and shade_object at its angles make them,
//     so the vertices' rotated positions and normals and env_u, env_v are then those of the
//     frame too.
// Not restored, because every frame writes them before it reads them: the vertices' screen
// positions and behind_viewer (and, when the faces already held the frame's mapping, the rotated
// positions, normals and env_u, env_v), the visible list and its order.
//
// A frame that may read edge values left by an earlier frame (a triangle on column EDGE_EMPTY,
// see raster.h) depends on more than its inputs: it is drawn every time and never kept.
#pragma once

#include <cstdint>

#include "engine3d/transform.h"

// Kept frames at most (64000 bytes of pixels and 4808 of edge tables each, about 35 MB in
// all); a new frame then takes the place of the one used least recently. The whole
// presentation comes back to no state that lies further back than this.
constexpr int KEPT_OBJECT_FRAMES = 512;

// Everything one object frame (index_frame cleared, the object rotated, projected, mapped,
// ordered and drawn) is decided by. The fingerprints are XXH3-64 (common/hash.h).
struct ObjectFrameInputs {
    int32_t angle_x, angle_y, angle_z;  // whole degrees, 0..359
    int32_t viewer_distance, wire_enabled, fill_enabled, envmap_enabled;
    uint64_t object;   // the counts, each vertex's position and normal, each face's corners
    uint64_t texture;  // env_texture's 65536 texels
    uint64_t trig;     // cos_table and sin_table
    // The faces' texture coordinates as the frame finds them, when it reads them as they stand
    // (envmap_enabled not 1); 0 when it maps them afresh.
    uint64_t faces;
    bool operator==(const ObjectFrameInputs&) const = default;
};

// The inputs of run_object_pipeline(angle_x, angle_y, angle_z) as the engine stands now.
ObjectFrameInputs object_frame_inputs(int angle_x, int angle_y, int angle_z);

// Exactly what run_object_pipeline(angle_x, angle_y, angle_z) draws into index_frame and
// leaves behind, copied when a kept frame has the same inputs. While pictures are skipped
// (common/pictures.h): only what it leaves behind (trace_object_pipeline), kept and copied by
// the same inputs apart from the drawn frames.
void draw_object_frame(int angle_x, int angle_y, int angle_z);

// Frees the kept frames.
void forget_object_frames();
