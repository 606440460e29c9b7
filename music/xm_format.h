// Numbers of the XM module format that the reader and the writer share.
#pragma once

#include <cstddef>
#include <cstdint>

// The module header, at the start of the file (offsets in bytes, fields little-endian).
constexpr char XM_ID[] = "Extended Module: ";
constexpr size_t XM_ID_LENGTH = 17;   // at 0, no terminating zero
constexpr size_t XM_VERSION_AT = 58;  // 2 bytes: 0x0104, the only version read
constexpr uint16_t XM_VERSION = 0x0104;
constexpr size_t XM_HEADER_SIZE_AT = 60;       // 4 bytes: the song header's size, from here
constexpr size_t XM_SONG_LENGTH_AT = 64;       // 2 bytes: orders, 1..256
constexpr size_t XM_RESTART_AT = 66;           // 2 bytes: restart position
constexpr size_t XM_CHANNELS_AT = 68;          // 2 bytes
constexpr size_t XM_PATTERN_COUNT_AT = 70;     // 2 bytes
constexpr size_t XM_INSTRUMENT_COUNT_AT = 72;  // 2 bytes
constexpr size_t XM_ORDER_AT = 80;             // the order table, one byte a position

// A pattern header, from its first byte: its size (4 bytes), then these.
constexpr size_t XM_PATTERN_PACKING_AT = 4;      // 1 byte: 0
constexpr size_t XM_PATTERN_ROWS_AT = 5;         // 2 bytes: 1..256
constexpr size_t XM_PATTERN_PACKED_SIZE_AT = 7;  // 2 bytes: the packed cells that follow

// An instrument header, from its first byte: its size (4 bytes), name (22), type (1), then these.
constexpr size_t XM_INSTRUMENT_SAMPLES_AT = 27;  // 2 bytes: sample count
constexpr size_t XM_SAMPLE_HEADER_SIZE_AT = 29;  // 4 bytes, when there are samples

// Effect numbers of the cell's effect column: 0x0..0xF as in the tracker, then the letters
// G..Z as 16..35. The ones the presentation's music and its tests use:
constexpr uint8_t XM_EFFECT_POSITION_JUMP = 0x0B;  // Bxx: go to order position xx, row 0
constexpr uint8_t XM_EFFECT_SET_VOLUME = 0x0C;     // Cxx: volume 0..64
constexpr uint8_t XM_EFFECT_PATTERN_BREAK = 0x0D;  // Dxy: next position, row 10*x + y
constexpr uint8_t XM_EFFECT_EXTENDED = 0x0E;       // Exy: E6x pattern loop, EEx pattern delay
constexpr uint8_t XM_EFFECT_SPEED_TEMPO = 0x0F;    // Fxx: xx < 32 ticks a row, else BPM
constexpr uint8_t XM_EFFECT_W = 32;                // Wxx: the sync effect, value xx

// Packed pattern cell: a first byte with bit 7 set says which of the five fields follow; any
// other first byte is the note of a cell that stores all five.
constexpr uint8_t XM_CELL_PACKED = 0x80;
constexpr uint8_t XM_CELL_HAS_NOTE = 0x01;
constexpr uint8_t XM_CELL_HAS_INSTRUMENT = 0x02;
constexpr uint8_t XM_CELL_HAS_VOLUME = 0x04;
constexpr uint8_t XM_CELL_HAS_EFFECT = 0x08;
constexpr uint8_t XM_CELL_HAS_PARAM = 0x10;
