/*
 * Checks that encode_r3d writes the two counts, each vertex's fields and each face's corners
 * little-endian, and that write_r3d puts exactly those bytes on disk.
 */
#include "tools/formats/r3d_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/support/files.h"

namespace {

TEST(R3dWriter, LaysOutCountsVerticesAndFacesLittleEndian) {
    const std::vector<R3dVertex> vertices = {{1, -2, 0x01020304, 129, 0}};
    const std::vector<R3dFace> faces = {{{0, 0x0102, 0xFFFF}}};
    // Counts, x, y, z, u and v take four bytes each and corners two, so -2 becomes FE FF FF FF and
    // 0x0102 becomes 02 01.
    const std::vector<uint8_t> expected = {
        1,   0, 0, 0, 1,    0,    0,    0,                 // vertex_count, face_count
        1,   0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1,  // x, y, z
        129, 0, 0, 0, 0,    0,    0,    0,                 // u, v
        0,   0, 2, 1, 0xFF, 0xFF,                          // corners
    };
    EXPECT_EQ(encode_r3d(vertices, faces), expected);
}

TEST(R3dWriter, EmptyObjectIsTheTwoCounts) {
    // With no vertices and no faces, only the two zero counts remain, four bytes each.
    EXPECT_EQ(encode_r3d({}, {}), std::vector<uint8_t>(8, 0));
}

TEST(R3dWriter, WritesTheEncodedBytes) {
    const std::string path = std::string(GREYTIDE_BINARY_DIR) + "/r3d_writer_test.r3d";
    const std::vector<R3dVertex> vertices = {{5, 6, 7, 1, 2}, {8, 9, 10, 3, 4}};
    const std::vector<R3dFace> faces = {{{0, 1, 1}}};
    ASSERT_TRUE(write_r3d(path, vertices, faces).ok());
    const std::vector<uint8_t> bytes = read_bytes(path);
    // The file is removed before the comparison, so a failing expectation still leaves nothing
    // behind.
    std::remove(path.c_str());
    EXPECT_EQ(bytes, encode_r3d(vertices, faces));
}

}  // namespace
