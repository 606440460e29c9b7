// The one loaded 3D object: vertex and face tables filled from an R3D file.
#pragma once

#include <cstdint>

constexpr int MAX_VERTICES = 11000;
constexpr int MAX_FACES = 11000;

struct Vertex {
    int32_t x, y, z;                  // object-space position, 16.16 fixed point
    int32_t screen_x, screen_y;       // projected position in IndexFrame pixels
    int32_t rot_x, rot_y, rot_z;      // rotated position in whole units; rot_z is the depth
    int32_t env_u, env_v;             // environment-map coordinates, 0 and up
    float normal_x, normal_y, normal_z;              // object-space vertex normal
    float rot_normal_x, rot_normal_y, rot_normal_z;  // rotated vertex normal
};

struct TexCoord {
    uint8_t u, v;  // column and row in the EnvTexture
};

struct Face {
    int32_t vertex[3];      // vertex-table indices of corners 0, 1, 2
    TexCoord tex[3];        // texture coordinates of corners 0, 1, 2
    float normal_x, normal_y, normal_z;  // unit face normal, (0, 0, 0) for a face of no area
};

struct SceneObject {
    uint32_t vertex_count;
    uint32_t face_count;
    Vertex vertices[MAX_VERTICES];
    Face faces[MAX_FACES];
};

extern SceneObject scene_object;

// Reads an R3D file (a DOS name) into scene_object and computes its normals. A file that
// cannot be opened ends the program with status 1 and no message.
void load_object(const char* path);
void compute_normals();
