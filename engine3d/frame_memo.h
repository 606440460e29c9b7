// Object frames kept for reuse. The scenes come back to the same inputs again and again
// (angles run round 360 degrees, syncs send the viewer back to the same distances), so every
// frame drawn is kept and a frame whose inputs equal a kept one's is copied instead of drawn.
//
// Exact by construction: ObjectFrameInputs is everything an object frame reads (no interrupt
// point lies inside one), and a copy leaves the engine as drawing the frame would have, in all
// that a later frame reads: index_frame, the faces' texture coordinates (and face_mapping),
// and the filler's edge tables. A frame that may read edge values left by an earlier frame (a
// triangle on column EDGE_EMPTY, see raster.h) depends on more than its inputs: it is drawn
// every time and never kept.
#pragma once

#include <cstdint>

#include "engine3d/transform.h"

// Kept frames at most (64000 bytes of pixels and 4808 of edge tables each, about 35 MB in
// all); a new frame then takes the place of the one used least recently. The whole
// presentation comes back to no state that lies further back than this.
constexpr int KEPT_OBJECT_FRAMES = 512;

// Everything one object frame (index_frame cleared, the object rotated, projected, mapped,
// ordered and drawn) is decided by.
struct ObjectFrameInputs {
    int32_t angle_x, angle_y, angle_z;  // whole degrees, 0..359
    int32_t viewer_distance, wire_enabled, fill_enabled, envmap_enabled;
    uint64_t object;   // object_generation
    uint64_t texture;  // env_texture_generation
    uint64_t trig;     // trig_generation
    // The faces' texture coordinates as the frame finds them, when it reads them as they stand
    // (envmap_enabled not 1); a frame that maps them afresh has MAPPED_AFRESH here.
    FaceMapping faces;
    bool operator==(const ObjectFrameInputs&) const = default;
};

constexpr FaceMapping MAPPED_AFRESH = {0, 0, -2, -2, -2};

// The inputs of run_object_pipeline(angle_x, angle_y, angle_z) as the engine stands now.
ObjectFrameInputs object_frame_inputs(int angle_x, int angle_y, int angle_z);

// Exactly what run_object_pipeline(angle_x, angle_y, angle_z) draws into index_frame and
// leaves behind, copied when a kept frame has the same inputs.
void draw_object_frame(int angle_x, int angle_y, int angle_z);

// Frees the kept frames.
void forget_object_frames();
