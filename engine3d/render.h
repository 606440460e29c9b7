// The object render pass: sorted visible faces, far to near, filled and/or outlined.
#pragma once

#include <cstdint>

constexpr uint8_t WIRE_COLOUR = 255;

void draw_faces();  // reads fill_enabled and wire_enabled afresh for every face
