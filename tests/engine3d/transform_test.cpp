#include "engine3d/transform.h"

#include <gtest/gtest.h>

#include <random>

#include "common/stage.h"
#include "engine3d/object.h"
#include "engine_fixture.h"

namespace {

// Puts one vertex at a whole-unit position with a normal, as load_object leaves it.
void set_vertex(int i, int x, int y, int z, float nx = 0, float ny = 0, float nz = 0) {
    Vertex& v = scene_object.vertices[i];
    v.x = x * 65536;
    v.y = y * 65536;
    v.z = z * 65536;
    v.normal_x = nx;
    v.normal_y = ny;
    v.normal_z = nz;
}

TEST(TrigTables, FollowTheFloat32PiAtTheQuarterTurns) {
    build_trig_tables();
    EXPECT_EQ(cos_table[0], 1.0f);
    EXPECT_EQ(sin_table[0], 0.0f);
    EXPECT_EQ(cos_table[90], -4.371139e-08f);
    EXPECT_EQ(sin_table[90], 1.0f);
    EXPECT_EQ(cos_table[180], -1.0f);
    EXPECT_EQ(sin_table[180], -8.742278e-08f);
    EXPECT_EQ(cos_table[270], 1.3113417e-07f);
    EXPECT_EQ(sin_table[270], -1.0f);
}

TEST(RotateObject, AllAnglesZeroIsTheIdentity) {
    build_trig_tables();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-32768, 32767);
    std::uniform_real_distribution<float> component(-1, 1);
    scene_object.vertex_count = 500;
    for (int i = 0; i < 500; ++i) {
        set_vertex(i, coordinate(random), coordinate(random), coordinate(random), component(random),
                   component(random), component(random));
    }
    rotate_object(0, 0, 0);
    for (int i = 0; i < 500; ++i) {
        const Vertex& v = scene_object.vertices[i];
        ASSERT_EQ(v.rot_x * 65536, v.x);
        ASSERT_EQ(v.rot_y * 65536, v.y);
        ASSERT_EQ(v.rot_z * 65536, v.z);
        ASSERT_EQ(v.rot_normal_x, v.normal_x);
        ASSERT_EQ(v.rot_normal_y, v.normal_y);
        ASSERT_EQ(v.rot_normal_z, v.normal_z);
    }
}

// The table values and the truncation after every axis decide the results.
TEST(RotateObject, TruncatesAfterEachAxisInTheOrderYZX) {
    build_trig_tables();
    struct Case {
        int x, y, z, angle_x, angle_y, angle_z;
        int rot_x, rot_y, rot_z;
    };
    const Case cases[] = {
        {100, 0, 5, 0, 90, 0, -5, 0, 99},  // not 100: cos_table[90] is slightly negative
        {100, 0, 0, 0, 180, 0, -100, 0, 0},
        {0, 100, 0, 0, 0, 90, -100, 0, 0},
        {0, 0, 100, 90, 0, 0, 0, -100, 0},
        {-7, 3, 11, 0, 0, 0, -7, 3, 11},
        // y by 90 gives (x, z) = (-5, 99); z by 90 then (x, y) = (0, -5); x by 90 then
        // y = trunc(cos90 * -5 - 99) = trunc(-98.9999998) = -98, z = trunc(cos90 * 99 - 5) = -5.
        {100, 0, 5, 90, 90, 90, 0, -98, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z << " by " << c.angle_x
                                        << "," << c.angle_y << "," << c.angle_z);
        scene_object.vertex_count = 1;
        set_vertex(0, c.x, c.y, c.z);
        rotate_object(c.angle_x, c.angle_y, c.angle_z);
        const Vertex& v = scene_object.vertices[0];
        EXPECT_EQ(v.rot_x, c.rot_x);
        EXPECT_EQ(v.rot_y, c.rot_y);
        EXPECT_EQ(v.rot_z, c.rot_z);
    }
}

TEST(RotateObject, NormalsTurnWithTheTablesAndStayFloat32) {
    build_trig_tables();
    scene_object.vertex_count = 1;
    set_vertex(0, 0, 0, 0, 1.0f, 0.0f, 0.0f);
    rotate_object(0, 90, 0);
    const Vertex& v = scene_object.vertices[0];
    EXPECT_EQ(v.rot_normal_x, cos_table[90]);
    EXPECT_EQ(v.rot_normal_y, 0.0f);
    EXPECT_EQ(v.rot_normal_z, 1.0f);
}

TEST(RotateObject, AnglesOutsideTheTableAreTakenModulo360) {
    build_trig_tables();
    scene_object.vertex_count = 1;
    set_vertex(0, 100, 0, 5);
    rotate_object(360, 450, -360);
    EXPECT_EQ(scene_object.vertices[0].rot_x, -5);
    EXPECT_EQ(scene_object.vertices[0].rot_z, 99);
}

TEST(ProjectObject, DividesByViewerDistancePlusDepthTruncatingTowardZero) {
    struct Case {
        int rot_x, rot_y, rot_z, distance;
        int screen_x, screen_y;
    };
    const Case cases[] = {
        {100, -50, 0, 1300, 179, 91},  // -12800 / 1300 = -9.85 -> -9
        {0, 0, 5000, 1300, 160, 100},
        {0, 0, -1299, 1300, 160, 100},
        {-3, 2, -1299, 1300, 160 - 768, 100 + 512},
        {1000, 1000, 0, 700, 160 + 365, 100 + 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rot_x << "," << c.rot_y << "," << c.rot_z);
        scene_object.vertex_count = 1;
        Vertex& v = scene_object.vertices[0];
        v.rot_x = c.rot_x;
        v.rot_y = c.rot_y;
        v.rot_z = c.rot_z;
        viewer_distance = c.distance;
        project_object();
        EXPECT_EQ(v.screen_x, c.screen_x);
        EXPECT_EQ(v.screen_y, c.screen_y);
        EXPECT_EQ(v.behind_viewer, 0);
    }
    viewer_distance = 1300;
}

TEST(ProjectObject, VerticesAtOrBehindTheViewerAreMarkedNotDivided) {
    scene_object.vertex_count = 3;
    const int depths[] = {-1300, -1301, -1299};
    for (int i = 0; i < 3; ++i) {
        scene_object.vertices[i].rot_x = 50;
        scene_object.vertices[i].rot_y = 50;
        scene_object.vertices[i].rot_z = depths[i];
    }
    viewer_distance = 1300;
    project_object();
    EXPECT_EQ(scene_object.vertices[0].behind_viewer, 1);
    EXPECT_EQ(scene_object.vertices[1].behind_viewer, 1);
    EXPECT_EQ(scene_object.vertices[2].behind_viewer, 0);
    EXPECT_EQ(scene_object.vertices[2].screen_x, 160 + 12800);
}

TEST(ShadeObject, EnvironmentCoordinatesFromTheRotatedNormal) {
    struct Case {
        float nx, ny, nz;
        int u, v;
    };
    const Case cases[] = {
        {1, 0, 0, 254, 127},       {-1, 0, 0, 0, 127}, {0, 0, 1, 127, 127},
        {0, 1, 0, 127, 254},       {0, -1, 0, 127, 0}, {0.5f, -0.5f, 0, 190, 63},
        {-0.3f, 0.3f, 0, 88, 165},  // 127 - 38.1 = 88.9 -> 88; 127 + 38.1 = 165.1 -> 165
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "," << c.ny << "," << c.nz);
        scene_object.vertex_count = 1;
        scene_object.face_count = 0;
        Vertex& v = scene_object.vertices[0];
        v.rot_normal_x = c.nx;
        v.rot_normal_y = c.ny;
        v.rot_normal_z = c.nz;
        shade_object();
        EXPECT_EQ(v.env_u, c.u);
        EXPECT_EQ(v.env_v, c.v);
    }
}

TEST(ShadeObject, FacesTakeTheCoordinatesOnlyWhileEnvmapIsEnabled) {
    scene_object.vertex_count = 2;
    scene_object.face_count = 1;
    scene_object.vertices[0].rot_normal_x = 1;
    scene_object.vertices[0].rot_normal_y = 0;
    scene_object.vertices[1].rot_normal_x = 0;
    scene_object.vertices[1].rot_normal_y = -1;
    Face& face = scene_object.faces[0];
    face.vertex[0] = 0;
    face.vertex[1] = 1;
    face.vertex[2] = 0;
    face.tex[0] = face.tex[1] = face.tex[2] = {9, 9};

    envmap_enabled = 0;
    shade_object();
    EXPECT_EQ(face.tex[1].u, 9);
    EXPECT_EQ(face.tex[1].v, 9);
    EXPECT_EQ(scene_object.vertices[1].env_v, 0);  // vertices are shaded either way

    envmap_enabled = 1;
    shade_object();
    EXPECT_EQ(face.tex[0].u, 254);
    EXPECT_EQ(face.tex[0].v, 127);
    EXPECT_EQ(face.tex[1].u, 127);
    EXPECT_EQ(face.tex[1].v, 0);
    EXPECT_EQ(face.tex[2].u, 254);
}

}  // namespace
