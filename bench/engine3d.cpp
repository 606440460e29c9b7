// The 3D engine's cost: one whole object frame for spheres of 500, 2000 and 8000 faces, the
// triangle filler's throughput in pixels per second, and lines whose ends lie far outside.
#include <benchmark/benchmark.h>

#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"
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
