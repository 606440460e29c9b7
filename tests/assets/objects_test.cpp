// The seven objects, read with the engine's own loader: within the engine's limits, closed
// and wound so the culling keeps the side that faces the viewer, and of a size that fills a
// good part of the screen at the distances and angles the scenes use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"
#include "engine3d/visibility.h"
#include "image/pcx.h"
#include "tests/assets/asset_dir.h"
#include "tests/support/files.h"

namespace {

struct P {
    double x, y, z;
};
P position(uint32_t v) {  // whole units from the loader's 16.16
    const Vertex& p = scene_object.vertices[v];
    return {p.x / 65536.0, p.y / 65536.0, p.z / 65536.0};
}
P front_normal(const Face& f) {  // (B - A) x (C - A): the side the culling shows
    const P a = position(f.vertex[0]), b = position(f.vertex[1]), c = position(f.vertex[2]);
    const P u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

using Objects = AssetFolder;

TEST_F(Objects, EveryFileLoadsWithinTheEngineLimits) {
    for (const char* name : {"sphere", "minicupi", "kukka", "asteroid", "putki", "ratas", "q"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string("data\\") + name + ".r3d";
        load_object(file.c_str());
        EXPECT_GT(scene_object.face_count, 100u);
        EXPECT_LE(scene_object.vertex_count, static_cast<uint32_t>(MAX_VERTICES));
        EXPECT_LE(scene_object.face_count, static_cast<uint32_t>(MAX_FACES));
        EXPECT_EQ(read_bytes(std::string("data/") + name + ".r3d").size(),
                  8 + 20 * scene_object.vertex_count + 6 * scene_object.face_count);
    }
}

// Closed solids: every edge is met once in each direction (the winding agrees across the
// whole surface) and the enclosed volume is positive (the fronts point outwards).
TEST_F(Objects, SolidsAreClosedWithTheirFrontsOutwards) {
    for (const char* name : {"sphere", "minicupi", "kukka", "asteroid", "ratas", "q"}) {
        SCOPED_TRACE(name);
        load_object((std::string("data\\") + name + ".r3d").c_str());
        std::map<std::pair<int, int>, int> edges;
        double volume = 0.0;
        for (uint32_t f = 0; f < scene_object.face_count; ++f) {
            const Face& face = scene_object.faces[f];
            for (int k = 0; k < 3; ++k) ++edges[{face.vertex[k], face.vertex[(k + 1) % 3]}];
            const P a = position(face.vertex[0]);
            const P n = front_normal(face);
            volume += (a.x * n.x + a.y * n.y + a.z * n.z) / 6.0;
        }
        int unpaired = 0;
        for (const auto& [edge, count] : edges)
            unpaired += count != 1 || edges.count({edge.second, edge.first}) == 0;
        EXPECT_EQ(unpaired, 0);
        EXPECT_GT(volume, 0.0);
    }
}

// The tube is seen from inside: its wall faces the axis, its lip faces the viewer.
TEST_F(Objects, TubeFacesItsAxisAndTheViewer) {
    load_object("data\\putki.r3d");
    for (uint32_t f = 0; f < scene_object.face_count; ++f) {
        const Face& face = scene_object.faces[f];
        const P a = position(face.vertex[0]);
        const P n = front_normal(face);
        const double towards_axis = -(a.x * n.x + a.z * n.z);
        ASSERT_TRUE(towards_axis > 0.0 || n.y > 0.0) << f;
    }
}

struct View {
    const char* name;
    int distance;
    int angle_x, angle_y, angle_z;
    int min_extent, max_extent;  // pixels: the larger of the visible width and height
};

// The projected size of the faces the culling keeps.
TEST_F(Objects, ObjectsFillTheScreenAtTheirScenesDistances) {
    const View views[] = {
        {"sphere", 1300, 0, 0, 0, 140, 200},   {"sphere", 1100, 40, 40, 40, 160, 240},
        {"minicupi", 700, 0, 0, 0, 110, 200},  {"minicupi", 700, 30, 60, 20, 120, 240},
        {"kukka", 900, 90, 0, 0, 150, 230},    {"kukka", 900, 90, 45, 60, 100, 230},
        {"asteroid", 1750, 0, 0, 0, 120, 200}, {"asteroid", 1750, 120, 120, 120, 120, 200},
        {"putki", 3700, 270, 0, 0, 50, 120},   {"putki", 700, 270, 0, 0, 200, 2000},
        {"ratas", 400, 90, 0, 0, 150, 220},    {"ratas", 300, 90, 30, 30, 180, 300},
        {"q", 450, 90, 0, 0, 160, 210},        {"q", 450, 90, 0, 60, 160, 210},
    };
    for (const View& v : views) {
        SCOPED_TRACE(std::string(v.name) + " at " + std::to_string(v.distance));
        load_object((std::string("data\\") + v.name + ".r3d").c_str());
        build_trig_tables();
        viewer_distance = v.distance;
        rotate_object(v.angle_x, v.angle_y, v.angle_z);
        project_object();
        cull_faces();
        ASSERT_GT(visible_count, 0);
        int x0 = 1 << 30, x1 = -(1 << 30), y0 = 1 << 30, y1 = -(1 << 30);
        for (int k = 0; k < visible_count; ++k) {
            for (int32_t c : scene_object.faces[visible_faces[k]].vertex) {
                const Vertex& p = scene_object.vertices[c];
                x0 = std::min(x0, p.screen_x), x1 = std::max(x1, p.screen_x);
                y0 = std::min(y0, p.screen_y), y1 = std::max(y1, p.screen_y);
            }
        }
        const int extent = std::max(x1 - x0, y1 - y0);
        EXPECT_GE(extent, v.min_extent);
        EXPECT_LE(extent, v.max_extent);
    }
}

// With the environment map off, the gear and the gauge show their own texture coordinates:
// the middle of the screen shows the middle of their textures, upright for the gauge.
TEST_F(Objects, GearAndGaugeShowTheirTexturesFacingTheViewer) {
    static IndexFrame frame;
    static EnvTexture texture;
    Palette palette;
    const struct {
        const char* object;
        const char* texture;
        int distance;
        double radius, half_thickness;  // object units: texture edge to edge, face to middle
        int inner, outer;               // pixels from the middle that show the flat face
    } cases[] = {{"ratas", "grid", 400, 120.0, 18.0, 30, 62},
                 {"q", "guage", 450, 165.0, 14.0, 16, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        ASSERT_TRUE(read_pcx((std::string("data\\") + c.texture + ".pcx").c_str(), texture.data(),
                             palette.data(), 65536)
                        .ok());
        index_frame = &frame;
        env_texture = &texture;
        load_object((std::string("data\\") + c.object + ".r3d").c_str());
        build_trig_tables();
        viewer_distance = c.distance;
        wire_enabled = 0;
        fill_enabled = 1;
        envmap_enabled = 0;
        frame.fill(0);
        run_object_pipeline(90, 0, 0);
        // A screen point (sx, sy) near the middle shows texel (127 + du, 127 + dv) where the
        // object is flat facing the viewer: compare a few points with the texture.
        int same = 0, total = 0;
        for (int dy = -c.outer; dy <= c.outer; dy += 5) {
            for (int dx = -c.outer; dx <= c.outer; dx += 5) {
                const double r = std::hypot(dx, dy);
                if (r < c.inner || r > c.outer) continue;
                const int sx = 160 + dx, sy = 100 + dy;
                const double scale = 127.0 / c.radius * (c.distance - c.half_thickness) / 256.0;
                const int tu = static_cast<int>(std::lround(127 + dx * scale)) & ~1;
                const int tv = static_cast<int>(std::lround(127 + dy * scale)) & ~1;
                int near = 0;
                for (int du = -2; du <= 2; ++du)
                    for (int dv = -2; dv <= 2; ++dv)
                        near += texture[std::clamp(tv + dv, 0, 255) * 256 +
                                        std::clamp(tu + du, 0, 255)] == frame[sy * 320 + sx];
                same += near > 0;
                ++total;
            }
        }
        EXPECT_GE(same, total * 9 / 10);
    }
    envmap_enabled = 1;
    wire_enabled = 1;
}

}  // namespace
