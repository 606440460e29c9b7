// Every picture the show reads: present, of the size its reader asks for, and drawn for the
// way it is used.
#include "programs/greytide-assets/pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/types.h"
#include "display/palette.h"
#include "image/pcx.h"
#include "tests/assets/asset_dir.h"
#include "tests/support/files.h"

namespace {

struct PictureSize {
    std::string name;
    int width, height;
};

std::string numbered(const char* stem, int n, bool two_digits) {
    std::string digits = std::to_string(n);
    if (two_digits && n < 10) digits = "0" + digits;
    return std::string(stem) + digits + ".pcx";
}

std::vector<PictureSize> every_picture() {
    std::vector<PictureSize> all = {
        {"precatxt.pcx", 320, 200}, {"title.pcx", 320, 200},    {"ravother.pcx", 320, 200},
        {"texture8.pcx", 256, 256}, {"texture9.pcx", 256, 256}, {"env-2.pcx", 256, 256},
        {"env-3.pcx", 256, 256},    {"env-4.pcx", 256, 256},    {"ikkuna.pcx", 320, 200},
        {"ikkuna2.pcx", 320, 200},  {"ikkuna3.pcx", 320, 200},  {"ikkunaa.pcx", 320, 200},
        {"avaruus.pcx", 640, 150},  {"skrolli2.pcx", 320, 200}, {"skrolli3.pcx", 320, 200},
        {"grid.pcx", 256, 256},     {"guage.pcx", 256, 256},    {"endtext.pcx", 320, 200},
    };
    for (int k = 1; k <= 10; ++k) all.push_back({numbered("win_", k, true), 80, 50});
    for (int k = 1; k <= 5; ++k) all.push_back({numbered("greet_", k, true), 320, 200});
    for (int k = 1; k <= 16; ++k) all.push_back({numbered("txt_", k, true), 320, 200});
    for (int k = 1; k <= 4; ++k) all.push_back({numbered("ravoth_", k, false), 320, 200});
    return all;
}

int brightness(const Palette& p, int i) {
    return 2 * p[3 * i] + 3 * p[3 * i + 1] + p[3 * i + 2];
}

struct Decoded {
    std::vector<uint8_t> pixels;
    Palette palette{};
};

Decoded read(const std::string& name, int pixel_count) {
    Decoded d;
    d.pixels.assign(pixel_count, 0);
    EXPECT_TRUE(
        read_pcx(("data\\" + name).c_str(), d.pixels.data(), d.palette.data(), pixel_count).ok())
        << name;
    return d;
}

using Pictures = AssetFolder;

// The header names the size, the run-length data holds exactly the picture's pixels, and the
// palette follows its marker: image tools and the show's reader agree on every file.
TEST_F(Pictures, EveryFileHoldsExactlyItsPixelsAndAPalette) {
    for (const PictureSize& p : every_picture()) {
        SCOPED_TRACE(p.name);
        const std::vector<uint8_t> bytes = read_bytes("data/" + p.name);
        ASSERT_GT(bytes.size(), 128u + 769u);
        EXPECT_EQ(bytes[0], 10);
        EXPECT_EQ(bytes[1], 5);
        EXPECT_EQ(bytes[2], 1);
        EXPECT_EQ(bytes[3], 8);
        EXPECT_EQ(bytes[8] + 256 * bytes[9] + 1, p.width);
        EXPECT_EQ(bytes[10] + 256 * bytes[11] + 1, p.height);
        EXPECT_EQ(bytes[66] + 256 * bytes[67], p.width);
        size_t at = 128;
        long pixels = 0;
        while (pixels < static_cast<long>(p.width) * p.height && at < bytes.size()) {
            const uint8_t b = bytes[at++];
            if ((b & 0xC0) == 0xC0) {
                pixels += b & 0x3F;
                ++at;
            } else {
                ++pixels;
            }
        }
        EXPECT_EQ(pixels, static_cast<long>(p.width) * p.height);
        EXPECT_EQ(at, bytes.size() - 769);
        EXPECT_EQ(bytes[bytes.size() - 769], 12);
        read(p.name, p.width * p.height);
    }
}

// Pictures whose indices are averaged (the blurred title; environment maps and the gear's
// textures, which outlines average with colour 255) have palettes that brighten with the
// index, so an average of indices looks like an average of colours.
TEST_F(Pictures, AveragedPicturesUseBrightnessRamps) {
    for (const char* name : {"title.pcx", "env-2.pcx", "env-3.pcx", "env-4.pcx", "texture8.pcx",
                             "texture9.pcx", "grid.pcx", "guage.pcx", "avaruus.pcx"}) {
        SCOPED_TRACE(name);
        const Decoded d = read(name, 64000);
        EXPECT_EQ(brightness(d.palette, 0), 0);
        EXPECT_GE(brightness(d.palette, 255), 6 * 45);
        for (int i = 1; i < 256; ++i)
            ASSERT_GE(brightness(d.palette, i), brightness(d.palette, i - 1)) << i;
    }
}

// The environment maps mirror a world, so the objects read as polished metal: a bright horizon
// line across the middle of the map (surfaces that face the viewer's sides mirror it), a sky
// on the side of upward-facing texels (large v) brighter than the floor on the other.
TEST_F(Pictures, EnvironmentMapsMirrorASkyAHorizonAndAFloor) {
    for (const char* name : {"env-2.pcx", "env-3.pcx", "env-4.pcx"}) {
        SCOPED_TRACE(name);
        const Decoded d = read(name, 65536);
        const auto level = [&](int u, int v) {
            return brightness(d.palette, d.pixels[v * 256 + u]);
        };
        double disc = 0, sky = 0, floor = 0;
        int disc_count = 0, sky_count = 0, floor_count = 0;
        for (int v = 0; v < 256; ++v) {
            for (int u = 0; u < 256; ++u) {
                if ((u - 127) * (u - 127) + (v - 127) * (v - 127) > 120 * 120) continue;
                disc += level(u, v);
                ++disc_count;
                if (v > 135) sky += level(u, v), ++sky_count;
                if (v < 119) floor += level(u, v), ++floor_count;
            }
        }
        double horizon = 0;
        for (int u = 30; u < 226; ++u) horizon += level(u, 127);
        EXPECT_GT(horizon / 196, 1.5 * disc / disc_count);
        EXPECT_GT(sky / sky_count, floor / floor_count);
    }
}

// All ten window pictures are converted through the last one's palette, so they share it.
TEST_F(Pictures, WindowPicturesShareOnePalette) {
    const Decoded last = read("win_10.pcx", 4000);
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(read(numbered("win_", k, true), 4000).palette, last.palette) << k;
}

// What is added onto a picture beneath is black where that picture must show: the window
// openings in the window-scene frames.
TEST_F(Pictures, WindowFramesLeaveTheirOpeningsBlack) {
    const struct {
        const char* name;
        std::vector<int> slots;
    } frames[] = {{"ikkuna.pcx", {0}},
                  {"ikkuna2.pcx", {1}},
                  {"ikkuna3.pcx", {2}},
                  {"ikkunaa.pcx", {0, 1, 2}}};
    for (const auto& f : frames) {
        const Decoded d = read(f.name, 64000);
        IndexFrame pixels;
        std::copy(d.pixels.begin(), d.pixels.end(), pixels.begin());
        HiColorImage converted;
        to_hicolor(pixels, d.palette, converted);
        for (int s : f.slots) {
            const WindowSlot& slot = WINDOW_SLOTS[s];
            int lit = 0;
            for (int y = slot.row; y < slot.row + WINDOW_HEIGHT; ++y)
                for (int x = slot.column; x < slot.column + WINDOW_WIDTH; ++x)
                    lit += converted[y * 320 + x] != 0;
            EXPECT_EQ(lit, 0) << f.name << " slot " << s + 1;
        }
    }
}

// Overlays over the object scenes leave the middle of the screen, where the object turns,
// mostly black; pages and logos keep to the bands above and below it.
TEST_F(Pictures, OverlaysKeepTheMiddleClear) {
    std::vector<std::string> overlays = {"ravother.pcx", "endtext.pcx"};
    for (int k = 1; k <= 4; ++k) overlays.push_back(numbered("ravoth_", k, false));
    for (int k = 1; k <= 16; ++k) overlays.push_back(numbered("txt_", k, true));
    for (const std::string& name : overlays) {
        const Decoded d = read(name, 64000);
        int lit = 0;
        for (int y = 50; y < 150; ++y)
            for (int x = 100; x < 220; ++x) lit += d.pixels[y * 320 + x] != 0;
        EXPECT_LT(lit, 120 * 100 / 20) << name;
    }
}

}  // namespace
