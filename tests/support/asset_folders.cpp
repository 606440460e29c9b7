/*
 * Builds the files and setups that whole-program tests run against. It makes a silent XM module
 * carrying sync effects, fixed title and logo pictures with their palettes, and scratch folders
 * holding these along with a cube model for each object name. Folders from make_empty_folder go
 * into one process-wide list, and only the process that created that list deletes them when it
 * exits. Pictures and palettes are built on first use and then shared by reference. machine_in
 * changes the current folder of the whole process and installs a single static machine, so it is
 * meant for a forked child such as the one run_in_child makes.
 */
#include "tests/support/asset_folders.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "music/devices.h"
#include "tests/support/files.h"
#include "tools/formats/pcx_writer.h"
#include "tools/formats/r3d_writer.h"

namespace fs = std::filesystem;

const char* const VIRTUAL_SOUND_CARD_LINE =
    "Using Virtual audio\nNo output, using port 0, IRQ -1 and DMA -1\n";

// Every pattern is 64 rows by the module's 2 channels, and the sync effect goes on channel 1, the
// second one. The rows in sync_rows therefore have to be in 0..63.
XmModule make_test_module(int speed, int bpm, const std::vector<uint8_t>& order, int pattern_count,
                          const std::vector<int>& sync_rows, uint8_t sync_value) {
    XmModule module;
    module.name = "core test";
    module.channels = 2;
    module.speed = speed;
    module.bpm = bpm;
    module.order = order;
    for (int p = 0; p < pattern_count; ++p) {
        XmPattern pattern(64, module.channels);
        for (int row : sync_rows) {
            pattern.at(row, 1).effect = XM_EFFECT_W;
            pattern.at(row, 1).param = sync_value;
        }
        module.patterns.push_back(pattern);
    }
    // The module's only instrument has 16 bytes of data, all zero.
    XmInstrument silent;
    silent.name = "silent";
    silent.data.assign(16, 0);
    module.instruments.push_back(silent);
    return module;
}

const IndexFrame& test_title_picture() {
    // Built once, on the first call. Because the seed is fixed at 11, every run gets the same
    // noise, and each index keeps the low 8 bits of a 32-bit draw.
    static const IndexFrame picture = [] {
        IndexFrame p;
        std::mt19937 random(11);
        for (auto& index : p) index = static_cast<uint8_t>(random());
        return p;
    }();
    return picture;
}

const Palette& test_title_palette() {
    static const Palette palette = [] {
        Palette p{};
        for (int i = 0; i < 256; ++i) {
            // Entry 37 gets red (37>>5)<<2 = 4 and green (37&31)<<1 = 10. Red takes values 0..28
            // in steps of 4 and green 0..62 in steps of 2, so when every value is halved the 256
            // colours are still all different.
            p[3 * i] = static_cast<uint8_t>((i >> 5) << 2);      // 3 bits of red
            p[3 * i + 1] = static_cast<uint8_t>((i & 31) << 1);  // 5 bits of green
            p[3 * i + 2] = 0;
        }
        return p;
    }();
    return palette;
}

const IndexFrame& test_logo_picture() {
    static const IndexFrame picture = [] {
        IndexFrame p;
        // Each pixel's colour is its column halved, so colours run from 0 to 159 in stripes two
        // pixels wide. For example, pixel 645 is in column 5 and gets colour 2.
        for (int i = 0; i < SCREEN_PIXELS; ++i) p[i] = static_cast<uint8_t>(i % 320 / 2);
        return p;
    }();
    return picture;
}

const Palette& test_logo_palette() {
    static const Palette palette = [] {
        Palette p;
        // Byte i is i*7 modulo 64, which always stays in 0..63. For example, byte 10 gets 70 % 64
        // = 6.
        for (int i = 0; i < PALETTE_SIZE; ++i) p[i] = static_cast<uint8_t>(i * 7 % 64);
        return p;
    }();
    return palette;
}

void write_picture(const std::string& path, const IndexFrame& picture, const Palette& palette) {
    // A picture that cannot be written stops the whole test program, not just the current test.
    if (!write_pcx(path, picture.data(), SCREEN_WIDTH, SCREEN_HEIGHT, palette).ok()) std::abort();
}

namespace {

// The folders this process made, removed when it exits; the children it forks exit while the
// folders are still in use, so they leave them alone.
struct MadeFolders {
    // This holds the pid of the process that first called made_folders, since that call is what
    // constructs the static object.
    pid_t owner = getpid();
    std::vector<fs::path> folders;
    ~MadeFolders() {
        // A forked child inherits this object, and std::exit runs its destructor. Without this
        // check, a child leaving through std::exit would delete folders the parent is still using.
        if (getpid() != owner) return;
        // Errors are ignored, so a folder that is already gone neither throws nor stops the
        // removal of the rest.
        std::error_code ignored;
        for (const fs::path& folder : folders) fs::remove_all(folder, ignored);
    }
};

MadeFolders& made_folders() {
    static MadeFolders made;
    return made;
}

// Bits 0, 1 and 2 of the corner number choose +60 or -60 for x, y and z. Corner 3, for example, is
// (60, 60, -60), and its last two fields are 101, 101.
void write_cube(const fs::path& path) {
    std::vector<R3dVertex> vertices;
    for (int corner = 0; corner < 8; ++corner) {
        const int32_t x = corner & 1 ? 60 : -60, y = corner & 2 ? 60 : -60,
                      z = corner & 4 ? 60 : -60;
        vertices.push_back({x, y, z, 1 + 100 * (corner & 1), 1 + 100 * ((corner >> 1) & 1)});
    }
    // There are twelve triangles, two for each side of the cube, and the numbers are indices into
    // vertices.
    const std::vector<R3dFace> faces = {{{0, 2, 1}}, {{1, 2, 3}}, {{4, 5, 6}}, {{5, 7, 6}},
                                        {{0, 1, 4}}, {{1, 5, 4}}, {{2, 6, 3}}, {{3, 6, 7}},
                                        {{0, 4, 2}}, {{2, 4, 6}}, {{1, 3, 5}}, {{3, 7, 5}}};
    if (!write_r3d(path.string(), vertices, faces).ok()) std::abort();
}

}  // namespace

std::string make_empty_folder() {
    // new_scratch_folder returns an empty path when it fails, and it has already recorded a test
    // failure by then.
    const std::string folder = new_scratch_folder().string();
    if (folder.empty()) std::abort();
    made_folders().folders.push_back(folder);
    return folder;
}

std::string make_asset_folder(const XmModule& module) {
    const fs::path folder = make_empty_folder();
    fs::create_directory(folder / "data");
    if (!write_xm_file(module, (folder / "vyssa.xm").string()).ok()) std::abort();
    // All seven object names get the same cube.
    for (const char* object : {"sphere", "minicupi", "kukka", "asteroid", "putki", "ratas", "q"}) {
        write_cube(folder / "data" / (std::string(object) + ".r3d"));
    }
    write_picture((folder / "data" / "title.pcx").string(), test_title_picture(),
                  test_title_palette());
    write_picture((folder / "data" / "ravother.pcx").string(), test_logo_picture(),
                  test_logo_palette());
    return folder.string();
}

// Options are split on whitespace with no quoting, so no single argument can contain a space. The
// empty folder passed to run_tool keeps the test's own current folder.
ToolRun run_virtual(const std::string& folder, const std::string& options) {
    std::vector<std::string> arguments = {"--dir", folder};
    for (const std::string& word : words_of(options)) arguments.push_back(word);
    return run_tool("greytide-virtual", arguments, {});
}

platform::VirtualMachine& machine_in(const std::string& folder) {
    // Exiting with std::exit runs destructors, but the owner check in MadeFolders leaves the
    // parent's folders in place.
    if (chdir(folder.c_str()) != 0) std::exit(3);
    static platform::VirtualMachine machine;
    platform::set_machine(&machine);
    select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    return machine;
}

// The numbers are joined with no separators, so position 1, pattern 0, row 12 gives "...1012\n"
// after the 51 spaces.
std::string end_line(int position, int pattern, int row) {
    return "Zelko -- Grey Tide" + std::string(51, ' ') + std::to_string(position) +
           std::to_string(pattern) + std::to_string(row) + "\n";
}
