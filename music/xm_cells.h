// The one unpacking of an XM pattern's packed cells, shared by the music kit's reader and the
// tools' pattern editor.
#pragma once

#include <cstdint>

#include "music/xm_format.h"

// Where one cell's five fields stand in the file, in the order note, instrument, volume,
// effect, parameter (byte offsets from the start of the file); a field the cell leaves out
// stands nowhere and reads as 0.
struct XmCellFields {
    static constexpr int COUNT = 5;
    static constexpr uint64_t ABSENT = UINT64_MAX;
    static constexpr int EFFECT = 3;
    static constexpr int PARAM = 4;
    uint64_t at[COUNT] = {ABSENT, ABSENT, ABSENT, ABSENT, ABSENT};

    bool has(int field) const { return at[field] != ABSENT; }
    uint8_t value(const uint8_t* data, int field) const { return has(field) ? data[at[field]] : 0; }
};

// Walks the packed cells of one pattern, `rows` x `channels`, whose data stand at [at, end) of
// `data`, and calls cell(row, channel, fields) for each in row order. Data of size 0 is a
// pattern of empty cells, each still visited. Returns false when the cells run past `end`
// (the cells before were visited).
template <class Visit>
bool walk_xm_cells(const uint8_t* data, uint64_t at, uint64_t end, int rows, int channels,
                   Visit&& cell) {
    const bool empty = at == end;
    for (int row = 0; row < rows; ++row) {
        for (int channel = 0; channel < channels; ++channel) {
            XmCellFields fields;
            if (!empty) {
                if (at >= end) return false;
                uint8_t mask = XM_CELL_HAS_NOTE | XM_CELL_HAS_INSTRUMENT | XM_CELL_HAS_VOLUME |
                               XM_CELL_HAS_EFFECT | XM_CELL_HAS_PARAM;
                if (data[at] & XM_CELL_PACKED) mask = data[at++];
                for (int k = 0; k < XmCellFields::COUNT; ++k) {
                    if (!(mask & (1 << k))) continue;
                    if (at >= end) return false;
                    fields.at[k] = at++;
                }
            }
            cell(row, channel, fields);
        }
    }
    return true;
}
