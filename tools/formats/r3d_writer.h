// Writing R3D object files: the flat little-endian format that load_object reads, laid out in
// engine3d/r3d_format.h (two counts, the vertex entries, the face entries).
//
// x, y, z are whole object units (load_object makes them 16.16, so they must lie in
// -32768..32767); u and v count from 1 at half the EnvTexture's resolution (1 becomes texel 0,
// 128 becomes 254), and only their low 8 bits are read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

struct R3dVertex {
    int32_t x, y, z;  // whole object units
    int32_t u, v;     // texture coordinate, low 8 bits used
};

struct R3dFace {
    uint16_t corner[3];  // indices into the vertex list; the corner order sets the front side
};

// The file's bytes for these vertices and faces.
std::vector<uint8_t> encode_r3d(const std::vector<R3dVertex>& vertices,
                                const std::vector<R3dFace>& faces);

// encode_r3d into `path` (see write_whole_file for a failure).
[[nodiscard]] FileResult write_r3d(const std::string& path, const std::vector<R3dVertex>& vertices,
                                   const std::vector<R3dFace>& faces);
