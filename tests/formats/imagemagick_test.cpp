// Our picture files against an independent codec: ImageMagick's convert reads what our writers
// make, and our reader decodes what convert writes, to the same pixels and palette.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/pcx.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tools/formats/pcx_writer.h"
#include "tools/formats/png_writer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// The real ImageMagick; another convert earlier on the PATH may not be it.
constexpr const char* CONVERT = "/usr/bin/convert";

// Skips each test when convert is missing, and otherwise runs it in a fresh scratch folder made
// the current directory, so that bare names like ours.pcx land there.
class ImageMagick : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(CONVERT, X_OK) != 0) GTEST_SKIP() << CONVERT << " is not installed";
        dir_ = new_scratch_folder();
        saved_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // A skipped SetUp never made the folder, so there is nothing to restore or remove.
        if (dir_.empty()) return;
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    fs::path saved_;
};

// Succeeds only when convert exits with status 0.
bool convert(const std::string& arguments) {
    return run_command(std::string(CONVERT) + " " + arguments).status == 0;
}

constexpr int W = 320, H = 200;

}  // namespace

TEST_F(ImageMagick, ReadsWhatOurWriterWrites) {
    Bytes picture(W * H);
    for (int i = 0; i < W * H; ++i) {
        const int x = i % W, y = i / W;
        // The top 100 rows hold x/20 + 0xC0, indices 0xC0 to 0xCF, whose values need a run marker.
        // The bottom rows hold x^y noise.
        picture[i] = static_cast<uint8_t>(y < 100 ? x / 20 + 0xC0 : (x ^ y) & 0xFF);
    }
    Palette palette;
    // Palette entries are kept to six bits, 0 to 63.
    for (int i = 0; i < PALETTE_SIZE; ++i) palette[i] = static_cast<uint8_t>((i * 29 + i / 3) % 64);
    ASSERT_TRUE(write_pcx("ours.pcx", picture.data(), W, H, palette).ok());
    ASSERT_TRUE(convert("ours.pcx -depth 8 rgb:ours.rgb"));

    const Bytes rgb = read_bytes("ours.rgb");
    ASSERT_EQ(rgb.size(), static_cast<size_t>(W * H * 3));
    for (int i = 0; i < W * H; ++i) {
        for (int c = 0; c < 3; ++c) {
            const unsigned v = palette[3 * picture[i] + c];
            // The expected byte spreads the 6-bit entry over eight bits: v=63 gives 252|3=255, and
            // v=32 gives 128|2=130.
            ASSERT_EQ(rgb[3 * i + c], (v << 2) | (v >> 4)) << "pixel " << i;
        }
    }
}

TEST_F(ImageMagick, OurReaderDecodesWhatImageMagickWrites) {
    // A 320x200 picture of 200 colours, made as a plain PPM and turned into an 8-bit PCX.
    std::string ppm = "P6\n320 200\n255\n";
    for (int i = 0; i < W * H; ++i) {
        const int x = i % W, y = i / W;
        // x/16 runs 0 to 19 and y/20*20 runs 0 to 180, so the colours stay within 0 to 199.
        const int colour = (x / 16 + y / 20 * 20) % 200;
        ppm += static_cast<char>(colour * 4 % 256);
        ppm += static_cast<char>(colour / 8 * 40);
        ppm += static_cast<char>(255 - colour);
    }
    std::ofstream("in.ppm", std::ios::binary) << ppm;
    // -type Palette makes convert write an indexed PCX, the kind our reader decodes.
    ASSERT_TRUE(convert("in.ppm -type Palette theirs.pcx"));
    ASSERT_TRUE(convert("theirs.pcx -depth 8 rgb:theirs.rgb"));

    Bytes pixels(W * H);
    Palette palette;
    ASSERT_TRUE(read_pcx("theirs.pcx", pixels.data(), palette.data(), W * H).ok());
    const Bytes rgb = read_bytes("theirs.rgb");
    ASSERT_EQ(rgb.size(), static_cast<size_t>(W * H * 3));
    for (int i = 0; i < W * H; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Our reader keeps six bits a channel, so each entry is compared with the top six bits
            // of convert's 8-bit output.
            ASSERT_EQ(palette[3 * pixels[i] + c], rgb[3 * i + c] >> 2) << "pixel " << i;
        }
    }
}

TEST_F(ImageMagick, ReadsOurPngFrames) {
    Bytes rgb(W * H * 3);
    // Truncating i*7/3 to a byte gives bytes that vary across the frame, and convert must return
    // them byte for byte.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 / 3);
    ASSERT_TRUE(write_png("frame.png", rgb.data(), W, H).ok());
    ASSERT_TRUE(convert("frame.png -depth 8 rgb:frame.rgb"));
    EXPECT_EQ(read_bytes("frame.rgb"), rgb);
}
