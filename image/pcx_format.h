// Numbers of the 8-bit PCX format that the reader and the writer share (ZSoft version 5, one
// plane, run-length encoded, the 256-colour palette at the end). Offsets in bytes from the
// start of the file; 16-bit fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PCX_HEADER_SIZE = 128;   // the pixel data follows
constexpr int PCX_PALETTE_SIZE = 768;  // the file's last bytes: 256 x red, green, blue, 8 bits

constexpr size_t PCX_MANUFACTURER_AT = 0;  // 1 byte: 10, ZSoft
constexpr size_t PCX_VERSION_AT = 1;       // 1 byte: 5, a 256-colour palette at the end
constexpr size_t PCX_ENCODING_AT = 2;      // 1 byte: 1, run-length encoding
constexpr size_t PCX_BITS_AT = 3;          // 1 byte: bits per pixel and plane, 8
constexpr size_t PCX_X_MIN_AT = 4;         // 2 bytes each: the picture's corners, inclusive
constexpr size_t PCX_Y_MIN_AT = 6;
constexpr size_t PCX_X_MAX_AT = 8;
constexpr size_t PCX_Y_MAX_AT = 10;
constexpr size_t PCX_X_DPI_AT = 12;  // 2 bytes each: resolution in dots per inch
constexpr size_t PCX_Y_DPI_AT = 14;
constexpr size_t PCX_PLANES_AT = 65;          // 1 byte: 1
constexpr size_t PCX_BYTES_PER_LINE_AT = 66;  // 2 bytes: even, the width rounded up
constexpr size_t PCX_PALETTE_INFO_AT = 68;    // 2 bytes: 1, a palette of colours

constexpr uint8_t PCX_MANUFACTURER = 10;
constexpr uint8_t PCX_VERSION = 5;
constexpr uint8_t PCX_ENCODING_RLE = 1;

// A byte with both top bits set is a run marker: its low six bits count the copies of the byte
// that follows.
constexpr uint8_t PCX_RUN_MARKER = 0xC0;
constexpr uint8_t PCX_RUN_COUNT_MASK = 0x3F;
// The byte before the palette at the end of a version-5 file.
constexpr uint8_t PCX_PALETTE_MARKER = 12;
