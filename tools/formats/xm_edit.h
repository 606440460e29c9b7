// An XM 0x0104 module opened for editing its pattern cells. The bytes before the first pattern
// (the headers and the order table) and after the last (the instruments and their samples) are
// kept as they are; the patterns are unpacked into cells and packed again on saving, so every
// note, instrument, volume and effect stays what it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "tools/formats/xm_writer.h"

struct XmEdit {
    std::vector<uint8_t> head;  // the file up to its first pattern
    std::vector<uint8_t> tail;  // the file after its last pattern
    int channels = 0;
    int song_length = 0;
    std::vector<uint8_t> order;       // pattern number of each order position
    std::vector<XmPattern> patterns;  // unpacked, `channels` cells a row
};

// Opens the module in `bytes`; fails with the fault that the music kit's reader finds in it.
[[nodiscard]] Result<> open_xm_edit(const std::vector<uint8_t>& bytes, XmEdit& module);

// The module as an XM file: the kept bytes with the channel count, the pattern count and the
// order table set from `module`, and every pattern packed.
std::vector<uint8_t> save_xm_edit(const XmEdit& module);

// Sets effect and parameter to 0 in every cell whose effect is W. Returns how many it cleared.
int strip_sync_values(XmEdit& module);
