#include "tools/lib/r3d_writer.h"

#include <cstdio>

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

bool write_r3d(const std::string& path, const std::vector<R3dVertex>& vertices,
               const std::vector<R3dFace>& faces) {
    const std::vector<uint8_t> bytes = encode_r3d(vertices, faces);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
