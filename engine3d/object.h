// The one loaded 3D object: vertex and face tables filled from an R3D file.
#pragma once

#include <cstdint>

#include "common/result.h"

constexpr int MAX_VERTICES = 11000;
constexpr int MAX_FACES = 11000;

// Object-space coordinates of a file must be whole units that fit the 16.16 format.
constexpr int32_t MIN_COORDINATE = -32768;
constexpr int32_t MAX_COORDINATE = 32767;

struct Vertex {
    int32_t x, y, z;                     // object-space position, 16.16 fixed point
    int32_t screen_x, screen_y;          // projected position in IndexFrame pixels
    int32_t rot_x, rot_y, rot_z;         // rotated position in whole units; rot_z is the depth
    int32_t env_u, env_v;                // environment-map coordinates, 0 and up
    float normal_x, normal_y, normal_z;  // object-space vertex normal
    float rot_normal_x, rot_normal_y, rot_normal_z;  // rotated vertex normal
    // 1 when the last project_object found viewer_distance + rot_z at 0 or below: the vertex
    // has no screen position (screen_x, screen_y hold the centre) and its faces are not drawn.
    int32_t behind_viewer;
};

struct TexCoord {
    uint8_t u, v;  // column and row in the EnvTexture
};

struct Face {
    int32_t vertex[3];                   // vertex-table indices of corners 0, 1, 2
    TexCoord tex[3];                     // texture coordinates of corners 0, 1, 2
    float normal_x, normal_y, normal_z;  // unit face normal, (0, 0, 0) for a face of no area
};

struct SceneObject {
    uint32_t vertex_count;
    uint32_t face_count;
    Vertex vertices[MAX_VERTICES];
    Face faces[MAX_FACES];
};

extern SceneObject scene_object;

// Reads an R3D file (a DOS name) into scene_object and computes its normals. Only the records
// below the new counts change. Fails with cannot_open, or with bad_content for a file outside
// the format (a count above 11000, a corner index not below vertex_count, a coordinate outside
// -32768..32767, or fewer bytes than its counts promise); the text names the file and the
// fault. A file that cannot be opened changes nothing; one outside the format leaves an empty
// object (both counts 0).
FileResult read_object(const char* path);

// read_object for the presentation: a failure ends the program with status 1, silently when
// the file cannot be opened, else with read_object's line on standard error.
void load_object(const char* path);

// Vertex normals as the plain average of the unit normals of the faces that use each vertex
// (not rescaled, so shorter than 1 where the faces disagree). Works on whole-unit positions:
// load_object calls it before it converts them to 16.16.
void compute_normals();
