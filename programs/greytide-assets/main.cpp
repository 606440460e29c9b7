// greytide-assets FOLDER: makes the show's default assets in FOLDER: the music "vyssa.xm"
// and data/ with every picture (PCX) and object (R3D). The same bytes on every run.
// greytide-assets --icon FILE: writes the program's icon for desktop menus as a PNG file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "common/assets.h"
#include "common/exit_status.h"
#include "programs/greytide-assets/objects.h"
#include "programs/greytide-assets/pictures.h"
#include "programs/greytide-assets/song.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/option_values.h"
#include "tools/formats/pcx_writer.h"
#include "tools/formats/png_writer.h"
#include "tools/formats/r3d_writer.h"
#include "tools/formats/xm_writer.h"

namespace {

constexpr const char* PROGRAM = "greytide-assets";
// Any failure in this tool returns this status, and main starts with it.
constexpr int FAILED = failure_status(Tool::assets);

// Passes a step's failure on as the tool's one line on standard error.
template <class T>
bool written(const Result<T>& result) {
    if (!result.ok()) std::fprintf(stderr, "%s: %s\n", PROGRAM, result.text().c_str());
    // Returning ok lets callers stop at the first failed step.
    return result.ok();
}

constexpr const char* USAGE =
    "usage: greytide-assets FOLDER\n"
    "       greytide-assets --icon FILE\n"
    "Makes the presentation's default assets in FOLDER (made if missing): the music vyssa.xm\n"
    "and data/ with its pictures (PCX) and 3D objects (R3D), the same bytes on every run.\n"
    "Run the presentation in that folder. A folder whose name starts with '-' is written\n"
    "as ./NAME.\n"
    "\n"
    "  --icon FILE  write the program's 128x128 icon as the PNG file FILE instead\n"
    "  --help       show this text and exit\n"
    "  --version    show the name and version and exit\n";

int make_assets(const std::filesystem::path& folder) {
    const std::filesystem::path data = folder / "data";
    std::error_code error;
    // This also creates FOLDER itself if it is missing. The error_code overload reports failure
    // here instead of throwing.
    std::filesystem::create_directories(data, error);
    if (error) {
        std::fprintf(stderr, "greytide-assets: cannot make %s: %s\n", data.c_str(),
                     error.message().c_str());
        return FAILED;
    }

    std::vector<Picture> pictures = make_screen_pictures();
    // Screen, window and texture pictures go into one list, moved so their pixel buffers are not
    // copied.
    for (auto* make : {make_window_pictures, make_texture_pictures})
        for (Picture& p : make()) pictures.push_back(std::move(p));
    for (const Picture& p : pictures) {
        const std::string path = (data / p.name).string();
        // Writing stops at the first failure, and files already written are left in place.
        if (!written(write_pcx(path, p.pixels.data(), p.width, p.height, p.palette))) return FAILED;
    }
    for (const Mesh& m : make_objects())
        if (!written(write_r3d((data / m.name).string(), m.vertices, m.faces))) return FAILED;
    // The song is built only after every picture and object has been written. It goes in FOLDER
    // itself, beside data/.
    const Result<XmModule> song = make_song();
    if (!written(song)) return FAILED;
    if (!written(write_xm_file(*song, (folder / assets::SONG).string()))) return FAILED;
    return 0;
}

// The icon's palette indices as 8-bit RGB, the 6-bit DAC levels spread over 0..255.
int make_icon_file(const std::string& path) {
    const Picture icon = make_icon();
    std::vector<uint8_t> rgb;
    rgb.reserve(icon.pixels.size() * 3);
    for (uint8_t index : icon.pixels)
        for (int c = 0; c < 3; ++c) rgb.push_back(icon.palette[index * 3 + c] * 255 / 63);
    return written(write_png(path, rgb.data(), icon.width, icon.height, 9)) ? 0 : FAILED;
}

bool looks_like_option(const char* argument) {
    // Only the first character is checked, so a lone "-" also counts as an option.
    return argument[0] == '-';
}

int run(int argc, char** argv) {
    // --help and --version are found anywhere among the arguments and win over every other check.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            print_version(PROGRAM);
            return 0;
        }
    }
    // --icon is recognised only as the first argument. Anywhere else it is rejected as an unknown
    // option.
    const bool icon = argc >= 2 && std::strcmp(argv[1], "--icon") == 0;
    const int first = icon ? 2 : 1;
    for (int i = first; i < argc; ++i) {
        if (looks_like_option(argv[i])) {
            return usage_error(PROGRAM, "unknown option " + shown_argument(argv[i]) +
                                            " (a name starting with '-' is written ./NAME)");
        }
    }
    // For example, "greytide-assets a b" reports "2 given". With --icon, a missing or extra name
    // gives the fixed message.
    if (argc - first != 1) {
        return usage_error(
            PROGRAM, icon ? "--icon takes one file name"
                          : "give exactly one folder (" + std::to_string(argc - first) + " given)");
    }
    // An empty argument passes the option check, so it is rejected here.
    if (argv[first][0] == '\0') return usage_error(PROGRAM, "the name is empty");
    return icon ? make_icon_file(argv[first]) : make_assets(argv[first]);
}

}  // namespace

int main(int argc, char** argv) {
    // Every step says its failure as a result; running out of memory is the one exception.
    int status = FAILED;
    try {
        // If memory runs out, status keeps the FAILED value set above.
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", PROGRAM);
    }
    return exit_status(PROGRAM, status, FAILED);
}
