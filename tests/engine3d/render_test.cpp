#include "engine3d/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/transform.h"
#include "engine3d/visibility.h"
#include "engine_fixture.h"

namespace {

using engine_test::make_sphere;
using engine_test::Target;
using engine_test::write_object;

// Restores the stage flags the tests change.
struct Flags {
    Flags() { set(1, 1, 1, 1300); }
    ~Flags() { set(1, 1, 1, 1300); }
    static void set(int fill, int wire, int envmap, int distance) {
        fill_enabled = fill;
        wire_enabled = wire;
        envmap_enabled = envmap;
        viewer_distance = distance;
    }
};

bool all_zero(const IndexFrame& frame) {
    return std::all_of(frame.begin(), frame.end(), [](uint8_t p) { return p == 0; });
}

// One triangle facing the viewer at depth 0: screen corners (100, 50), (50, 150), (150, 150).
void load_triangle() {
    load_object(write_object("triangle.r3d",
                             {{-305, -254, 0, 9, 9}, {-559, 254, 0, 9, 9}, {-51, 254, 0, 9, 9}},
                             {{{0, 1, 2}}})
                    .c_str());
    build_trig_tables();
}

TEST(DrawFaces, FlagsChooseFillOutlineBothOrNothing) {
    Flags flags;
    Target t;
    load_triangle();
    Flags::set(1, 0, 0, 1300);
    run_object_pipeline(0, 0, 0);
    ASSERT_EQ(scene_object.vertices[0].screen_x, 100);
    ASSERT_EQ(scene_object.vertices[1].screen_y, 150);
    const IndexFrame fill = t.frame;
    EXPECT_EQ(t.at(100, 100), t.texel(16, 16));  // file coordinate 9 is texel 16

    Flags::set(0, 1, 0, 1300);
    run_object_pipeline(0, 0, 0);
    const IndexFrame wire = t.frame;
    EXPECT_EQ(t.at(100, 100), 0);
    t.frame.fill(0);
    blend_line(100, 50, 50, 150, WIRE_COLOUR);
    blend_line(50, 150, 150, 150, WIRE_COLOUR);
    blend_line(150, 150, 100, 50, WIRE_COLOUR);
    EXPECT_EQ(t.frame, wire);

    Flags::set(1, 1, 0, 1300);
    run_object_pipeline(0, 0, 0);
    const IndexFrame both = t.frame;
    t.frame = fill;  // the outline lies over the face's own fill
    blend_line(100, 50, 50, 150, WIRE_COLOUR);
    blend_line(50, 150, 150, 150, WIRE_COLOUR);
    blend_line(150, 150, 100, 50, WIRE_COLOUR);
    EXPECT_EQ(t.frame, both);

    Flags::set(0, 0, 0, 1300);
    t.frame.fill(77);
    run_object_pipeline(0, 0, 0);
    EXPECT_TRUE(all_zero(t.frame));
}

TEST(DrawFaces, AFrameWithNoVisibleFaceStaysClear) {
    Flags flags;
    Target t;
    load_triangle();
    t.frame.fill(5);
    run_object_pipeline(0, 180, 0);  // turned away
    EXPECT_EQ(visible_count, 0);
    EXPECT_TRUE(all_zero(t.frame));
    run_object_pipeline(0, 0, 0);
    Flags::set(1, 1, 1, -10);  // every vertex behind the viewer
    run_object_pipeline(0, 0, 0);
    EXPECT_EQ(visible_count, 0);
    EXPECT_TRUE(all_zero(t.frame));
}

TEST(DrawFaces, TheFartherFaceIsPaintedFirst) {
    Flags flags;
    Flags::set(1, 0, 0, 1300);
    Target t;
    // Two triangles over the same screen area: the listed first is nearer (z = 0) for
    // `near_first`, farther (z = 1300, half the size on screen, so scaled up) otherwise.
    for (bool near_first : {true, false}) {
        SCOPED_TRACE(near_first);
        const R3dVertex near_face[3] = {
            {-305, -254, 0, 1, 1}, {-559, 254, 0, 1, 1}, {-51, 254, 0, 1, 1}};
        const R3dVertex far_face[3] = {
            {-610, -508, 1300, 64, 64}, {-1118, 508, 1300, 64, 64}, {-102, 508, 1300, 64, 64}};
        std::vector<R3dVertex> vertices;
        for (const R3dVertex* face :
             near_first ? std::array{near_face, far_face} : std::array{far_face, near_face}) {
            vertices.insert(vertices.end(), face, face + 3);
        }
        load_object(write_object("overlap.r3d", vertices, {{{0, 1, 2}}, {{3, 4, 5}}}).c_str());
        build_trig_tables();
        run_object_pipeline(0, 0, 0);
        ASSERT_EQ(visible_count, 2);
        EXPECT_EQ(t.at(100, 120), t.texel(0, 0));  // the near face's texture
    }
}

// Rows whose painted pixels do not form one run: a gap inside the object's outline.
int rows_with_gaps(const Target& t) {
    int gaps = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (t.at(x, y) == 0) continue;
            if (first < 0) first = x;
            last = x;
            ++count;
        }
        if (count > 0 && count != last - first + 1) ++gaps;
    }
    return gaps;
}

TEST(DrawFaces, AClosedConvexObjectDrawsNoGapsBetweenFaces) {
    Flags flags;
    Flags::set(1, 0, 1, 700);
    Target t;
    const auto sphere = make_sphere(300, 24, 40);
    load_object(write_object("gapless.r3d", sphere.vertices, sphere.faces).c_str());
    build_trig_tables();
    for (int angle = 0; angle < 360; angle += 7) {
        run_object_pipeline(angle, (angle * 3) % 360, (angle * 5) % 360);
        ASSERT_GT(visible_count, 0);
        int painted = 0;
        for (uint8_t p : t.frame) painted += p != 0;
        ASSERT_GT(painted, 20000) << angle;
        ASSERT_EQ(rows_with_gaps(t), 0) << angle;
    }
}

// Tracing a frame leaves what drawing it leaves for later frames: the faces' texture
// coordinates and the u and v edge tables, frame after frame, with the faces mapped and not,
// near and far, and without touching the picture.
TEST(TraceObjectPipeline, LeavesTheFacesAndEdgeTablesThatDrawingLeaves) {
    Flags flags;
    Target t;
    const auto sphere = make_sphere(300, 12, 20);
    load_object(write_object("traced.r3d", sphere.vertices, sphere.faces).c_str());
    build_trig_tables();
    const int distances[] = {700, 250, 2000, 120};
    for (int frame = 0; frame < 48; ++frame) {
        const int angle = (frame * 23) % 360;
        Flags::set(1, frame % 5 == 0 ? 1 : 0, frame % 3 == 0 ? 0 : 1, distances[frame % 4]);
        FillerState before;
        save_filler_state(before);
        std::vector<Face> faces(scene_object.faces, scene_object.faces + scene_object.face_count);
        run_object_pipeline(angle, angle * 2 % 360, 0);
        FillerState drawn;
        save_filler_state(drawn);
        const std::vector<Face> drawn_faces(scene_object.faces,
                                            scene_object.faces + scene_object.face_count);

        restore_filler_state(before);
        std::copy(faces.begin(), faces.end(), scene_object.faces);
        t.frame.fill(7);
        trace_object_pipeline(angle, angle * 2 % 360, 0);
        EXPECT_TRUE(std::all_of(t.frame.begin(), t.frame.end(), [](uint8_t p) { return p == 7; }));
        for (uint32_t f = 0; f < scene_object.face_count; ++f) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(scene_object.faces[f].tex[k].u, drawn_faces[f].tex[k].u) << frame;
                ASSERT_EQ(scene_object.faces[f].tex[k].v, drawn_faces[f].tex[k].v) << frame;
            }
        }
        for (int r = 0; r < SCREEN_HEIGHT; ++r) {
            ASSERT_EQ(edge_u_first[r], drawn.u_first[r]) << frame << " row " << r;
            ASSERT_EQ(edge_v_first[r], drawn.v_first[r]) << frame << " row " << r;
            ASSERT_EQ(edge_u_second[r], drawn.u_second[r]) << frame << " row " << r;
            ASSERT_EQ(edge_v_second[r], drawn.v_second[r]) << frame << " row " << r;
        }
        restore_filler_state(drawn);
    }
}

}  // namespace
