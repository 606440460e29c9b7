/*
 * Checks load_object and read_object against object files written through the shared fixture. Each
 * test writes its own file with encode_r3d, loads it by its DOS name, and reads the result back
 * from the global scene_object. The tests cover how file positions become 16.16 values, how file
 * texture coordinates become texels, how face and vertex normals are built, and that a load
 * replaces the counts of the one before. They also cover how unopenable or malformed files end the
 * program, or come back from read_object as a FileResult. Every test loads its own file before it
 * checks scene_object.
 */
#include "engine3d/object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace {

using engine_test::write_file;
using engine_test::write_object;

// The numbers show a shift by 16 bits: 1 becomes 65536. The file's ends, -32768 and 32767, reach
// INT32_MIN and 32767 * 65536, so the whole 16-bit range fits a 16.16 int32 without overflow.
TEST(LoadObject, ReadsCountsPositionsIn16_16AndFaceCorners) {
    load_object(write_object("plain.r3d",
                             {{1, -2, 3, 1, 1}, {-32768, 32767, 0, 1, 1}, {0, 0, 5, 1, 1}},
                             {{{0, 1, 2}}, {{2, 2, 1}}})
                    .c_str());
    ASSERT_EQ(scene_object.vertex_count, 3u);
    ASSERT_EQ(scene_object.face_count, 2u);
    const Vertex& v0 = scene_object.vertices[0];
    EXPECT_EQ(v0.x, 65536);
    EXPECT_EQ(v0.y, -2 * 65536);
    EXPECT_EQ(v0.z, 3 * 65536);
    EXPECT_EQ(scene_object.vertices[1].x, INT32_MIN);
    EXPECT_EQ(scene_object.vertices[1].y, 32767 * 65536);
    // Face 1 repeats corner 2 and is still read as given, with its corners in file order.
    EXPECT_EQ(scene_object.faces[1].vertex[0], 2);
    EXPECT_EQ(scene_object.faces[1].vertex[2], 1);
}

// The table pins texel = (file - 1) * 2 modulo 256. So 1 gives 0, 2 gives 2 and 128 gives 254,
// while 129 wraps to 0, 0 to 254 and 255 to 252.
TEST(LoadObject, FileTextureCoordinatesCountFromOneAtHalfResolution) {
    struct Case {
        int32_t file;
        uint8_t texel;
    };
    // Only the low 8 bits count: 257 is 1, -255 is 1.
    const Case cases[] = {{1, 0}, {128, 254}, {129, 0}, {0, 254},
                          {2, 2}, {255, 252}, {257, 0}, {-255, 0}};
    std::vector<R3dVertex> vertices;
    std::vector<R3dFace> faces;
    for (const Case& c : cases) vertices.push_back({0, 0, 0, c.file, c.file});
    // Face i puts vertex i at its corner 0, so faces[i].tex[0] shows how case i was mapped.
    for (uint16_t i = 0; i < vertices.size(); ++i) faces.push_back({{i, 0, 0}});
    load_object(write_object("texcoords.r3d", vertices, faces).c_str());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(scene_object.faces[i].tex[0].u, cases[i].texel);
        EXPECT_EQ(scene_object.faces[i].tex[0].v, cases[i].texel);
    }
}

TEST(LoadObject, FaceNormalIsUnitCrossProductOfCMinusAAndBMinusA) {
    // A = origin, B = (0, 2, 0), C = (3, 0, 0): (C - A) x (B - A) = (0, 0, 6) -> (0, 0, 1).
    load_object(write_object("normal.r3d",
                             {{0, 0, 0, 1, 1}, {0, 2, 0, 1, 1}, {3, 0, 0, 1, 1}, {9, 9, 9, 1, 1}},
                             {{{0, 1, 2}}})
                    .c_str());
    const Face& f = scene_object.faces[0];
    EXPECT_EQ(f.normal_x, 0.0f);
    EXPECT_EQ(f.normal_y, 0.0f);
    EXPECT_EQ(f.normal_z, 1.0f);
    // The three vertices of the one face take its normal. Vertex 3 has none, so a vertex normal
    // comes only from the faces that use that vertex.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene_object.vertices[i].normal_z, 1.0f);
    const Vertex& unused = scene_object.vertices[3];  // no face uses it
    EXPECT_EQ(unused.normal_x, 0.0f);
    EXPECT_EQ(unused.normal_y, 0.0f);
    EXPECT_EQ(unused.normal_z, 0.0f);
}

TEST(LoadObject, DegenerateFacesCountTowardsTheAverageWithAZeroNormal) {
    // Face 0 as above (normal (0, 0, 1)); face 1 has its corners on one line.
    load_object(write_object("degenerate.r3d",
                             {{0, 0, 0, 1, 1}, {0, 2, 0, 1, 1}, {3, 0, 0, 1, 1}, {6, 0, 0, 1, 1}},
                             {{{0, 1, 2}}, {{0, 2, 3}}})
                    .c_str());
    // Corners on one line give a zero cross product, and the face normal stays zero rather than
    // being divided by a zero length.
    const Face& line = scene_object.faces[1];
    EXPECT_EQ(line.normal_x, 0.0f);
    EXPECT_EQ(line.normal_y, 0.0f);
    EXPECT_EQ(line.normal_z, 0.0f);
    EXPECT_EQ(scene_object.vertices[0].normal_z, 0.5f);  // (1 + 0) / 2: shorter, not rescaled
    EXPECT_EQ(scene_object.vertices[1].normal_z, 1.0f);
    EXPECT_EQ(scene_object.vertices[2].normal_z, 0.5f);
    EXPECT_EQ(scene_object.vertices[3].normal_z, 0.0f);
}

TEST(LoadObject, OpposingFaceNormalsCancelAtASharedVertex) {
    // Four faces around vertex 0 with unit normals (1,0,0), (0,1,0), (-1,0,0), (0,-1,0).
    load_object(write_object("opposing.r3d",
                             {{0, 0, 0, 1, 1},
                              {0, 0, 1, 1, 1},
                              {0, 1, 0, 1, 1},
                              {1, 0, 0, 1, 1},
                              {0, -1, 0, 1, 1},
                              {-1, 0, 0, 1, 1}},
                             {{{0, 1, 2}}, {{0, 3, 1}}, {{0, 2, 1}}, {{0, 1, 3}}})
                    .c_str());
    const float expected[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int j = 0; j < 4; ++j) {
        const Face& f = scene_object.faces[j];
        EXPECT_EQ(f.normal_x, expected[j][0]) << j;
        EXPECT_EQ(f.normal_y, expected[j][1]) << j;
        EXPECT_EQ(f.normal_z, expected[j][2]) << j;
    }
    // Vertex 0 is in all four faces, and their normals sum to zero. So the averaged vertex normal
    // is zero and is not rescaled, just as vertex 0 of the degenerate file keeps length 0.5.
    const Vertex& shared = scene_object.vertices[0];
    EXPECT_EQ(shared.normal_x, 0.0f);
    EXPECT_EQ(shared.normal_y, 0.0f);
    EXPECT_EQ(shared.normal_z, 0.0f);
}

TEST(LoadObject, NormalIsFloat32QuotientOfTheDoubleLength) {
    // N = (C - A) x (B - A) with B - A = (0, 0, 1), C - A = (1, 2, 0): (2, -1, 0) / sqrt(5).
    load_object(write_object("sqrt5.r3d", {{0, 0, 0, 1, 1}, {0, 0, 1, 1, 1}, {1, 2, 0, 1, 1}},
                             {{{0, 1, 2}}})
                    .c_str());
    const Face& f = scene_object.faces[0];
    // EXPECT_EQ needs exact bits. The expected values divide in double and round to float once,
    // and the engine must do the same.
    EXPECT_EQ(f.normal_x, static_cast<float>(2.0 / std::sqrt(5.0)));
    EXPECT_EQ(f.normal_y, static_cast<float>(-1.0 / std::sqrt(5.0)));
    EXPECT_EQ(f.normal_z, 0.0f);
}

TEST(LoadObject, ASecondLoadLeavesExactlyItsOwnCounts) {
    // The first file holds 50 vertices and 40 faces. The second must bring the counts down to 3
    // and 1 rather than keep the larger ones, and an empty file brings both to 0.
    std::vector<R3dVertex> many(50, {1, 2, 3, 1, 1});
    std::vector<R3dFace> faces(40, {{0, 1, 2}});
    load_object(write_object("first.r3d", many, faces).c_str());
    load_object(write_object("second.r3d", {{0, 0, 0, 1, 1}, {0, 1, 0, 1, 1}, {1, 0, 0, 1, 1}},
                             {{{0, 1, 2}}})
                    .c_str());
    EXPECT_EQ(scene_object.vertex_count, 3u);
    EXPECT_EQ(scene_object.face_count, 1u);
    load_object(write_object("empty.r3d", {}, {}).c_str());
    EXPECT_EQ(scene_object.vertex_count, 0u);
    EXPECT_EQ(scene_object.face_count, 0u);
}

TEST(LoadObject, DosNameIsMatchedIgnoringCase) {
    write_object("MixedCase.R3D", {{4, 0, 0, 1, 1}}, {});
    // On disk the folder is lower case and the file is "MixedCase.R3D". This name differs in case
    // in both parts, so both must match without regard to case.
    load_object("ENGINE3D_TEST_DATA\\mixedcase.r3d");
    EXPECT_EQ(scene_object.vertex_count, 1u);
    EXPECT_EQ(scene_object.vertices[0].x, 4 * 65536);
}

TEST(LoadObjectDeathTest, UnopenableFileEndsWithStatus1AndNoMessage) {
    // The "^$" pattern demands that the failing child process writes nothing at all to stderr.
    EXPECT_EXIT(load_object("engine3d_test_data\\missing.r3d"), testing::ExitedWithCode(1), "^$");

    // read_object says why and leaves the object as it was.
    load_object(write_object("kept.r3d", {{4, 0, 0, 1, 1}}, {}).c_str());
    const FileResult result = read_object("engine3d_test_data\\missing.r3d");
    EXPECT_EQ(result.fault(), FileFault::cannot_open);
    EXPECT_EQ(result.text(), "engine3d_test_data\\missing.r3d: No such file or directory");
    EXPECT_EQ(scene_object.vertex_count, 1u);
}

// Files outside the format: each ends the program with status 1 and one line naming the file
// and the fault. read_object gives the same line and leaves no part of the file behind: an
// empty object.
TEST(LoadObjectDeathTest, MalformedFilesEndWithStatus1AndOneLine) {
    // A valid file of three vertices and one face. `with` copies it and overwrites bytes from
    // `offset`, so each bad case differs from it in one field only.
    const std::vector<uint8_t> valid =
        encode_r3d({{0, 0, 0, 1, 1}, {0, 1, 0, 1, 1}, {1, 0, 0, 1, 1}}, {{{0, 1, 2}}});
    auto with = [&](size_t offset, std::vector<uint8_t> patch) {
        std::vector<uint8_t> bytes = valid;
        for (size_t i = 0; i < patch.size(); ++i) bytes[offset + i] = patch[i];
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    // The offsets take the file as two 4-byte counts, then 20-byte vertices, then the face. So 8 +
    // 59 cuts the last vertex one byte short, and 8 + 60 + 4 sets a corner to 3, one past the last
    // vertex. A count of 0xFFFFFFFF is reported as too many vertices, not as a file that ends
    // early.
    const Case cases[] = {
        {"counts_short.r3d", {3, 0, 0, 0, 1, 0}, "ends early"},
        {"vertices_short.r3d", std::vector<uint8_t>(valid.begin(), valid.begin() + 8 + 59),
         "ends early"},
        {"faces_short.r3d", std::vector<uint8_t>(valid.begin(), valid.end() - 1), "ends early"},
        {"many_vertices.r3d", with(0, {0xF9, 0x2A, 0, 0}), "more than 11000 vertices"},  // 11001
        {"many_faces.r3d", with(4, {0xF9, 0x2A, 0, 0}), "more than 11000 faces"},
        {"huge_count.r3d", with(0, {0xFF, 0xFF, 0xFF, 0xFF}), "more than 11000 vertices"},
        {"corner_index.r3d", with(8 + 60 + 4, {3, 0}), "corner index"},
        {"coordinate_high.r3d", with(8 + 20 + 4, {0x00, 0x80, 0, 0}), "coordinate"},  // y = 32768
        {"coordinate_low.r3d", with(8 + 40 + 8, {0xFF, 0x7F, 0xFF, 0xFF}),
         "coordinate"},  // z = -32769
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = write_file(c.name, c.bytes);
        // The "." matches the backslash of the DOS name, and the line must name the file, contain
        // the fault and end in a single newline.
        const std::string pattern =
            std::string("^engine3d_test_data.") + c.name + ": [^\n]*" + c.fault + "[^\n]*\n$";
        EXPECT_EXIT(load_object(name.c_str()), testing::ExitedWithCode(1), pattern);

        // A valid object is loaded first, so the empty object after a failed read_object is shown
        // to be that call's doing.
        load_object(write_file("valid.r3d", valid).c_str());
        const FileResult result = read_object(name.c_str());
        EXPECT_EQ(result.fault(), FileFault::bad_content);
        // text() carries no newline, so one is added to match the same pattern the dying process's
        // output had to match.
        EXPECT_THAT(result.text() + "\n", testing::ContainsRegex(pattern));
        EXPECT_EQ(scene_object.vertex_count, 0u);
        EXPECT_EQ(scene_object.face_count, 0u);
    }
}

}  // namespace
