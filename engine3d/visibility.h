// Back-face culling and the painter's depth order.
#pragma once

#include <cstdint>

#include "engine3d/object.h"

extern int32_t visible_faces[MAX_FACES];  // face indices; the first visible_count are current
extern int32_t visible_count;
extern int32_t depth_key[MAX_FACES];      // by face number: sum of the corners' rot_z

void cull_faces();
void sort_faces();  // ascending depth_key, the nearest face first
