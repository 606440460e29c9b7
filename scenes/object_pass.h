// The steps that every object scene shares: the angle step, the cleared render target, the
// object render pass, and the busy wait for a row.
#pragma once

// Adds `step` (degrees) to `angle`; a result above 359 becomes 0, not the result minus 360, so
// a step that crosses 360 loses its excess.
int step_angle(int angle, int step);

// Fills all 64000 bytes of index_frame with index 0.
void clear_index_frame();

// project_object, shade_object and cull_faces, then sort_faces only when a face is visible.
// The tube scene moves the viewer between this and draw_faces.
void project_and_order_faces();

// The whole render pass after the rotation: project_and_order_faces, then draw_faces.
void render_object();

// Polls the song position, at least once, until song_row is `row` or more. Draws nothing.
void wait_for_row(int row);
