// Rotation by table angles, perspective projection and environment-map coordinates.
#pragma once

constexpr int PROJECTION_SCALE = 256;
constexpr int SCREEN_CENTRE_X = 160;
constexpr int SCREEN_CENTRE_Y = 100;
constexpr float ENV_SCALE = 127.0f;
constexpr float TRIG_PI = 3.1415927410125732f;  // the float32 nearest pi, a little above it

extern float cos_table[360];  // indexed by whole degrees
extern float sin_table[360];

void build_trig_tables();
void rotate_object(int angle_x, int angle_y, int angle_z);  // degrees 0..359; y, then z, then x
void project_object();  // reads viewer_distance once
void shade_object();    // reads envmap_enabled once, after the last vertex
