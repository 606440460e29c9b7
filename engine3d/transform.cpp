#include "engine3d/transform.h"

#include <cmath>
#include <cstdint>

#include "common/stage.h"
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

// (a, b) turned by the angle whose cosine and sine are c and s: a' = c*a - s*b and
// b' = c*b + s*a, each formed in double from the values before the turn and then converted by
// `to` (whole units for positions, float32 for normals).
template <typename T, typename Convert>
void turn(float c, float s, T& a, T& b, Convert to) {
    const T turned_a = to(minus_term(c, a, s, b));
    b = to(plus_term(c, b, s, a));
    a = turned_a;
}

float to_float(double value) {
    return static_cast<float>(value);
}

}  // namespace

int table_angle(int angle) {
    return ((angle % 360) + 360) % 360;
}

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
            turn(cy, sy, x, z, whole);
            turn(cy, sy, nx, nz, to_float);
        }
        if (angle_z > 0) {
            turn(cz, sz, x, y, whole);
            turn(cz, sz, nx, ny, to_float);
        }
        if (angle_x > 0) {
            turn(cx, sx, y, z, whole);
            turn(cx, sx, ny, nz, to_float);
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
