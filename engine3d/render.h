// The object render pass: sorted visible faces, far to near, filled and/or outlined.
#pragma once

#include <cstdint>

#include "engine3d/raster.h"

constexpr uint8_t WIRE_COLOUR = 255;  // palette index handed to blend_line for every edge

// Paints visible_faces from the farthest (the last position) to the nearest: each face filled
// when fill_enabled is 1, then outlined A->B, B->C, C->A when wire_enabled is 1. Both flags
// are read afresh for every face.
void draw_faces();

// One frame of the object pipeline, as every object scene runs it: clear index_frame to 0,
// rotate_object(angle_x, angle_y, angle_z), project_object, shade_object, cull_faces,
// sort_faces when a face is visible, draw_faces.
void run_object_pipeline(int angle_x, int angle_y, int angle_z);

// Everything run_object_pipeline leaves for later frames, without the picture: the object
// placed as it places it (rotated, projected, the faces mapped, the visible list culled but
// left unsorted, since every frame culls and sorts afresh) and
// the filler's u and v edge tables as its triangles leave them (settle_env_triangle); the x
// tables, which every triangle clears before it reads them, and index_frame are not touched.
// Outlines change nothing but pixels, so none is walked. Returns the rows of the first and of
// the second slot that it wrote.
struct TracedRows {
    EdgeRows first, second;
};
TracedRows trace_object_pipeline(int angle_x, int angle_y, int angle_z);
