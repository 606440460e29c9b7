#include "engine3d/frame_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/pictures.h"
#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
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

void load_sphere() {
    load("memo_a.r3d", 300);
}

// What a frame leaves that a later frame can read: the picture, the faces' texture
// coordinates and the filler's edge tables.
struct EngineState {
    IndexFrame frame;
    std::vector<uint8_t> tex;
    FillerState filler;

    bool operator==(const EngineState& other) const {
        return frame == other.frame && tex == other.tex &&
               std::memcmp(&filler, &other.filler, sizeof filler) == 0;
    }
};

EngineState engine_state(const IndexFrame& frame) {
    EngineState state{frame, {}, {}};
    for (uint32_t j = 0; j < scene_object.face_count; ++j) {
        for (const TexCoord& t : scene_object.faces[j].tex) {
            state.tex.push_back(t.u);
            state.tex.push_back(t.v);
        }
    }
    save_filler_state(state.filler);
    return state;
}

// The engine after each frame of `steps`, drawn afresh every time or through the kept frames
// (with `skipped`, pictures skipped). All runs start from the same filler state.
std::vector<EngineState> run(const std::vector<Step>& steps, bool keep, void (*load_first)(),
                             bool skipped = false) {
    Target t;
    forget_object_frames();
    static FillerState start;
    static bool saved = false;
    if (!saved) save_filler_state(start);
    saved = true;
    restore_filler_state(start);
    load_first();
    std::vector<EngineState> states;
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
            pictures_skipped = skipped;
            draw_object_frame(s.angle_x, s.angle_y, s.angle_z);
            pictures_skipped = false;
        } else {
            run_object_pipeline(s.angle_x, s.angle_y, s.angle_z);
        }
        states.push_back(engine_state(t.frame));
    }
    forget_object_frames();
    viewer_distance = 1300;
    wire_enabled = fill_enabled = envmap_enabled = 1;
    return states;
}

void expect_same_frames(const std::vector<Step>& steps, void (*load_first)() = load_sphere) {
    const std::vector<EngineState> drawn = run(steps, false, load_first);
    const std::vector<EngineState> kept = run(steps, true, load_first);
    ASSERT_EQ(drawn.size(), kept.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_TRUE(drawn[i].frame == kept[i].frame) << "pixels of frame " << i;
        EXPECT_TRUE(drawn[i] == kept[i]) << "engine after frame " << i;
    }
}

// With pictures skipped, each frame leaves what drawing it leaves for later frames (the faces'
// texture coordinates, the u and v edge tables; the x tables are cleared before they are read),
// traced or copied from a traced frame, and paints nothing.
void expect_same_traces(const std::vector<Step>& steps, void (*load_first)() = load_sphere) {
    const std::vector<EngineState> drawn = run(steps, false, load_first);
    const std::vector<EngineState> traced = run(steps, true, load_first, true);
    ASSERT_EQ(drawn.size(), traced.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].tex, traced[i].tex) << "faces after frame " << i;
        const FillerState& a = drawn[i].filler;
        const FillerState& b = traced[i].filler;
        EXPECT_TRUE(std::equal(a.u_first, a.u_first + SCREEN_HEIGHT, b.u_first) &&
                    std::equal(a.v_first, a.v_first + SCREEN_HEIGHT, b.v_first) &&
                    std::equal(a.u_second, a.u_second + SCREEN_HEIGHT, b.u_second) &&
                    std::equal(a.v_second, a.v_second + SCREEN_HEIGHT, b.v_second))
            << "u and v tables after frame " << i;
        EXPECT_TRUE(std::all_of(traced[i].frame.begin(), traced[i].frame.end(),
                                [](uint8_t p) { return p == 0; }))
            << "painted in frame " << i;
    }
}

// One face with two corners far to the right: at distance 256 they project onto column 4095
// (EDGE_EMPTY), the edge between them crosses rows 50..149 there and is taken for an empty
// slot, and the spans read the second slot's u and v as the previous triangle left them. Here
// that triangle belongs to an earlier frame: the frame at distance 257 angle 0, which is
// copied the second time, must leave the edge tables as drawing it would, or the last frame
// shows the values of the frame at angle 180 (180 pixels differ).
void load_far_corner() {
    load_object(write_object("far_corner.r3d",
                             {{3935, 50, 0, 1, 1}, {3935, -50, 0, 1, 1}, {-60, 50, 0, 101, 1}},
                             {{{0, 1, 2}}})
                    .c_str());
    build_trig_tables();
}

// Every frame is the one the plain pipeline draws: repeats (which are copied), a frame that
// reads the faces' texture coordinates as they stand after a copied frame mapped them (so they
// must be those of the copied frame, not of the last frame drawn), a new texture, another object,
// and each input that decides the pixels changed on its own.
const std::vector<Step> CHANGES = {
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
};

TEST(DrawObjectFrame, ShowsWhatThePipelineDrawsWhateverChanges) {
    expect_same_frames(CHANGES);
}

TEST(DrawObjectFrame, SkippingPicturesLeavesWhatDrawingLeavesForLaterFrames) {
    expect_same_traces(CHANGES);
    expect_same_traces({{0, 0, 0, 257, 0, 1, 0},
                        {0, 0, 180, 257, 0, 1, 0},
                        {0, 0, 0, 257, 0, 1, 0},
                        {0, 0, 0, 256, 0, 1, 0},
                        {0, 0, 180, 257, 0, 1, 0}},
                       load_far_corner);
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

TEST(DrawObjectFrame, ACopiedFrameLeavesTheEdgeTablesAsDrawingItWould) {
    expect_same_frames({{0, 0, 0, 257, 0, 1, 0},
                        {0, 0, 180, 257, 0, 1, 0},
                        {0, 0, 0, 257, 0, 1, 0},  // copied
                        {0, 0, 0, 256, 0, 1, 0},  // reads edge values left before it
                        {0, 0, 0, 256, 0, 1, 0},  // drawn again, never kept
                        {0, 0, 180, 257, 0, 1, 0}},
                       load_far_corner);
}

// Data written straight into the tables, with no call that a cache could hear of: the frame
// drawn next at the same angles is drawn afresh from the new data, not copied from the kept
// one (a texel near the middle of the texture: about a third of the sphere's pixels change).
TEST(DrawObjectFrame, DataWrittenStraightIntoTheTablesIsDrawnAfresh) {
    const struct {
        const char* what;
        int envmap;
        void (*write)(Target&);
    } cases[] = {
        {"texels", 1,
         [](Target& t) {
             for (int i = 0; i < ENV_TEXTURE_SIZE; i += 2) t.texture[i] ^= 0x55;
         }},
        {"one texel", 1, [](Target& t) { t.texture[127 * 256 + 127] ^= 0xFF; }},
        {"a vertex position", 1, [](Target&) { scene_object.vertices[5].x += 40 * 65536; }},
        {"a trig table entry", 1, [](Target&) { sin_table[20] = 0.5f; }},
        {"the faces' texture coordinates, read as they stand", 0,
         [](Target&) {
             for (uint32_t j = 0; j < scene_object.face_count; ++j) {
                 scene_object.faces[j].tex[0].u ^= 0x40;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Target t;
        forget_object_frames();
        load_sphere();
        envmap_enabled = c.envmap;
        viewer_distance = 700;
        draw_object_frame(10, 20, 30);
        const IndexFrame before = t.frame;
        c.write(t);
        draw_object_frame(10, 20, 30);
        const IndexFrame kept = t.frame;
        run_object_pipeline(10, 20, 30);
        EXPECT_FALSE(t.frame == before) << "the change shows nowhere: no test";
        EXPECT_TRUE(kept == t.frame) << "the frame was copied from the old data";
        forget_object_frames();
        envmap_enabled = 1;
        viewer_distance = 1300;
    }
}

// The inputs hold the data's values, not the history of their writes: the same data loaded
// again are the same inputs (so its kept frames serve again), other data are other inputs.
TEST(DrawObjectFrame, InputsFollowTheDataNotTheirLoads) {
    Target t;
    load_sphere();
    const ObjectFrameInputs first = object_frame_inputs(10, 20, 390);
    EXPECT_EQ(first.angle_z, 30);
    EXPECT_EQ(first.faces, 0u);  // mapped afresh
    build_trig_tables();
    load_sphere();
    EXPECT_TRUE(object_frame_inputs(10, 20, 30) == first);

    load("memo_b.r3d", 250);
    EXPECT_NE(object_frame_inputs(10, 20, 30).object, first.object);
    load_sphere();
    t.texture[0] ^= 1;
    EXPECT_NE(object_frame_inputs(10, 20, 30).texture, first.texture);
    t.texture[0] ^= 1;
    cos_table[359] = -cos_table[359];
    EXPECT_NE(object_frame_inputs(10, 20, 30).trig, first.trig);
    build_trig_tables();
    EXPECT_TRUE(object_frame_inputs(10, 20, 30) == first);

    // Faces read as they stand: their file's coordinates, then those a mapping left.
    envmap_enabled = 0;
    const uint64_t from_file = object_frame_inputs(0, 0, 0).faces;
    envmap_enabled = 1;
    run_object_pipeline(10, 20, 30);
    envmap_enabled = 0;
    EXPECT_NE(object_frame_inputs(0, 0, 0).faces, from_file);
    envmap_enabled = 1;
}

}  // namespace
