// Writes FastTracker 2 extended modules (XM, version 0x0104) from a plain description.
//
// A module is an order list of patterns, each a grid of cells (rows x channels), played by
// instruments that hold one sample each. The writer packs every pattern (empty fields are left
// out), delta-encodes the sample data, and lays the file out the way FastTracker 2 does:
// the 60-byte header start, the 276-byte song header with its 256-entry order table, the
// patterns, then each instrument with its sample header and data. Everything is little-endian.
//
//   XmModule m;
//   m.channels = 4;
//   m.patterns.push_back(XmPattern(64, m.channels));
//   m.patterns[0].at(0, 0) = {xm_note(4, 0), 1, 0, 0, 0};  // C-4 on instrument 1
//   m.patterns[0].at(63, 1).effect = XM_EFFECT_W;          // sync value 5 on the last row
//   m.patterns[0].at(63, 1).param = 5;
//   m.order = {0};
//   m.instruments.push_back(...);
//   std::vector<uint8_t> bytes = write_xm(m);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "music/xm_format.h"

constexpr uint8_t XM_NOTE_NONE = 0;
constexpr uint8_t XM_NOTE_OFF = 97;  // key off

// A note of the cell's note column: octave 0..7, semitone 0..11 (0 = C); C-4 is 49.
constexpr uint8_t xm_note(int octave, int semitone) {
    return static_cast<uint8_t>(1 + octave * 12 + semitone);
}

// One cell. Zero in a field means "empty": the writer leaves it out of the packed pattern.
// `volume` is the raw volume column byte (0x10..0x50 set volume 0..64, 0x60.. the column's
// effects). `instrument` counts from 1.
struct XmCell {
    uint8_t note = XM_NOTE_NONE;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

// A pattern of 1..256 rows; cells are row-major, `channels` cells a row.
struct XmPattern {
    int rows = 64;
    int channels = 0;
    std::vector<XmCell> cells;

    XmPattern() = default;
    XmPattern(int row_count, int channel_count)
        : rows(row_count),
          channels(channel_count),
          cells(static_cast<size_t>(row_count) * channel_count) {}
    XmCell& at(int row, int channel) {
        return cells[static_cast<size_t>(row) * channels + channel];
    }
    const XmCell& at(int row, int channel) const {
        return cells[static_cast<size_t>(row) * channels + channel];
    }
};

enum class XmLoop : uint8_t { none = 0, forward = 1, ping_pong = 2 };

// An instrument with one sample (or none, when `data` is empty). Every note plays the sample.
struct XmInstrument {
    std::string name;           // up to 22 characters are stored
    bool sixteen_bit = false;   // 16-bit sample points, else 8-bit (values -128..127 in `data`)
    std::vector<int16_t> data;  // sample points, signed, mono
    XmLoop loop = XmLoop::none;
    uint32_t loop_start = 0;   // in sample points
    uint32_t loop_length = 0;  // in sample points
    uint8_t volume = 64;       // 0..64
    int8_t finetune = 0;       // -128..127, 1/128 of a semitone
    uint8_t panning = 128;     // 0 = left, 255 = right
    int8_t relative_note = 0;  // semitones added to every note (0: C-4 plays at 8363 Hz)
    uint16_t fadeout = 0;      // volume fade-out step after a key off
};

struct XmModule {
    std::string name;                       // up to 20 characters are stored
    std::string tracker = "greytide";       // up to 20 characters are stored
    int channels = 8;                       // 1..32
    int speed = 6;                          // ticks a row, 1..31
    int bpm = 125;                          // 32..255; a tick lasts 2.5 / bpm seconds
    bool linear_frequencies = true;         // the linear frequency table (else Amiga periods)
    std::vector<uint8_t> order;             // 1..256 pattern numbers, in play order
    int restart = 0;                        // order position the song goes back to after the end
    std::vector<XmPattern> patterns;        // up to 256; each with `channels` channels
    std::vector<XmInstrument> instruments;  // up to 128
};

// The module as the bytes of an XM file. The description must keep the ranges above.
std::vector<uint8_t> write_xm(const XmModule& module);

// Appends `pattern` to `out` as write_xm lays it out in the file.
void write_xm_pattern(std::vector<uint8_t>& out, const XmPattern& pattern);

// Writes write_xm(module) to `path` (see write_whole_file for a failure).
[[nodiscard]] FileResult write_xm_file(const XmModule& module, const std::string& path);
