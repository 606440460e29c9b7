#include "tools/formats/r3d_writer.h"

#include "tools/formats/file_writer.h"

namespace {

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> encode_r3d(const std::vector<R3dVertex>& vertices,
                                const std::vector<R3dFace>& faces) {
    std::vector<uint8_t> out;
    out.reserve(8 + 20 * vertices.size() + 6 * faces.size());
    put_u32(out, static_cast<uint32_t>(vertices.size()));
    put_u32(out, static_cast<uint32_t>(faces.size()));
    for (const R3dVertex& v : vertices) {
        for (int32_t field : {v.x, v.y, v.z, v.u, v.v}) put_u32(out, static_cast<uint32_t>(field));
    }
    for (const R3dFace& f : faces) {
        for (uint16_t corner : f.corner) put_u16(out, corner);
    }
    return out;
}

FileResult write_r3d(const std::string& path, const std::vector<R3dVertex>& vertices,
                     const std::vector<R3dFace>& faces) {
    return write_whole_file(path, encode_r3d(vertices, faces));
}
