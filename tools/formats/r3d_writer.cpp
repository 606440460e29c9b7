/*
 * Serialises vertices and faces into the R3D layout and writes the bytes through write_whole_file.
 * encode_r3d writes the two counts, then each vertex's five fields as 32-bit little-endian values,
 * then each face's corners as 16-bit values. The buffer is reserved up front from the format's
 * sizes.
 */
#include "tools/formats/r3d_writer.h"

#include "common/byte_order.h"
#include "engine3d/r3d_format.h"
#include "tools/formats/file_writer.h"

std::vector<uint8_t> encode_r3d(const std::vector<R3dVertex>& vertices,
                                const std::vector<R3dFace>& faces) {
    std::vector<uint8_t> out;
    out.reserve(R3D_COUNTS_BYTES + R3D_VERTEX_BYTES * vertices.size() +
                R3D_FACE_BYTES * faces.size());
    append_le32(out, static_cast<uint32_t>(vertices.size()));
    append_le32(out, static_cast<uint32_t>(faces.size()));
    for (const R3dVertex& v : vertices) {
        // Negative values keep their two's-complement bits through the conversion to uint32_t.
        for (int32_t field : {v.x, v.y, v.z, v.u, v.v})
            append_le32(out, static_cast<uint32_t>(field));
    }
    for (const R3dFace& f : faces) {
        for (uint16_t corner : f.corner) append_le16(out, corner);
    }
    return out;
}

FileResult write_r3d(const std::string& path, const std::vector<R3dVertex>& vertices,
                     const std::vector<R3dFace>& faces) {
    return write_whole_file(path, encode_r3d(vertices, faces));
}
