// Shared helpers of the engine tests: object files on disk, a render target and a texture.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"
#include "engine3d/raster.h"
#include "tools/lib/r3d_writer.h"

namespace engine_test {

// Writes bytes to a file in a folder of the current directory and returns its DOS name. Each
// test names its own file, since tests run in parallel processes.
inline std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    mkdir("engine3d_test_data", 0755);
    const std::string path = "engine3d_test_data/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return "engine3d_test_data\\" + name;
}

inline std::string write_object(const std::string& name, const std::vector<R3dVertex>& vertices,
                                const std::vector<R3dFace>& faces) {
    return write_file(name, encode_r3d(vertices, faces));
}

// The engine's render target and texture for one test: the frame cleared to 0, texel (u, v)
// holding a pattern that tells texels apart (never 0, so painted pixels show).
struct Target {
    IndexFrame frame{};
    EnvTexture texture{};

    Target() {
        for (int v = 0; v < 256; ++v) {
            for (int u = 0; u < 256; ++u)
                texture[v * 256 + u] = static_cast<uint8_t>(1 + (u * 7 + v * 13) % 255);
        }
        index_frame = &frame;
        env_texture = &texture;
    }
    uint8_t at(int x, int y) const { return frame[y * SCREEN_WIDTH + x]; }
    uint8_t texel(int u, int v) const { return texture[v * 256 + u]; }
};

}  // namespace engine_test
