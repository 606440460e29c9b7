// The steps that every object scene shares besides drawing the object (engine3d/frame_memo.h):
// the angle step, the frame shown over an overlay, and the busy wait for a row.
#pragma once

#include "display/display.h"

// Adds `step` (degrees) to `angle`; a result above 359 becomes 0, not the result minus 360, so
// a step that crosses 360 loses its excess.
int step_angle(int angle, int step);

// The rendered object shown: index_frame through env_palette into converted_frame, added onto
// `overlay` in `order`, presented, and the song position read.
void show_object_frame(const HiColorImage& overlay, PixelOrder order);

// Polls the song position, at least once, until song_row is `row` or more. Draws nothing.
void wait_for_row(int row);
