// Numbers of the XM module format that the reader and the writer share.
#pragma once

#include <cstdint>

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
