// Rotation by table angles, perspective projection and environment-map coordinates.
#pragma once

#include <cstdint>

constexpr int PROJECTION_SCALE = 256;
constexpr int SCREEN_CENTRE_X = 160;
constexpr int SCREEN_CENTRE_Y = 100;
constexpr float ENV_SCALE = 127.0f;
constexpr float TRIG_PI = 3.1415927410125732f;  // the float32 nearest pi, a little above it

extern float cos_table[360];  // indexed by whole degrees
extern float sin_table[360];

void build_trig_tables();

// An angle in whole degrees brought into 0..359, modulo 360.
int table_angle(int angle);

// Rotates every vertex and its normal from the loaded position: about y, then z, then x,
// whatever the argument order; an axis whose angle is 0 is skipped. Angles are whole degrees,
// 0..359; others are brought into that range modulo 360.
void rotate_object(int angle_x, int angle_y, int angle_z);

// screen = centre + 256 * rot / (viewer_distance + rot_z), read viewer_distance once. A vertex
// whose viewer_distance + rot_z is 0 or below is marked behind_viewer instead of divided.
void project_object();

// env_u, env_v from the rotated normal; copied into the faces' tex when envmap_enabled is 1
// (read once, after the last vertex).
void shade_object();
