// Back-face culling and the painter's depth order.
#pragma once

#include <cstdint>

#include "engine3d/object.h"

extern int32_t visible_faces[MAX_FACES];  // face indices; the first visible_count are current
extern int32_t visible_count;
extern int32_t depth_key[MAX_FACES];  // by face number: sum of the corners' rot_z

// Keeps the faces whose corners 0, 1, 2 run counter-clockwise on the screen (cross product
// below 0), in table order, with their depth keys. A face with a corner behind the viewer
// (project_object's mark) is left out.
void cull_faces();

// Ascending depth_key, the nearest face first, by one particular quicksort whose handling of
// equal keys is part of the picture: do not swap it for another sort.
void sort_faces();

// The same order a little at a time, for a reader that needs only its nearest faces: after
// begin_depth_order(), face_in_depth_order(k) is the face sort_faces() would leave at
// visible_faces[k], for k from 0 up, one after another. Only the ranges that hold the positions
// asked for are sorted; visible_faces stays in culling order.
void begin_depth_order();
int32_t face_in_depth_order(int32_t k);
