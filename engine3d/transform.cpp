#include "engine3d/transform.h"

#include <cmath>
#include <cstdint>

#include "core/stage.h"
#include "engine3d/object.h"

float cos_table[360];
float sin_table[360];

namespace {

// Rotation products, formed in double from float32 table values: c*p - s*q and c*p + s*q.
double minus_term(float c, double p, float s, double q) {
    return static_cast<double>(c) * p - static_cast<double>(s) * q;
}

double plus_term(float c, double p, float s, double q) {
    return static_cast<double>(c) * p + static_cast<double>(s) * q;
}

// Whole units after a rotation step: truncated toward zero. Positions stay below 2^17 in
// magnitude, far inside int32.
int32_t whole(double value) {
    return static_cast<int32_t>(value);
}

int table_angle(int angle) {
    return ((angle % 360) + 360) % 360;
}

}  // namespace

void build_trig_tables() {
    for (int i = 0; i < 360; ++i) {
        const double radians = i * static_cast<double>(TRIG_PI) / 180.0;
        cos_table[i] = static_cast<float>(std::cos(radians));
        sin_table[i] = static_cast<float>(std::sin(radians));
    }
}

void rotate_object(int angle_x, int angle_y, int angle_z) {
    angle_x = table_angle(angle_x);
    angle_y = table_angle(angle_y);
    angle_z = table_angle(angle_z);
    const float cy = cos_table[angle_y], sy = sin_table[angle_y];
    const float cz = cos_table[angle_z], sz = sin_table[angle_z];
    const float cx = cos_table[angle_x], sx = sin_table[angle_x];

    for (uint32_t i = 0; i < scene_object.vertex_count; ++i) {
        Vertex& v = scene_object.vertices[i];
        // 16.16 to whole units, truncating toward zero (C++ division does).
        int32_t x = v.x / 65536, y = v.y / 65536, z = v.z / 65536;
        float nx = v.normal_x, ny = v.normal_y, nz = v.normal_z;
        if (angle_y > 0) {
            const int32_t rx = whole(minus_term(cy, x, sy, z));
            z = whole(plus_term(cy, z, sy, x));
            x = rx;
            const float rnx = static_cast<float>(minus_term(cy, nx, sy, nz));
            nz = static_cast<float>(plus_term(cy, nz, sy, nx));
            nx = rnx;
        }
        if (angle_z > 0) {
            const int32_t rx = whole(minus_term(cz, x, sz, y));
            y = whole(plus_term(cz, y, sz, x));
            x = rx;
            const float rnx = static_cast<float>(minus_term(cz, nx, sz, ny));
            ny = static_cast<float>(plus_term(cz, ny, sz, nx));
            nx = rnx;
        }
        if (angle_x > 0) {
            const int32_t ry = whole(minus_term(cx, y, sx, z));
            z = whole(plus_term(cx, z, sx, y));
            y = ry;
            const float rny = static_cast<float>(minus_term(cx, ny, sx, nz));
            nz = static_cast<float>(plus_term(cx, nz, sx, ny));
            ny = rny;
        }
        v.rot_x = x;
        v.rot_y = y;
        v.rot_z = z;
        v.rot_normal_x = nx;
        v.rot_normal_y = ny;
        v.rot_normal_z = nz;
    }
}

void project_object() {
    const int64_t distance = viewer_distance;
    for (uint32_t i = 0; i < scene_object.vertex_count; ++i) {
        Vertex& v = scene_object.vertices[i];
        // Formed in 64 bits so that no viewer distance can overflow the sum; the products
        // 256 * rot (below 2^25) and the quotients are those of 32-bit arithmetic, truncating
        // toward zero.
        const int64_t depth = distance + v.rot_z;
        if (depth <= 0) {
            // Dividing would fail at 0 and mirror the vertex through the centre below it.
            v.behind_viewer = 1;
            v.screen_x = SCREEN_CENTRE_X;
            v.screen_y = SCREEN_CENTRE_Y;
            continue;
        }
        v.behind_viewer = 0;
        v.screen_x =
            static_cast<int32_t>(SCREEN_CENTRE_X + PROJECTION_SCALE * int64_t{v.rot_x} / depth);
        v.screen_y =
            static_cast<int32_t>(SCREEN_CENTRE_Y + PROJECTION_SCALE * int64_t{v.rot_y} / depth);
    }
}

void shade_object() {
    for (uint32_t i = 0; i < scene_object.vertex_count; ++i) {
        Vertex& v = scene_object.vertices[i];
        // Truncating toward zero, then no value below 0; normals are at most unit length, so
        // the results lie in 0..254 and a zero normal gives the texture centre (127, 127).
        const int32_t u =
            static_cast<int32_t>(static_cast<double>(ENV_SCALE) * v.rot_normal_x + ENV_SCALE);
        const int32_t w =
            static_cast<int32_t>(static_cast<double>(ENV_SCALE) * v.rot_normal_y + ENV_SCALE);
        v.env_u = u < 0 ? 0 : u;
        v.env_v = w < 0 ? 0 : w;
    }
    if (envmap_enabled != 1) return;
    for (uint32_t j = 0; j < scene_object.face_count; ++j) {
        Face& face = scene_object.faces[j];
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = scene_object.vertices[face.vertex[k]];
            face.tex[k] = {static_cast<uint8_t>(v.env_u), static_cast<uint8_t>(v.env_v)};
        }
    }
}
