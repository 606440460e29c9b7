// The 3D engine's cost: one whole object frame for spheres of 500, 2000 and 8000 faces, the
// depth sort of their visible faces (whole, and its nearest eighth alone), the triangle filler's
// throughput in pixels per second, and lines whose ends lie far outside.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"
#include "engine3d/visibility.h"
#include "tests/engine3d/engine_fixture.h"

namespace {

// rings and segments giving exactly the face count: 2 * segments * (rings - 1).
void load_sphere(int faces) {
    const int rings = faces == 500 ? 11 : faces == 2000 ? 21 : 51;
    const int segments = faces / (2 * (rings - 1));
    const auto sphere = engine_test::make_sphere(450, rings, segments);
    const std::string name = "sphere" + std::to_string(faces) + ".r3d";
    load_object(engine_test::write_object(name, sphere.vertices, sphere.faces).c_str());
    build_trig_tables();
}

void BM_ObjectFrame(benchmark::State& state) {
    engine_test::Target target;
    load_sphere(static_cast<int>(state.range(0)));
    fill_enabled = wire_enabled = envmap_enabled = 1;
    viewer_distance = 1300;
    int angle = 0;
    for (auto _ : state) {
        run_object_pipeline(angle, angle, angle);
        benchmark::DoNotOptimize(target.frame.data());
        angle = angle + 9 > 359 ? 0 : angle + 9;
    }
    state.counters["faces"] = static_cast<double>(scene_object.face_count);
}
BENCHMARK(BM_ObjectFrame)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// The visible faces of a sphere turned a little each time, in culling order, sorted by depth:
// a sphere's faces share depths in rings, so many keys are equal.
void BM_SortFaces(benchmark::State& state) {
    load_sphere(static_cast<int>(state.range(0)));
    viewer_distance = 1300;
    constexpr int TURNS = 16;
    std::vector<std::vector<int32_t>> culled(TURNS), keys(TURNS);
    for (int t = 0; t < TURNS; ++t) {
        rotate_object(7 * t, 3 * t, 11 * t);
        project_object();
        cull_faces();
        culled[t].assign(visible_faces, visible_faces + visible_count);
        for (int32_t f : culled[t]) keys[t].push_back(depth_key[f]);
    }
    int t = 0;
    int64_t sorted = 0;
    for (auto _ : state) {
        const std::vector<int32_t>& faces = culled[t];
        for (size_t k = 0; k < faces.size(); ++k) depth_key[faces[k]] = keys[t][k];
        std::copy(faces.begin(), faces.end(), visible_faces);
        visible_count = static_cast<int32_t>(faces.size());
        sort_faces();
        benchmark::DoNotOptimize(visible_faces);
        sorted += visible_count;
        t = (t + 1) % TURNS;
    }
    state.SetItemsProcessed(sorted);  // items: faces sorted
}
BENCHMARK(BM_SortFaces)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// The same lists, of which only the nearest eighth is read in depth order (as running ahead
// reads the order until the rows in reach are settled).
void BM_NearestEighthInDepthOrder(benchmark::State& state) {
    load_sphere(static_cast<int>(state.range(0)));
    viewer_distance = 1300;
    rotate_object(7, 3, 11);
    project_object();
    cull_faces();
    const int32_t read = visible_count / 8;
    int64_t faces = 0;
    for (auto _ : state) {
        begin_depth_order();
        for (int32_t k = 0; k < read; ++k) faces += face_in_depth_order(k);
        benchmark::DoNotOptimize(faces);
    }
    state.SetItemsProcessed(state.iterations() * visible_count);  // items: faces ordered
}
BENCHMARK(BM_NearestEighthInDepthOrder)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_FillEnvTriangle(benchmark::State& state) {
    engine_test::Target target;
    fill_env_triangle(10, 5, 315, 40, 120, 198, 0, 0, 255, 30, 60, 255);
    int64_t pixels = 0;
    for (uint8_t p : target.frame) pixels += p != 0;
    for (auto _ : state) {
        fill_env_triangle(10, 5, 315, 40, 120, 198, 0, 0, 255, 30, 60, 255);
        benchmark::DoNotOptimize(target.frame.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);  // items: pixels painted
}
BENCHMARK(BM_FillEnvTriangle);

void BM_BlendLineFarOutside(benchmark::State& state) {
    engine_test::Target target;
    for (auto _ : state) {
        blend_line(-1000000, 20, 1000000, 180, 255);
        blend_line(160, -2000000000, 170, 2000000000, 255);
        benchmark::DoNotOptimize(target.frame.data());
    }
}
BENCHMARK(BM_BlendLineFarOutside);

}  // namespace
