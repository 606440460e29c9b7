#include "engine3d/object.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/byte_order.h"
#include "common/exit_status.h"
#include "engine3d/r3d_format.h"
#include "platform/files.h"
#include "platform/machine.h"

SceneObject scene_object;

namespace {

// The file's per-vertex texture coordinates, low 8 bits; needed only while faces are read.
uint8_t file_u[MAX_VERTICES];
uint8_t file_v[MAX_VERTICES];

// How many faces use each vertex, for the average of compute_normals.
int32_t use_count[MAX_VERTICES];

// The tables may already hold part of the file: the object is left empty.
FileResult reject(std::FILE* file, const char* path, const char* fault) {
    std::fclose(file);
    scene_object.vertex_count = scene_object.face_count = 0;
    return {FileFault::bad_content, std::string(path) + ": " + fault};
}

int32_t read_i32(const uint8_t* p) {
    return static_cast<int32_t>(get_le32(p));
}

// Reads exactly count bytes; false when the file ends first.
bool read_block(std::FILE* file, uint8_t* buffer, size_t count) {
    return std::fread(buffer, 1, count, file) == count;
}

constexpr char ENDS_EARLY[] = "file ends early";

// The file's texture coordinates count from 1 at half the EnvTexture's resolution:
// 1 -> 0, 128 -> 254, 129 -> 0 (wraps), 0 -> 254.
uint8_t file_to_texel(uint8_t file_coordinate) {
    return static_cast<uint8_t>(2 * file_coordinate - 2);
}

// One component of a face normal: a*b - c*d in signed 32-bit arithmetic. Valid files keep the
// products in range; others wrap as a 32-bit machine would instead of being undefined.
int32_t cross_term(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int64_t value = static_cast<int64_t>(a) * b - static_cast<int64_t>(c) * d;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

FileResult read_object(const char* path) {
    std::FILE* file = platform::open_dos_file(path);
    if (file == nullptr) {
        return {FileFault::cannot_open, std::string(path) + ": " + std::strerror(errno)};
    }

    uint8_t counts[R3D_COUNTS_BYTES];
    if (!read_block(file, counts, sizeof counts)) return reject(file, path, ENDS_EARLY);
    const uint32_t vertex_count = get_le32(counts + R3D_VERTEX_COUNT_AT);
    const uint32_t face_count = get_le32(counts + R3D_FACE_COUNT_AT);
    if (vertex_count > MAX_VERTICES) return reject(file, path, "more than 11000 vertices");
    if (face_count > MAX_FACES) return reject(file, path, "more than 11000 faces");

    static uint8_t entries[MAX_VERTICES * R3D_VERTEX_BYTES];
    if (!read_block(file, entries, vertex_count * R3D_VERTEX_BYTES)) {
        return reject(file, path, ENDS_EARLY);
    }
    for (uint32_t i = 0; i < vertex_count; ++i) {
        const uint8_t* entry = entries + i * R3D_VERTEX_BYTES;
        Vertex& vertex = scene_object.vertices[i];
        vertex.x = read_i32(entry + R3D_VERTEX_X_AT);
        vertex.y = read_i32(entry + R3D_VERTEX_Y_AT);
        vertex.z = read_i32(entry + R3D_VERTEX_Z_AT);
        for (int32_t c : {vertex.x, vertex.y, vertex.z}) {
            if (c < MIN_COORDINATE || c > MAX_COORDINATE) {
                return reject(file, path, "vertex coordinate outside -32768..32767");
            }
        }
        file_u[i] = entry[R3D_VERTEX_U_AT];  // little-endian: the low 8 bits are the first byte
        file_v[i] = entry[R3D_VERTEX_V_AT];
    }

    if (!read_block(file, entries, face_count * R3D_FACE_BYTES)) {
        return reject(file, path, ENDS_EARLY);
    }
    for (uint32_t j = 0; j < face_count; ++j) {
        const uint8_t* entry = entries + j * R3D_FACE_BYTES;
        Face& face = scene_object.faces[j];
        for (int k = 0; k < 3; ++k) {
            const uint16_t n = get_le16(entry + 2 * k);
            if (n >= vertex_count) {
                return reject(file, path, "face corner index not below vertex count");
            }
            face.vertex[k] = n;
            face.tex[k] = {file_to_texel(file_u[n]), file_to_texel(file_v[n])};
        }
    }
    std::fclose(file);

    scene_object.vertex_count = vertex_count;
    scene_object.face_count = face_count;
    compute_normals();
    for (uint32_t i = 0; i < vertex_count; ++i) {
        Vertex& vertex = scene_object.vertices[i];
        vertex.x *= 65536;  // whole units to 16.16; |x| <= 32768 keeps this in range
        vertex.y *= 65536;
        vertex.z *= 65536;
    }
    return {};
}

void load_object(const char* path) {
    const FileResult result = read_object(path);
    if (result.ok()) return;
    // An object that cannot be opened ends the program silently; one outside the format says why.
    if (result.fault() != FileFault::cannot_open)
        std::fprintf(stderr, "%s\n", result.text().c_str());
    platform::end_program(STATUS_OBJECT_FILE);
}

void compute_normals() {
    const uint32_t vertex_count = scene_object.vertex_count;
    for (uint32_t i = 0; i < vertex_count; ++i) {
        Vertex& vertex = scene_object.vertices[i];
        vertex.normal_x = vertex.normal_y = vertex.normal_z = 0.0f;
        use_count[i] = 0;
    }

    for (uint32_t j = 0; j < scene_object.face_count; ++j) {
        Face& face = scene_object.faces[j];
        const Vertex& a = scene_object.vertices[face.vertex[0]];
        const Vertex& b = scene_object.vertices[face.vertex[1]];
        const Vertex& c = scene_object.vertices[face.vertex[2]];
        // Whole-unit coordinates lie in -32768..32767 (load_object checks), so the
        // differences fit 32 bits.
        const int32_t ab_x = b.x - a.x, ab_y = b.y - a.y, ab_z = b.z - a.z;
        const int32_t ac_x = c.x - a.x, ac_y = c.y - a.y, ac_z = c.z - a.z;
        // N = (C - A) x (B - A)
        float nx = static_cast<float>(cross_term(ac_y, ab_z, ac_z, ab_y));
        float ny = static_cast<float>(cross_term(ac_z, ab_x, ac_x, ab_z));
        float nz = static_cast<float>(cross_term(ac_x, ab_y, ac_y, ab_x));
        const double length =
            std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny +
                      static_cast<double>(nz) * nz);
        if (length != 0.0) {
            nx = static_cast<float>(nx / length);
            ny = static_cast<float>(ny / length);
            nz = static_cast<float>(nz / length);
        }
        face.normal_x = nx;
        face.normal_y = ny;
        face.normal_z = nz;
        for (int32_t n : face.vertex) {  // a face naming one vertex twice adds to it twice
            Vertex& vertex = scene_object.vertices[n];
            vertex.normal_x += nx;
            vertex.normal_y += ny;
            vertex.normal_z += nz;
            ++use_count[n];
        }
    }

    for (uint32_t i = 0; i < vertex_count; ++i) {
        if (use_count[i] == 0) continue;
        Vertex& vertex = scene_object.vertices[i];
        const float count = static_cast<float>(use_count[i]);
        vertex.normal_x /= count;
        vertex.normal_y /= count;
        vertex.normal_z /= count;
    }
}
