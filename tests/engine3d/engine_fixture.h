// Shared helpers of the engine tests: object files on disk, a render target and a texture.
#pragma once

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/types.h"
#include "engine3d/raster.h"
#include "tools/formats/r3d_writer.h"

namespace engine_test {

// Writes bytes to a file in a folder of the current directory and returns its DOS name. Each
// test names its own file, since tests run in parallel processes.
inline std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    mkdir("engine3d_test_data", 0755);
    const std::string path = "engine3d_test_data/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return "engine3d_test_data\\" + name;
}

inline std::string write_object(const std::string& name, const std::vector<R3dVertex>& vertices,
                                const std::vector<R3dFace>& faces) {
    return write_file(name, encode_r3d(vertices, faces));
}

// The engine's render target and texture for one test, in static storage: the frame cleared
// to 0, texel (u, v) holding a pattern that tells texels apart (never 0, so painted pixels show).
struct Target {
    IndexFrame& frame;
    EnvTexture& texture;

    Target() : frame(frame_storage()), texture(texture_storage()) {
        frame.fill(0);
        for (int v = 0; v < 256; ++v) {
            for (int u = 0; u < 256; ++u) {
                texture[v * 256 + u] = static_cast<uint8_t>(1 + (u * 7 + v * 13) % 255);
            }
        }
        index_frame = &frame;
        env_texture = &texture;
    }
    uint8_t at(int x, int y) const { return frame[y * SCREEN_WIDTH + x]; }
    uint8_t texel(int u, int v) const { return texture[v * 256 + u]; }

    static IndexFrame& frame_storage() {
        static IndexFrame storage;
        return storage;
    }
    static EnvTexture& texture_storage() {
        static EnvTexture storage;
        return storage;
    }
};

// A closed sphere of `radius` whole units around the origin: `rings` bands of `segments`
// quads, each split in two triangles, 2 * rings * segments - 2 * segments faces in all (the
// caps are fans). Corners run so that faces turned to the viewer are the visible ones, and
// file texture coordinates spread over the texture.
struct Sphere {
    std::vector<R3dVertex> vertices;
    std::vector<R3dFace> faces;
};

inline Sphere make_sphere(int radius, int rings, int segments) {
    Sphere s;
    const double pi = 3.14159265358979323846;
    s.vertices.push_back({0, -radius, 0, 64, 1});
    for (int r = 1; r < rings; ++r) {
        const double polar = pi * r / rings;
        for (int k = 0; k < segments; ++k) {
            const double azimuth = 2 * pi * k / segments;
            s.vertices.push_back(
                {static_cast<int32_t>(std::lround(radius * std::sin(polar) * std::cos(azimuth))),
                 static_cast<int32_t>(std::lround(-radius * std::cos(polar))),
                 static_cast<int32_t>(std::lround(radius * std::sin(polar) * std::sin(azimuth))),
                 1 + 127 * k / segments, 1 + 127 * r / rings});
        }
    }
    s.vertices.push_back({0, radius, 0, 64, 128});
    const auto ring = [&](int r, int k) {
        return static_cast<uint16_t>(1 + (r - 1) * segments + k % segments);
    };
    const uint16_t bottom = static_cast<uint16_t>(s.vertices.size() - 1);
    const auto add = [&](uint16_t a, uint16_t b, uint16_t c) {
        // Visible faces need (C - A) x (B - A) to point into the sphere.
        const R3dVertex &va = s.vertices[a], &vb = s.vertices[b], &vc = s.vertices[c];
        const double ab[3] = {double(vb.x - va.x), double(vb.y - va.y), double(vb.z - va.z)};
        const double ac[3] = {double(vc.x - va.x), double(vc.y - va.y), double(vc.z - va.z)};
        const double n[3] = {ac[1] * ab[2] - ac[2] * ab[1], ac[2] * ab[0] - ac[0] * ab[2],
                             ac[0] * ab[1] - ac[1] * ab[0]};
        const double outward =
            n[0] * (va.x + vb.x + vc.x) + n[1] * (va.y + vb.y + vc.y) + n[2] * (va.z + vb.z + vc.z);
        if (outward > 0) std::swap(b, c);
        s.faces.push_back({{a, b, c}});
    };
    for (int k = 0; k < segments; ++k) {
        add(0, ring(1, k), ring(1, k + 1));
        add(bottom, ring(rings - 1, k + 1), ring(rings - 1, k));
    }
    for (int r = 1; r + 1 < rings; ++r) {
        for (int k = 0; k < segments; ++k) {
            add(ring(r, k), ring(r + 1, k), ring(r + 1, k + 1));
            add(ring(r, k), ring(r + 1, k + 1), ring(r, k + 1));
        }
    }
    return s;
}

}  // namespace engine_test
