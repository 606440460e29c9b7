// greytide-assets FOLDER: makes the show's default assets in FOLDER: the music "vyssa.xm"
// and data/ with every picture (PCX) and object (R3D). The same bytes on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/greytide-assets/objects.h"
#include "tools/greytide-assets/pictures.h"
#include "tools/greytide-assets/song.h"
#include "tools/lib/pcx_writer.h"
#include "tools/lib/r3d_writer.h"
#include "tools/lib/xm_writer.h"

namespace {

int make_assets(const std::filesystem::path& folder) {
    const std::filesystem::path data = folder / "data";
    std::error_code error;
    std::filesystem::create_directories(data, error);
    if (error) {
        std::fprintf(stderr, "greytide-assets: cannot make %s: %s\n", data.c_str(),
                     error.message().c_str());
        return 1;
    }

    std::vector<Picture> pictures = make_screen_pictures();
    for (auto* make : {make_window_pictures, make_texture_pictures})
        for (Picture& p : make()) pictures.push_back(std::move(p));
    for (const Picture& p : pictures) {
        const std::string path = (data / p.name).string();
        if (!write_pcx(path, p.pixels.data(), p.width, p.height, p.palette)) {
            std::fprintf(stderr, "greytide-assets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    for (const Mesh& m : make_objects())
        if (!write_r3d((data / m.name).string(), m.vertices, m.faces)) return 1;

    const std::string song_path = (folder / "vyssa.xm").string();
    if (!write_xm_file(make_song(), song_path)) {
        std::fprintf(stderr, "greytide-assets: cannot write %s\n", song_path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: greytide-assets FOLDER\n");
        return 2;
    }
    try {
        return make_assets(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "greytide-assets: %s\n", e.what());
        return 1;
    }
}
