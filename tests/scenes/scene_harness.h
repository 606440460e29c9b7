// What every scene test needs: a virtual PC whose frames are kept, a working directory with a
// data folder of tiny pictures and objects, a small test module whose positions and rows the
// test lays out, and the timeline's buffers, zeroed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/types.h"
#include "platform/virtual_machine.h"
#include "tools/formats/xm_writer.h"

// A song of `positions` order positions, each its own pattern of `rows` rows,
// at `speed` ticks a row and `bpm` (a tick lasts 2.5 / bpm seconds).
XmModule test_song(int positions, int rows, int speed, int bpm);
// Puts sync value `value` at (`position`, `row`).
void add_sync(XmModule& song, int position, int row, int value);
// Makes row `row` of `position` jump to order position `target` once it has played.
void add_jump(XmModule& song, int position, int row, int target);
// Makes row `row` of `position` (and the rows after it) last `speed` ticks at `bpm`.
void add_tempo(XmModule& song, int position, int row, int speed, int bpm);

// A palette whose 256 entries stay distinct after the half-intensity conversion; entry 0 black.
Palette distinct_palette();
// A 256x256 texture of 16x16 blocks, each block its own index.
std::vector<uint8_t> block_texture();
// A width x height picture whose indices vary along rows and columns: (x*3 + y*5 + seed*7) mod 256.
std::vector<uint8_t> pattern_pixels(int width, int height, int seed);
// An image whose pixels vary with their place and keep every colour field's top bit clear, so
// that adding two of them never carries.
HiColorImage pattern_image(int seed);

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `song` as the module and starts it with the sync handler registered.
    void start_song(const XmModule& song);
    // Polls the song position until it stands at (`position`, `row`) or later.
    void play_until(int position, int row);

    // data\<name>: an irregular tetrahedron `size` units across, its centre at the origin.
    void write_object(const std::string& name, int size);
    // data\<name>: an object with no faces (nothing is ever drawn).
    void write_empty_object(const std::string& name);
    // data\<name>: a PCX picture.
    void write_picture(const std::string& name, const std::vector<uint8_t>& pixels, int width,
                       int height, const Palette& palette);
    // data\<name>: a 256x256 texture (block_texture) with `palette`.
    void write_texture(const std::string& name, const Palette& palette);

    // Every frame the display showed, in order, as 16-bit pixels.
    std::vector<HiColorImage> frames;
    // Waits one more retrace, so the frame presented last reaches `frames`.
    void flush_frame();
    // The frames that a scene presented, given frames.size() before it ran: the first frame
    // handed over during the scene still shows what was on screen before it.
    std::vector<HiColorImage> presented_since(size_t before);

    // The render pass run directly, as a frame's reference: object turned by the three angles
    // and projected at `distance`, converted through env_palette.
    HiColorImage reference_frame(int angle_x, int angle_y, int angle_z, int distance);

    platform::VirtualMachine machine;

  private:
    std::filesystem::path old_directory_;
    std::filesystem::path directory_;
    bool music_running_ = false;
};

// a + b pixel by pixel, modulo 65536.
HiColorImage add_images(const HiColorImage& a, const HiColorImage& b);
HiColorImage add_images(const HiColorImage& a, const HiColorImage& b, const HiColorImage& c);
// The image `image` turned by 180 degrees.
HiColorImage reversed(const HiColorImage& image);
// An image of one colour.
HiColorImage filled(uint16_t colour);
// `pixels` converted through `palette`.
HiColorImage converted(const uint8_t* pixels, const Palette& palette);

// The first pixel where two images differ, for readable failures; -1 when equal.
int first_difference(const HiColorImage& a, const HiColorImage& b);
#define EXPECT_SAME_IMAGE(a, b) EXPECT_EQ(first_difference((a), (b)), -1)
