// Object frames kept for reuse. An object frame (index_frame cleared, then the object rotated,
// projected, ordered and drawn) is decided by the angles, viewer_distance, the three switches,
// the loaded object, the trig tables, env_texture and, while envmap_enabled is not 1, the
// texture coordinates the faces were last given. Nothing else is read, and no interrupt point
// lies inside a frame. The scenes come back to the same inputs again and again (angles run round
// 360 degrees, syncs send the viewer back to the same distances), so every frame drawn is kept
// and a frame whose inputs match a kept one's is copied instead of drawn: the same pixels for a
// copy of 64000 bytes.
#pragma once

// Kept frames at most (64000 bytes each, about 33 MB in all); a new frame then takes the place
// of the one used least recently. The whole presentation comes back to no state that lies
// further back than this.
constexpr int KEPT_OBJECT_FRAMES = 512;

// The pixels run_object_pipeline(angle_x, angle_y, angle_z) draws, into index_frame. A copied
// frame leaves the vertex, face and edge tables as the last drawn frame left them, except the
// faces' texture coordinates: those are brought up to date before a frame that reads them as
// they stand. So a scene that draws its object frames only through this function shows what it
// would show without it.
void draw_object_frame(int angle_x, int angle_y, int angle_z);

// Frees the kept frames.
void forget_object_frames();
