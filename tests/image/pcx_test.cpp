#include "image/pcx.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tools/formats/pcx_writer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t GUARD = 0xEE;  // fills buffers, so any byte written beyond its end shows

// Each test runs in its own fresh current directory.
class Pcx : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = new_scratch_folder();
        saved_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    fs::path saved_;
};

void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A file as the reader sees it: a header of junk, the pixel stream, a marker, a palette.
Bytes pcx_file(const Bytes& stream, uint8_t marker = 12, uint8_t palette_fill = 0x40) {
    Bytes file(PCX_HEADER_SIZE + stream.size() + 1 + PCX_PALETTE_SIZE, palette_fill);
    // Header bytes that would decode as runs if they were read.
    std::fill(file.begin(), file.begin() + PCX_HEADER_SIZE, 0xC5);
    std::copy(stream.begin(), stream.end(), file.begin() + PCX_HEADER_SIZE);
    file[PCX_HEADER_SIZE + stream.size()] = marker;
    return file;
}

struct Decoded {
    FileResult result;
    Bytes pixels;  // pixel_count bytes and the guard behind them
    Bytes palette;
};

Decoded decode(const char* name, uint32_t pixel_count) {
    Decoded d{{}, Bytes(pixel_count + 64, GUARD), Bytes(PCX_PALETTE_SIZE, GUARD)};
    d.result = read_pcx(name, d.pixels.data(), d.palette.data(), pixel_count);
    return d;
}

Bytes with_guard(Bytes pixels) {
    pixels.insert(pixels.end(), 64, GUARD);
    return pixels;
}

}  // namespace

TEST_F(Pcx, RunsSingleBytesAndTheEndOfTheBuffer) {
    const struct {
        const char* what;
        Bytes stream;
        uint32_t pixel_count;
        Bytes pixels;
    } cases[] = {
        {"a run of three", {0xC3, 0x07}, 3, {7, 7, 7}},
        {"count 0 stores nothing but eats its value", {0xC0, 0x55, 0x01, 0x02}, 2, {1, 2}},
        {"0xBF stands for itself", {0xBF}, 1, {191}},
        {"runs and bytes without rows", {0x01, 0xC2, 0xC9, 0x02}, 4, {1, 0xC9, 0xC9, 2}},
        {"a run of 10 cut 4 bytes before the end", {1, 2, 3, 0xCA, 9, 4}, 7, {1, 2, 3, 9, 9, 9, 9}},
        {"a run of 63", {0xFF, 0x20}, 63, Bytes(63, 0x20)},
        {"fewer bytes asked than the file holds", {0xC5, 3, 0xC5, 4}, 6, {3, 3, 3, 3, 3, 4}},
    };
    for (const auto& c : cases) {
        write_file("t.pcx", pcx_file(c.stream));
        const Decoded d = decode("t.pcx", c.pixel_count);
        EXPECT_TRUE(d.result.ok()) << c.what;
        EXPECT_EQ(d.pixels, with_guard(c.pixels)) << c.what;
    }
}

TEST_F(Pcx, PaletteComesFromTheLastBytesShiftedToSixBits) {
    // The stream stops early and the marker is not 12: neither matters.
    Bytes file = pcx_file({0xC2, 0x01, 0x77, 0x77, 0x77}, 0x99);
    const size_t palette_at = file.size() - PCX_PALETTE_SIZE;
    file[palette_at] = 255, file[palette_at + 1] = 128, file[palette_at + 2] = 3;
    file[file.size() - 1] = 0xFC;
    write_file("t.pcx", file);

    const Decoded d = decode("t.pcx", 2);
    EXPECT_EQ(d.pixels, with_guard({1, 1}));
    EXPECT_EQ((Bytes{d.palette[0], d.palette[1], d.palette[2]}), (Bytes{63, 32, 0}));
    EXPECT_EQ(d.palette[3], 0x40 >> 2);
    EXPECT_EQ(d.palette[767], 63);
}

TEST_F(Pcx, BytesPastTheEndOfTheFileCountAsFF) {
    const struct {
        const char* what;
        Bytes file;
        Bytes pixels;
        Bytes palette_start;  // the first bytes of the palette read
    } cases[] = {
        // The stream ends after one pixel and reaches into the palette, then past the end.
        {"stream runs into the palette and off the end",
         [] {
             Bytes f(PCX_HEADER_SIZE, 0);
             f.push_back(5);
             f.insert(f.end(), PCX_PALETTE_SIZE, 0x08);  // 768 single pixels of index 8
             return f;
         }(),
         [] {
             Bytes p{5};
             p.insert(p.end(), PCX_PALETTE_SIZE, 8);
             p.insert(p.end(), 1000 - p.size(), 255);
             return p;
         }(),
         {2, 2, 2}},
        // Shorter than the header: every pixel is 255; the palette is read from the first byte
        // and its missing tail counts as 0xFF.
        {"shorter than the header", Bytes{0x80, 0x40}, Bytes(1000, 255), {32, 16, 63}},
        {"empty file", Bytes{}, Bytes(1000, 255), {63, 63, 63}},
        // Shorter than header and palette together: the last 768 bytes overlap the header.
        {"shorter than header plus palette",
         [] {
             Bytes f(800, 0x04);
             f[PCX_HEADER_SIZE] = 0xC2, f[PCX_HEADER_SIZE + 1] = 0x09;
             return f;
         }(),
         [] {
             Bytes p{9, 9};
             p.insert(p.end(), 800 - PCX_HEADER_SIZE - 2, 4);
             p.insert(p.end(), 1000 - p.size(), 255);
             return p;
         }(),
         {1, 1, 1}},
    };
    for (const auto& c : cases) {
        write_file("t.pcx", c.file);
        const Decoded d = decode("t.pcx", 1000);
        EXPECT_TRUE(d.result.ok()) << c.what;
        EXPECT_EQ(d.pixels, with_guard(c.pixels)) << c.what;
        EXPECT_EQ(Bytes(d.palette.begin(), d.palette.begin() + 3), c.palette_start) << c.what;
        if (c.file.size() < static_cast<size_t>(PCX_PALETTE_SIZE)) {
            EXPECT_EQ(d.palette[767], 63) << c.what;
        }
    }
}

TEST_F(Pcx, MissingFileLeavesBothBuffersAlone) {
    const Decoded d = decode("data\\nothing.pcx", 100);
    EXPECT_EQ(d.result.fault(), FileFault::cannot_open);
    EXPECT_EQ(d.result.text(), "data\\nothing.pcx: No such file or directory");
    EXPECT_EQ(d.pixels, Bytes(164, GUARD));
    EXPECT_EQ(d.palette, Bytes(PCX_PALETTE_SIZE, GUARD));
}

TEST_F(Pcx, WriterRoundTripsThroughTheReaderByDosName) {
    // A 640x150 picture with long runs, values that need a run marker, and noise.
    const int width = 640, height = 150;
    Bytes picture(width * height);
    for (int i = 0; i < width * height; ++i) {
        const int x = i % width, y = i / width;
        picture[i] =
            static_cast<uint8_t>(y < 50 ? x / 100 * 40 : (y < 100 ? 0xC0 + x % 3 : (x * y) >> 3));
    }
    Palette palette;
    for (int i = 0; i < PALETTE_SIZE; ++i) palette[i] = static_cast<uint8_t>(i * 11 % 64);
    fs::create_directory("data");
    ASSERT_TRUE(write_pcx("data/space.pcx", picture.data(), width, height, palette).ok());

    const Bytes file = read_bytes("data/space.pcx");
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[file.size() - 769], 12);

    Decoded d = decode("DATA\\SPACE.PCX", width * height);
    EXPECT_EQ(d.pixels, with_guard(picture));
    EXPECT_EQ(d.palette, Bytes(palette.begin(), palette.end()));

    // The first 64000 bytes of a 640x150 picture are its first 100 rows; the palette still
    // comes from the end.
    d = decode("data\\space.pcx", 64000);
    EXPECT_EQ(d.pixels, with_guard(Bytes(picture.begin(), picture.begin() + 64000)));
    EXPECT_EQ(d.palette, Bytes(palette.begin(), palette.end()));
}

TEST_F(Pcx, OddWidthsArePaddedToEvenScanLines) {
    const Bytes picture{1, 2, 3, 4, 5, 6};  // 3x2
    Palette palette{};
    const Bytes file = encode_pcx(picture.data(), 3, 2, palette);
    EXPECT_EQ(file[66] | file[67] << 8, 4);  // bytes per line
    write_file("odd.pcx", file);
    const Decoded d = decode("odd.pcx", 8);
    EXPECT_EQ(d.pixels, with_guard({1, 2, 3, 0, 4, 5, 6, 0}));
}
