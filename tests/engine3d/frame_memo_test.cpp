#include "engine3d/frame_memo.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"
#include "engine_fixture.h"

namespace {

using engine_test::make_sphere;
using engine_test::Target;
using engine_test::write_object;

// One frame of a scripted run, with what changes before it.
struct Step {
    int angle_x, angle_y, angle_z;
    int distance, wire, fill, envmap;
    enum Change { none, texture, other_object } change = none;
};

void load(const char* name, int radius) {
    const auto sphere = make_sphere(radius, 12, 20);
    load_object(write_object(name, sphere.vertices, sphere.faces).c_str());
    build_trig_tables();
}

// The frames of `steps`, drawn afresh every time or through the kept frames.
std::vector<IndexFrame> run(const std::vector<Step>& steps, bool keep) {
    Target t;
    forget_object_frames();
    load("memo_a.r3d", 300);
    std::vector<IndexFrame> frames;
    for (const Step& s : steps) {
        if (s.change == Step::texture) {
            for (uint8_t& texel : t.texture) texel = static_cast<uint8_t>(texel * 3 + 1);
        }
        if (s.change == Step::other_object) load("memo_b.r3d", 250);
        viewer_distance = s.distance;
        wire_enabled = s.wire;
        fill_enabled = s.fill;
        envmap_enabled = s.envmap;
        if (keep) {
            draw_object_frame(s.angle_x, s.angle_y, s.angle_z);
        } else {
            run_object_pipeline(s.angle_x, s.angle_y, s.angle_z);
        }
        frames.push_back(t.frame);
    }
    forget_object_frames();
    viewer_distance = 1300;
    wire_enabled = fill_enabled = envmap_enabled = 1;
    return frames;
}

void expect_same_frames(const std::vector<Step>& steps) {
    const std::vector<IndexFrame> drawn = run(steps, false);
    const std::vector<IndexFrame> kept = run(steps, true);
    ASSERT_EQ(drawn.size(), kept.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_TRUE(drawn[i] == kept[i]) << "frame " << i;
    }
}

// Every frame is the one the plain pipeline draws: repeats (which are copied), a frame that
// reads the faces' texture coordinates as they stand after a copied frame mapped them (so they
// must be those of the copied frame, not of the last frame drawn), a new texture, another object,
// and each input that decides the pixels changed on its own.
TEST(DrawObjectFrame, ShowsWhatThePipelineDrawsWhateverChanges) {
    expect_same_frames({
        {10, 20, 30, 700, 0, 1, 1},
        {50, 60, 70, 700, 0, 1, 1},
        {10, 20, 30, 700, 0, 1, 1},     // copied: maps the faces for angles 10, 20, 30
        {80, 10, 40, 700, 0, 1, 0},     // reads them as the copied frame left them
        {80, 10, 40, 700, 0, 1, 0},     // copied
        {50, 60, 70, 700, 0, 1, 0},     // the faces keep the mapping of 10, 20, 30
        {370, -340, 30, 700, 0, 1, 1},  // the same angles as 10, 20, 30
        {10, 20, 30, 900, 0, 1, 1},
        {10, 20, 30, 700, 1, 1, 1},
        {10, 20, 30, 700, 1, 0, 1},
        {10, 20, 30, 700, 0, 1, 1, Step::texture},
        {80, 10, 40, 700, 0, 1, 0, Step::other_object},  // its faces as its file gave them
        {10, 20, 30, 700, 0, 1, 1},
    });
}

// More different frames than are kept, then the earliest again: a frame that made room is drawn
// afresh, and no key is left pointing at a frame that took another's place.
TEST(DrawObjectFrame, MoreFramesThanAreKeptStillShowTheirOwnPixels) {
    std::vector<Step> steps;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < KEPT_OBJECT_FRAMES + 40; i += round == 0 ? 1 : 7) {
            steps.push_back({i % 360, (i * 7) % 360, 0, 600 + i / 360 * 50, 0, 1, 1});
        }
    }
    expect_same_frames(steps);
}

}  // namespace
