// fuzz_seeds DIR: writes the harnesses' seed files, small and valid, into DIR/<harness>/.
// Small seeds keep the fuzzer's mutations cheap; each one reaches a different path of its reader
// (runs and single bytes, short files; shared vertices, flat and empty objects; sync effects,
// pattern delays, short patterns and 16-bit samples).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/types.h"
#include "tools/formats/pcx_writer.h"
#include "tools/formats/r3d_writer.h"
#include "tools/formats/xm_writer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

bool failed = false;

void save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (folder / name).c_str());
        failed = true;
    }
}

Palette ramp_palette() {
    Palette palette;
    for (int k = 0; k < PALETTE_SIZE; ++k) palette[k] = static_cast<uint8_t>((k * 5) % 64);
    return palette;
}

void pcx_seeds(const fs::path& folder) {
    const Palette palette = ramp_palette();
    // Flat areas (runs) and noise (single bytes, and indices 0xC0.. that need a run of one).
    std::vector<uint8_t> pixels(16 * 8);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = i < 64 ? 3 : static_cast<uint8_t>(i * 37 + 200);
    }
    save(folder, "mixed.pcx", encode_pcx(pixels.data(), 16, 8, palette));
    const std::vector<uint8_t> flat(40 * 10, 0xC7);
    save(folder, "flat.pcx", encode_pcx(flat.data(), 40, 10, palette));
    // Shorter than its header and palette: the reader's end-of-file rule.
    Bytes cut = encode_pcx(pixels.data(), 16, 8, palette);
    cut.resize(300);
    save(folder, "cut.pcx", cut);
}

void r3d_seeds(const fs::path& folder) {
    const std::vector<R3dVertex> tetra = {
        {0, 100, 0, 1, 1}, {-100, -50, 60, 64, 1}, {100, -50, 60, 128, 64}, {0, -50, -100, 129, 0}};
    const std::vector<R3dFace> tetra_faces = {{{0, 1, 2}}, {{0, 2, 3}}, {{0, 3, 1}}, {{1, 3, 2}}};
    save(folder, "tetra.r3d", encode_r3d(tetra, tetra_faces));

    // A cube with a pose behind it: angles 30, 200, 45 and a viewer distance of 90, so some
    // corners fall behind the viewer.
    std::vector<R3dVertex> cube;
    for (int k = 0; k < 8; ++k) {
        cube.push_back(
            {k & 1 ? 300 : -300, k & 2 ? 300 : -300, k & 4 ? 300 : -300, 1 + 40 * k, 20 * k});
    }
    const std::vector<R3dFace> cube_faces = {{{0, 1, 3}}, {{0, 3, 2}}, {{4, 6, 7}}, {{4, 7, 5}},
                                             {{0, 4, 5}}, {{0, 5, 1}}, {{2, 3, 7}}, {{2, 7, 6}},
                                             {{0, 2, 6}}, {{0, 6, 4}}, {{1, 5, 7}}, {{1, 7, 3}}};
    Bytes posed = encode_r3d(cube, cube_faces);
    for (uint8_t b : {30, 0, 200, 0, 45, 0, 90, 0}) posed.push_back(b);
    save(folder, "cube-posed.r3d", posed);

    // Corners on one line, a face naming a vertex twice, the coordinate limits.
    const std::vector<R3dVertex> flat = {
        {-32768, 0, 0, 1, 1}, {0, 0, 0, 2, 2}, {32767, 0, 0, 3, 3}, {0, 32767, -32768, 4, 4}};
    save(folder, "flat.r3d", encode_r3d(flat, {{{0, 1, 2}}, {{0, 0, 3}}, {{3, 2, 1}}}));
    save(folder, "empty.r3d", encode_r3d({}, {}));
}

XmInstrument square_instrument(bool sixteen_bit) {
    XmInstrument instrument;
    instrument.name = sixteen_bit ? "square16" : "square8";
    instrument.sixteen_bit = sixteen_bit;
    for (int k = 0; k < 32; ++k) {
        instrument.data.push_back(
            static_cast<int16_t>((k < 16 ? 1 : -1) * (sixteen_bit ? 8000 : 60)));
    }
    instrument.loop = XmLoop::forward;
    instrument.loop_length = 32;
    return instrument;
}

void xm_seeds(const fs::path& folder) {
    // Syncs on one row in several channels, W00, a pattern delay, a short pattern.
    XmModule module;
    module.channels = 4;
    module.patterns.push_back(XmPattern(16, 4));
    module.patterns.push_back(XmPattern(3, 4));
    XmPattern& first = module.patterns[0];
    first.at(0, 0) = {xm_note(4, 0), 1, 0x40, 0, 0};
    first.at(0, 1) = {xm_note(4, 7), 2, 0, XM_EFFECT_W, 7};
    first.at(0, 2).effect = XM_EFFECT_W;
    first.at(4, 3) = {0, 0, 0, XM_EFFECT_EXTENDED, 0xE2};
    first.at(4, 1) = {0, 0, 0, XM_EFFECT_W, 16};
    first.at(15, 0) = {XM_NOTE_OFF, 0, 0, XM_EFFECT_W, 1};
    XmPattern& second = module.patterns[1];
    second.at(1, 2) = {xm_note(5, 0), 1, 0, XM_EFFECT_SPEED_TEMPO, 3};
    second.at(2, 0) = {0, 0, 0, XM_EFFECT_POSITION_JUMP, 0};
    module.order = {0, 1, 0};
    module.restart = 1;
    module.instruments.push_back(square_instrument(false));
    module.instruments.push_back(square_instrument(true));
    save(folder, "syncs.xm", write_xm(module));

    // The smallest module: one channel, one row, no instrument.
    XmModule tiny;
    tiny.channels = 1;
    tiny.patterns.push_back(XmPattern(1, 1));
    tiny.patterns[0].at(0, 0) = {0, 0, 0, XM_EFFECT_W, 255};
    tiny.order = {0};
    save(folder, "tiny.xm", write_xm(tiny));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    pcx_seeds(root / "read_pcx");
    r3d_seeds(root / "load_object");
    xm_seeds(root / "xm_module");
    return failed ? 1 : 0;
}
