// The shared picture and table types of the presentation. Every one is a fixed-size, row-major
// block with exactly the memory layout the display and the files use.
#pragma once

#include <array>
#include <cstdint>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;  // 64000

// 320x200 palette indices, 320 bytes a row: pixel (x, y) at y * 320 + x.
using IndexFrame = std::array<uint8_t, SCREEN_PIXELS>;

// 256 entries of red, green, blue, each 0..63 (the 6-bit VGA DAC range); entry n at 3n.
constexpr int PALETTE_SIZE = 768;
using Palette = std::array<uint8_t, PALETTE_SIZE>;

// 320x200 RGB565 pixels (red bits 15..11, green 10..5, blue 4..0), 128000 bytes. On this
// little-endian machine the array is byte for byte a frame of the hi-colour display mode.
using HiColorImage = std::array<uint16_t, SCREEN_PIXELS>;

// 256x256 palette indices: texel (u, v) at v * 256 + u.
constexpr int ENV_TEXTURE_SIZE = 256 * 256;
using EnvTexture = std::array<uint8_t, ENV_TEXTURE_SIZE>;

// One 16-bit texel address into a 256x256 texture per screen pixel: (depth_row << 8) | angle.
using TunnelTable = std::array<uint16_t, SCREEN_PIXELS>;
