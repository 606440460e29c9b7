// Numbers of the R3D object format that the loader and the writer share: a flat little-endian
// file of two counts, the vertex entries, then the face entries. Offsets in bytes.
#pragma once

#include <cstddef>

constexpr size_t R3D_VERTEX_COUNT_AT = 0;  // uint32
constexpr size_t R3D_FACE_COUNT_AT = 4;    // uint32
constexpr size_t R3D_COUNTS_BYTES = 8;     // the vertex entries follow

// A vertex entry: x, y, z in whole object units, then the texture coordinates u and v, int32
// each (only the low 8 bits of u and v are read).
constexpr size_t R3D_VERTEX_X_AT = 0;
constexpr size_t R3D_VERTEX_Y_AT = 4;
constexpr size_t R3D_VERTEX_Z_AT = 8;
constexpr size_t R3D_VERTEX_U_AT = 12;
constexpr size_t R3D_VERTEX_V_AT = 16;
constexpr size_t R3D_VERTEX_BYTES = 20;

// A face entry: three uint16 corner indices into the vertex list.
constexpr size_t R3D_FACE_BYTES = 6;
